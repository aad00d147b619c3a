// The rename_file tool: a shared file or folder gets a new name in the same folder, and
// its level entries (and those of everything below a folder) follow it. The team policy's
// "write" rule on the old and the new path is the dispatcher's.
#pragma once

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// Arguments: "path" (text), else "uri" ("file://" texts through core::uri_to_path, others
// percent-decoded: P), and "new_name" (text, used as given: N). In order:
//   error -32602 "Parameter 'path' oder 'uri' fehlt"
//   error -32602 "Parameter 'new_name' fehlt"
//   "⚠ 'new_name' darf keine Pfad-Separatoren enthalten. Nur den neuen Dateinamen angeben
//     (z.B. 'neuer_name.txt')."                                  N holds "/" or "\"
//   "⚠ Ungueltiger Dateiname."                                   N is "", "." or ".."
//   error -32002 (the snapshot's text)
//   "⚠ Datei liegt nicht in einem aktiven Tarvo-Ordner."
//   "⚠ Blockiert: Berechtigung '{level}' (min. gruen)."          not green or teal
//   "⚠ Umbenennen verweigert: Dies ist eine Backup-Datei. Sie wird automatisch von Tarvo
//     verwaltet."
//   "⚠ Root-Ordner duerfen nicht umbenannt werden."
//   "⚠ Datei/Ordner nicht gefunden: {P}"
//   error -32004 "Konnte Elternverzeichnis nicht ermitteln"
//   "⚠ Eine Datei/Ordner mit dem Namen '{N}' existiert bereits in diesem Verzeichnis."
//   "⚠ Blockiert: Berechtigung '{level}' (min. gruen)."          the new name is not green
//                                                                 or teal where it lies
//                                                                 (a protected name, a red entry)
//   error -32004 "Nicht umbenannt: {}" with carry_around_move's text (level_keys.h): the
//     levels, exclusions and backup records under the new name could not be written
//     first ("State speichern: Konnte tarvo-state.json nicht sperren: …", "State
//     speichern: {system text}", "State lesen: {}", …); nothing was renamed or written
//   error -32004 retry_file_operation's text for "Umbenennen" and P; the records written
//     for the new name are taken back
//   "Umbenannt: '{last component of P}' → '{N}'"; the records of the old name go
// When the write after the rename fails, the answer gets with_records_left's line.
// The checks of the old name are made on the path as written and again where it really
// lies (its folder opened, links followed); the rename is made on that opened folder and
// never replaces. The levels follow as core::carry_levels says: an item without an entry of its
// own keeps the level it inherited, stored under the new name.
mcp::ToolOutcome handle_rename_file(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
