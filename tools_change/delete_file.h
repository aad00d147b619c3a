// The MCP tool delete_file: an AI never deletes anything itself, it files a request that
// waits in pending-deletes.json until the user confirms or rejects it
// (delete_decisions.h), starts the popup and answers at once. The AI is never told the
// outcome.
#pragma once

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// The answers, in the order the checks run (nothing is written before the request):
//   -32602 "Parameter 'path' oder 'uri' fehlt"      neither "path" nor "uri" is a text
//   -32002 <the state loader's text>                no snapshot
//   -32003 "Datei nicht in aktivem Tarvo-Ordner."   not inside an active shared item
//   "⚠ Blockiert: Berechtigung '<level>' (min. gruen). Datei: <path>"   not green or teal
//   "⚠ Loeschen verweigert: Dies ist eine Backup-Datei. Sie wird automatisch von Tarvo verwaltet."
//   "⚠ Datei/Ordner nicht gefunden: <path>"         nothing there (links followed)
//   "⚠ Root-Ordner duerfen nicht geloescht werden. Nur Dateien und Unterordner innerhalb
//      von Tarvo-Ordnern koennen geloescht werden."
//   "⚠ Systemdateien duerfen nicht geloescht werden."   the program's own file names, any case
//   -32004 "Metadaten: <system text>"
//   -32004 <load_pending_deletes's text>
//   "Loesch-Antrag fuer '<file_name>' bereits gestellt."   a pending request names the
//                                                  same place: its path in stored-key
//                                                  form (core/stored_keys.h) is the new
//                                                  one's (no popup)
//   -32004 <save_pending_deletes's text>
//   "🗑 Loesch-Antrag: <file_name>\nNutzer muss in Tarvo bestaetigen."
// The path is "path" (else "uri"): a "file://" text through core::uri_to_path, any other
// through core::decode_path_argument. The popup is started after the request is stored;
// its failure is not reported. Two requests never share an id: an id already pending
// moves the new one on by a millisecond.
mcp::ToolOutcome handle_delete_file(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
