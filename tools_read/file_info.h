// The get_file_info tool: one shared file (or folder) described in a single line of six
// fields. Text files are read through their opened descriptor to count their lines.
#pragma once

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

// Argument "path" (text). After the path checks (tools_read/internal/opened_path.h):
//   error -32004 "Metadaten-Fehler: {}"   the opened file's metadata cannot be read
//   "{path} | {size} | {mime} | Z:{lines} | {date} | {level}"
// size: core::format_size ("--" for 0 and usually for folders); mime: mime_for_path;
// lines: for a text MIME type and a regular file the number of lines (as
// read_file_lines counts them), "0" when it cannot be read or is not UTF-8, "0" for a
// folder or other kind, "-" for other MIME types; date: "%d.%m.%Y %H:%M" in local time;
// level: the level the file was opened with (judged as written and at its real place).
mcp::ToolOutcome handle_get_file_info(const mcp::CallRecord& call);

}  // namespace tarvo::tools_read
