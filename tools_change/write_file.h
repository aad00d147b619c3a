// write_file: changes the content of a file that already exists in a shared folder,
// whole ("overwrite", also any unknown mode), at its end ("append") or in a range of
// lines ("replace_lines"). Green writes the file, teal after its backup, orange the
// orange copy (made once as a whole copy of the original, recorded green); nothing else
// is written.
// The whole content is replaced through a scratch file renamed over the file, so a
// failed write leaves the old content; appending writes in place.
#pragma once

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// The answers, in the order the steps reach them ("⚠ " refusals are text items, P the
// decoded path, T the file written: P, or its orange copy):
//   -32602 "Parameter 'uri' oder 'path' fehlt" ("uri" is tried first), -32602 "Parameter
//     'content' fehlt"; -32002 the state loader's text;
//   "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: {P}" when P lies in no active item
//     (core::is_in_active_item, so also for a link that leads out), and again when what
//     is opened lies outside;
//   "⚠ Blockiert: Berechtigung '{L}' (min. orange). Datei: {P}" for a level that is not
//     green, teal or orange, judged as written and again on what is opened;
//   "⚠ Schreiben verweigert: Dies ist eine Backup-Datei.\nVerwende 'Original
//     wiederherstellen' in der Tarvo-App.\nDatei: {P}";
//   "⚠ Datei existiert nicht: {P}\nFuer neue Dateien: save_file nutzen.";
//   -32004 explain_file_error("Schreiben" / "Oeffnen (append)", error, P) when P cannot be
//     opened for writing (a folder: "Is a directory");
//   orange: "⚠ Kopie nicht erstellt: …" (tools_change/orange_copy.h) or "⚠ Konnte Original
//     nicht zu Orange-Kopie kopieren: {P} -> {T}: {error}", among them open_orange_copy's
//     own errors (the copy's green level could not be recorded, and nothing was written),
//     and the system's text when the original cannot be read or the new copy not written
//     (no copy is then left);
//   "⚠ STOPP: .{ext} ist ein Office-Format (ZIP-Archiv). …\nDatei: {P}" for text into
//     docx, xlsx, pptx, odt, ods, odp, doc, xls, ppt (lower-cased), in every mode;
//   teal: the backup; its failure is -32004 "Backup fehlgeschlagen, Datei nicht
//     geaendert: …" and nothing is written;
//   replace_lines: "⚠ replace_lines funktioniert nur mit Text (content_encoding 'text'),
//     nicht mit base64."; -32602 "Parameter 'from_line' fehlt (bei mode 'replace_lines')",
//     likewise 'to_line'; "⚠ from_line muss >= 1 sein (1-basiert)."; "⚠ to_line ({}) muss
//     >= from_line ({}) sein."; -32004 explain_file_error("Lesen", …, P) (also for text
//     that is not UTF-8); "⚠ from_line {} ist ungueltig (Datei hat {} Zeilen).";
//     success "✅ Zeilen {from}-{last} ersetzt ({removed}→{inserted}, {lines} Zeilen,
//     {size}){backup}{\nOrange-Kopie: T}";
//   the other modes: -32602 for undecodable Base64 (tools_change/content_bytes.h);
//     "⚠ STOPP: .{Ext} ist eine Binaerdatei. …\nDatei: {P}" for text into a binary
//     extension (case kept); -32602 "Unbekannte Kodierung: '{}'. Erlaubt: 'text' oder
//     'base64'."; -32004 explain_file_error("Schreiben" / "Schreiben (append)", …, P);
//     success "✅{ [append]}{ (base64 → binaer)} ({size}){ Backup: …}{\nKopie: T}".
mcp::ToolOutcome handle_write_file(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
