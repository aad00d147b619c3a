// save_file: creates a file in a shared folder, replaces one whole, or appends to one,
// with text or Base64 content and optional size and SHA-256 checks. A bare or relative
// name is placed into one of the active shared items (resolve_save_target, shared with
// save_file_chunked). Green and teal write the file (teal after its backup); orange
// writes the new content into the orange copy of an existing file. A whole content
// replaces a file through a scratch file renamed over it; appending writes in place and
// is cut back when the digest of the result is wrong.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/state_records.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// The full path of a decoded path argument, or the early answer:
//   - no active item: -32003 "Keine aktiven Tarvo-Ordner vorhanden.";
//   - an absolute path (beginning "/") must lie inside an active item (core::
//     is_in_active_item: at a component boundary, and no link leading out), else
//     "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: {path}"; it is kept as given;
//   - a relative path chooses an active item: with a non-empty `folder_hint`, the first
//     whose path or name, lower-cased, contains the lower-cased hint (none: the first
//     item); without one, the only item, or the first in whose folder the path's first
//     segment exists, in any Unicode form (none: the first item). Every "\" becomes "/"; empty and "."
//     segments are dropped and ".." folds the segment before it; a ".." that would climb
//     above the item gives the refusal above. The item's path and the folded rest are
//     joined with "/", and each name of it found as it stands on disk (core::
//     path_on_disk: a relative path comes in NFC, a name on disk may be decomposed); two
//     entries of one NFC form there, neither spelled as written and not red, answer
//     "⚠ " and core::PathOnDisk's text naming both.
std::variant<std::string, mcp::ToolOutcome> resolve_save_target(const std::string& path,
                                                                 const core::StateSnapshot& snapshot,
                                                                 std::string_view folder_hint);

// The answers after placement, in the order the steps reach them (F the full path, T the
// target: F, or at level orange its orange copy):
//   -32602 "Parameter 'path' fehlt", "Parameter 'content' fehlt"; -32002 the loader's text;
//   the answers of resolve_save_target; "⚠ Pfad liegt nicht in einem aktiven
//     Tarvo-Ordner: {F}" also when a link in F leads out;
//   "⚠ Blockiert: Berechtigung '{L}' (min. orange). Datei: {F}" for yellow, red, an orange
//     F that does not exist, and a level that only what is opened reveals;
//   "⚠ Speichern verweigert: Dies ist eine Backup-Datei.\nVerwende 'Original
//     wiederherstellen' in der Tarvo-App.\nZielpfad: {F}";
//   orange: "⚠ Kopie nicht erstellt: …" for a file at T that is no orange copy; an
//     existing T is opened by open_orange_copy (orange_copy.h), which records it green
//     first: its -32004 "Kopie nicht erstellt: …" or "Kopie nicht eingetragen, nichts
//     geschrieben: …" when that cannot be written;
//   missing folders above T are made one level at a time inside the nearest folder that
//     exists, opened and judged where it really lies (never through a link): the outside
//     and level refusals above when that place is not writable, else -32004
//     "Unterordner anlegen fehlgeschlagen: {}"; they go again (each while still empty)
//     when any step below ends the call without writing T;
//   "⚠ STOPP: .{ext} ist ein Office-Format (ZIP-Archiv). …\nDatei: {T}" (existing T);
//   teal and existing: the backup; its failure is -32004 "Backup fehlgeschlagen, Datei
//     nicht geaendert: …" and nothing is written;
//   -32602 the Base64 texts; "⚠ STOPP: .{ext} ist eine Binaerdatei. …\nDatei: {T}" (text
//     into an existing binary file); -32602 "Unbekannte Kodierung: '{}'. Erlaubt: 'text'
//     oder 'base64'.";
//   -32602 "Integritaetsfehler: erwartet {} Bytes{ nach dem Anhaengen}, ergaebe {}. Datei
//     NICHT geschrieben."; -32602 "Integritaetsfehler: SHA-256 erwartet {}, erhalten {}.
//     Datei NICHT geschrieben." (not in append mode);
//   a new T is made by open_orange_copy only now, holding the content, its level
//     recorded before it takes its name (the same refusal and errors; a failed write of
//     its content is the "Speichern" error below, and no T is left);
//   -32004 explain_file_error("Speichern" / "Oeffnen (append)" / "Schreiben (append)", …, T);
//   append with expected_sha256: the whole file's digest is compared after appending; a
//     mismatch cuts the file back to its old length and answers -32602
//     "Integritaetsfehler nach dem Anhaengen: SHA-256 erwartet {}, erhalten {}. {Der
//     angehaengte Teil wurde wieder entfernt. | ACHTUNG: …}";
//   success "✅ {aktualisiert|neu erstellt|angehaengt}{ (base64 → binaer)} ({size}){
//     Backup: …}{\nOrange-Kopie erstellt: T}".
mcp::ToolOutcome handle_save_file(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
