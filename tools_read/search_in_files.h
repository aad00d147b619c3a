// The search_in_files tool: a case-insensitive search through the contents (line by
// line, a snippet per hit) or the names of the files the AI may see, narrowed to one
// shared item or path start and to one extension. Three limits keep a call short: eight
// seconds (checked before each file), a budget of 80 MiB of file sizes, and 100 content
// or 200 name hits; the answer always says how complete it is. When nothing is found in
// the active items and no folder was given, it names the matching files of switched-off
// items. Files are searched as core::for_each_visible_file meets them, in one walk, and
// every content is read through the safe open it hands over (each file opened relative to
// the folder the walk holds, as it was listed, or judged again on what was really
// opened); nothing is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

inline constexpr uint64_t kContentHitLimit = 100;
inline constexpr uint64_t kNameHitLimit = 200;
inline constexpr std::chrono::seconds kSearchTimeLimit{8};
// File sizes taken from this budget as files are read (80 MiB).
inline constexpr uint64_t kSearchByteBudget = 83'886'080;
// A file that does not fit is skipped while at least this much budget remains; below it
// the search ends.
inline constexpr uint64_t kSearchBudgetFloor = 65'536;

// Arguments: "query" (text, required, used as sent: an empty text matches everything),
// "folder" (text: a shared item's name, compared case-insensitively, or the start of a
// path; trimmed), "file_extension" (text, compared lower-cased with the text after the
// last dot of the file name: "md", never ".md"), "name_only" (only JSON true).
// The answers:
//   error -32602 "Parameter 'query' fehlt"      query missing or not a text
//   error -32002 (the snapshot's text)           the state cannot be loaded
//   "{n} Treffer in {Inhalten|Dateinamen} ({status}):\n" and the hit lines joined with
//     "\n" (so an empty line follows the head): content hits "{path}:{line}: {snippet}"
//     (internal/line_match.h), name hits "[{level}] {path}" (every level, red included).
//     {status}, first that holds: "Limit erreicht" (the walk ended at the hit limit);
//     "UNVOLLSTAENDIG - nach acht Sekunden abgebrochen, es wurden nicht alle Dateien
//     gesehen; bitte mit 'folder' eingrenzen"; "unvollstaendig - sehr grosse Dateien
//     uebersprungen, bitte mit 'folder' eingrenzen"; "vollstaendig".
//   No hits, with {note} " (UNVOLLSTAENDIG: die Suche wurde nach acht Sekunden
//   abgebrochen und hat nicht alle Dateien gesehen - bitte mit 'folder' auf einen Ordner
//   eingrenzen und noch einmal suchen)" when timed out, else " (unvollstaendig: sehr
//   grosse Dateien wurden uebersprungen - bitte mit 'folder' eingrenzen)" when large files
//   were skipped, else empty:
//     with a folder: "Keine Treffer fuer '{query}' in '{folder}' (in {kind}).{note}";
//     without, when names of switched-off items match (folders walked by
//     internal/inactive_walk.h, the walk of a folder ending once five names are held;
//     other items by their display name): "Keine Treffer in aktiven Ordnern.{note}\n⚠
//     Aber {n} Treffer in INAKTIVEN Ordnern (KI-Zugriff deaktiviert): {names}\nAktiviere
//     den KI-Schalter in Tarvo, um darauf zuzugreifen." (not looked at when timed out);
//     otherwise "Keine Treffer fuer '{query}' (in {kind}).{note}".
// Content is searched only in files that are not red, have no binary extension, open
// through the safe open and are well-formed UTF-8. Files with a binary extension (and
// Office documents that are not UTF-8, such as .odt) and other files that are not UTF-8
// are counted apart, and every answer of a content search above ends with a line for
// each count that is not zero, in this order: "\nHinweis: {n} Datei(en) nicht
// durchsucht, weil sie Office-Dokumente oder andere Binaerdateien sind - read_file liest
// den Text eines Office-Dokuments." and "\nHinweis: {n} Datei(en) nicht durchsucht, weil
// sie kein gueltiges UTF-8 sind."; the status word and note stay as above. Red files,
// files refused by the safe open and unreadable files are skipped without a note.
mcp::ToolOutcome handle_search_in_files(const mcp::CallRecord& call);

// The same, timed by `now` instead of the monotonic clock: the search times out when,
// before a file, more than kSearchTimeLimit has passed since the first reading of `now`.
mcp::ToolOutcome search_in_files(const mcp::CallRecord& call,
                                 const std::function<std::chrono::steady_clock::time_point()>& now);

}  // namespace tarvo::tools_read
