#include "tools_read/registration.h"

#include <cassert>

#include "mcp/tool_registry.h"
#include "mcp/tool_rows.h"
#include "tools_read/base64_chunk.h"
#include "tools_read/file_info.h"
#include "tools_read/file_lines.h"
#include "tools_read/file_types.h"
#include "tools_read/list_files.h"
#include "tools_read/prepare_for_editing.h"
#include "tools_read/read_file.h"
#include "tools_read/shared_overview.h"

namespace tarvo::tools_read {

void register_reading_tools() {
  mcp::install_file_type_service({
      [](std::string_view path) { return mime_for_path(path); },
      [](std::string_view mime) { return is_text_mime(mime); },
  });
  // read_file checks levels and active items itself, on the record the dispatcher hands it.
  [[maybe_unused]] bool attached = mcp::register_tool_operation("read_file", handle_read_file);
  assert(attached && "read_file has a row in mcp/tool_rows.cpp");
  // These work on the call's record too and check levels and active items themselves, on
  // what they really open.
  using Handler = mcp::ToolOutcome (*)(const mcp::CallRecord&);
  const std::pair<const char*, Handler> tools[] = {
      {"list_files", handle_list_files},
      {"read_file_base64_chunk", handle_read_file_base64_chunk},
      {"get_file_info", handle_get_file_info},
      {"read_file_lines", handle_read_file_lines},
      {"list_projects", handle_list_projects},
      {"list_root_folders", handle_list_root_folders},
      {"prepare_for_editing", handle_prepare_for_editing},
  };
  for (const auto& [name, handler] : tools) {
    attached = mcp::register_tool_operation(name, handler);
    assert(attached && "every reading tool has a row in mcp/tool_rows.cpp");
  }
}

}  // namespace tarvo::tools_read
