// The tools/call dispatcher: finds the tool's row by the handler name (the published
// "tarvo_" prefix removed), applies the gates the row names to the call record (the
// team policy's rule for the operation, the level of cloud paths, the local path
// preamble) and hands the call to the tool's operation. Cloud paths go to the cloud
// operations (tool_registry.h) once their level (and for changes the team policy)
// allows; the one local operation that sees a cloud path is delete_file, which files it
// as a request for the user. Any other text of the form "scheme://" (but "file://") is
// refused before a local operation could take it for a relative name. The request gates
// and the activity log are request handling's, not repeated here.
#pragma once

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::mcp {

// The ToolResult or the JsonRpcError of one tools/call, given the request's params:
//   -32602 "Parameter 'name' fehlt" (params no object, name no text) and the literal
//          texts of other missing required arguments; "{tool} arbeitet hier nicht mit
//          Adressen dieser Art: {text}" for a path argument with a scheme the tool does
//          not take there; for a cloud write of Base64 content, the texts of
//          core::decode_base64_content (core/base64.h), as a local write answers;
//   -32004 for a cloud write in "append" or "replace_lines" mode (save_file: append):
//          "Cloud-Dateien koennen nur ganz geschrieben werden …";
//   -32601 "Unbekanntes Tool: {handler name}" for names without a row and for rows
//          whose operation is not part of this build; run_node_script's fixed text;
//   -32002 the snapshot's error text; "App nicht verbunden fuer Tool: {}";
//   -32004 a cloud or knowledge-store failure text;
//   -32005 / -32003 refusals of the team policy and of cloud levels, unchanged.
// The gates are the call's row's (tool_rows.h) and judge the record's paths, as sent,
// under the record's team policy; the operation receives the record.
ToolOutcome handle_tool_call(const CallRecord& call);

// The same for params alone: builds the record from the current state (tests, tools
// called outside request handling).
ToolOutcome handle_tool_call(const core::Json& params);

}  // namespace tarvo::mcp
