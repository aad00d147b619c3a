// bild_info: describes a shared picture (size, aspect ratio, type, file size, level)
// without sending any of it. Reads only.
#pragma once

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_image {

// The answer to one call, from its record (the arguments and the request's snapshot). In this order:
//   error -32602 "Parameter 'path' fehlt"   "path" missing or not a JSON string
//   error -32002 (the snapshot's text)       the state file cannot be loaded
//   "⚠ " + open_image_checked's message
//   "{path}\n  Masse: {w} x {h} Bildpunkte\n  Seitenverhaeltnis: {w/h with three decimals,
//     "-" for height 0}\n  Format: {mime_for_path of the path, by extension}\n  Groesse:
//     {format_size of the file}\n  Berechtigung: {resolve_permission's level word}"
mcp::ToolOutcome handle_bild_info(const mcp::CallRecord& call);

}  // namespace tarvo::tools_image
