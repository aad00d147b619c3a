/*
 * Binds each reading tool's name to its handler through one table and one loop, so that the
 * dispatcher can find the handler by name.
 */
#include "tools_read/registration.h"

#include <cassert>

#include "mcp/tool_registry.h"
#include "mcp/tool_rows.h"
#include "tools_read/base64_chunk.h"
#include "tools_read/diff_files.h"
#include "tools_read/file_info.h"
#include "tools_read/file_lines.h"
#include "tools_read/list_files.h"
#include "tools_read/read_file.h"
#include "tools_read/search_in_files.h"
#include "tools_read/shared_overview.h"

namespace tarvo::tools_read {

// A new tool needs an entry here and a row of the same name in mcp/tool_rows.cpp, or attaching it
// fails.
void register_reading_tools() {
  // Every tool works on the record the dispatcher hands it and checks levels and active
  // items itself, on what it really opens.
  const std::pair<const char*, mcp::ToolOutcome (*)(const mcp::CallRecord&)> tools[] = {
      {"read_file", handle_read_file},
      {"list_files", handle_list_files},
      {"read_file_base64_chunk", handle_read_file_base64_chunk},
      {"get_file_info", handle_get_file_info},
      {"read_file_lines", handle_read_file_lines},
      {"list_projects", handle_list_projects},
      {"list_root_folders", handle_list_root_folders},
      {"search_in_files", handle_search_in_files},
      {"diff_files", handle_diff_files},
  };
  for (const auto& [name, handler] : tools) {
    // The call stays outside the assert because NDEBUG removes the assert's whole expression, and
    // no tool would be registered; maybe_unused covers the then unread result.
    [[maybe_unused]] const bool attached = mcp::register_tool_operation(name, handler);
    assert(attached && "every reading tool has a row in mcp/tool_rows.cpp");
  }
}

}  // namespace tarvo::tools_read
