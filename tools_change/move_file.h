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
//                                                                  during the move
//   error -32004 "Zielordner erstellen fehlgeschlagen: {}"          D's missing folders
//   then one rename on the opened folders; when it fails for another reason than an
//   existing target (another file system), a copy:
//     a folder: error -32004 "Ordner kopieren fehlgeschlagen: {}" (a link inside that leads
//       out of the active items, to a red place, or back up the tree, is not copied:
//       "Verknuepfung {path} fuehrt aus den freigegebenen Ordnern" / "... fuehrt zu einem
//       geschuetzten Element (rot)" / "... fuehrt im Kreis"), then
//       error -32004 "Quellordner loeschen fehlgeschlagen: {}";
//     a file: error -32004 explain_file_error "Lesen" (S), "Schreiben" (D), "Quelldatei
//       loeschen" (S);
//   error -32004 the text of carry_levels (the item has moved)
//   "Verschoben → {D}"
// The levels follow as carry_levels says: an item without an entry of its own keeps the
// level it inherited, stored under D.
mcp::ToolOutcome handle_move_file(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
