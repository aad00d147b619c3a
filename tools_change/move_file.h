// The move_file tool: a shared file or folder moves to another place inside the shared
// folders (also under a new name), never over anything, and its level entries follow it.
// The team policy's "write" rule on both paths is the dispatcher's.
#pragma once

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// Arguments: "path" (text), else "uri" ("file://" texts through core::uri_to_path, others
// percent-decoded: S); "destination" (text, always percent-decoded only: D), the full new
// path. In order:
//   error -32602 "Parameter 'path' oder 'uri' fehlt"
//   error -32602 "Parameter 'destination' fehlt"
//   error -32002 (the snapshot's text)
//   "⚠ Quelldatei liegt nicht in einem aktiven Tarvo-Ordner."
//   "⚠ Blockiert: Quelle '{level}' (min. gruen)."
//   "⚠ Verschieben verweigert: Dies ist eine Backup-Datei. Sie wird automatisch von Tarvo verwaltet."
//   "⚠ Root-Ordner duerfen nicht verschoben werden."
//   "⚠ Quelldatei/Ordner nicht gefunden: {S}"
//   error -32004 "Konnte Elternverzeichnis nicht ermitteln"
//   "⚠ Zielpfad liegt nicht in einem aktiven Tarvo-Ordner."       as written or where D's
//                                                                  folder really lies
//   "⚠ Blockiert: Ziel '{level}' (min. gruen)."                    likewise
//   "⚠ Ein Ordner kann nicht in sich selbst verschoben werden: {D}"  D is S or lies below it
//   "⚠ Zielpfad existiert bereits: {D}"                            also when it appears
//                                                                  during the move (the
//                                                                  copy below included)
//   error -32004 "Zielordner erstellen fehlgeschlagen: {}"          a file on the way to D
//   error -32004 "Nicht verschoben: {}" with carry_around_move's text (level_keys.h):
//     the levels, exclusions and backup records of D could not be written first
//     ("State speichern: Konnte tarvo-state.json nicht sperren: …" while another Tarvo
//     process holds the lock, "State speichern: {system text}", "State lesen: {}", …);
//     nothing has moved and nothing was written or made
//   then, with those records written beside the old ones, D's missing folders are made
//   (error -32004 "Zielordner erstellen fehlgeschlagen: {}") and the item is renamed on
//   the opened folders; when that fails for another reason than an existing target
//   (another file system), a copy:
//     a folder: error -32004 "Ordner kopieren fehlgeschlagen: {}" (a link inside that leads
//       out of the active items, to a red place, or back up the tree, is not copied:
//       "Verknuepfung {path} fuehrt aus den freigegebenen Ordnern" / "... fuehrt zu einem
//       geschuetzten Element (rot)" / "... fuehrt im Kreis"; every other entry the copy
//       cannot take, a red, excluded or backup one among them, is found before anything
//       is copied: copy_folder_recursive, which makes every name at D new, so that a
//       name another writer makes below D meanwhile stops the copy and stays); a copy
//       that stops part-way is removed again,
//       and where some of it cannot be, the text goes on "\nNicht alles bereits Kopierte
//       liess sich wieder entfernen: Teile davon liegen noch unter {D}; das Original
//       liegt vollstaendig unter {S}."; then
//       error -32004 "Quellordner loeschen fehlgeschlagen: {}";
//     a file: error -32004 explain_file_error "Lesen" (S), "Schreiben" (D: the copy is
//       written whole beside its name first, so a failed write leaves nothing there, and
//       takes only a free name),
//       "Quelldatei loeschen" (S);
//   "Verschoben → {D}"
// After the move the records of S go; when nothing of the item reached D (the refusals
// and errors of the rename and of the copy, which removes what it copied) those of D are
// taken back and the folders made for D go again; when part of the item stays at D (a
// copy that could not be removed, a source that could not be) both stay. When that last
// write fails, the answer gets with_records_left's line (level_keys.h). The levels follow
// as core::carry_levels says: an item without an entry of its own keeps the level it
// inherited, stored under D.
mcp::ToolOutcome handle_move_file(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
