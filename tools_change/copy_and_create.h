// Two small tools that add to a shared folder and change nothing there: copy_file puts a
// copy beside a file, named like an orange copy and recorded green so the AI may change it;
// create_directory makes a folder with its missing parents where the level allows
// changes. The team policy's "create" rule and the missing-argument and state errors the
// dispatcher answers first are repeated here for direct callers.
#pragma once

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// Arguments: "uri" (text), else "path" ("file://" texts through core::uri_to_path, others
// percent-decoded: the source P); "destination" only serves the dispatcher's policy check.
// In order:
//   error -32602 "Parameter 'uri' oder 'path' fehlt"; error -32002 (the snapshot's text)
//   "⚠ Blockiert: Berechtigung '{level}' (min. orange)."   red or yellow, as written or
//                                                           where the file really lies
//   "⚠ Quelldatei liegt nicht in einem aktiven Tarvo-Ordner."
//   "⚠ Quelldatei nicht gefunden: {P}"
//   error -32004 explain_file_error("Lesen", …, P)         (a folder: "Is a directory")
//   the copy C = orange_copy_path(P) is opened by open_orange_copy, which records it green
//     before it takes its name: its refusal (an existing file of that name that is no
//     copy made before is never replaced) or its error (-32004, among them a level that
//     cannot be recorded: nothing is then written); a new C is made holding P's bytes,
//     an earlier one replaced whole through a scratch file: error -32004
//     explain_file_error("Schreiben", …, C) when that write fails (no new C is left, an
//     earlier one stays as it was)
//   "Kopie: {C}"
mcp::ToolOutcome handle_copy_file(const mcp::CallRecord& call);

// Argument "path" (text, percent-decoded only: P). In order:
//   error -32602 "Parameter 'path' fehlt"; error -32002 (the snapshot's text)
//   "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: {P}"  as written or where it
//                                                              really lies
//   "⚠ Blockiert: Berechtigung '{level}' (min. gruen). Pfad: {P}"  the level as a write
//                                                              target, not green or teal
//   error -32004 "Ordner konnte nicht erstellt werden: {}"    the system's text ("File
//                                                              exists" for a file there)
//   "📁 Ordner existiert bereits: {P}" or "✅ Ordner erstellt: {P}"
// The nearest existing folder is opened and judged where it really lies; the new folders
// are made inside it, never through a link. No level is stored for them.
mcp::ToolOutcome handle_create_directory(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
