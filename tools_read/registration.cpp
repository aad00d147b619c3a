#include "tools_read/registration.h"

#include "mcp/tool_registry.h"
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
  // Each tool checks levels and active items itself, on what it really opens; the
  // dispatcher's context is not needed.
  using Handler = mcp::ToolOutcome (*)(const core::Json&);
  const std::pair<const char*, Handler> tools[] = {
      {"read_file", handle_read_file},
      {"list_files", handle_list_files},
      {"read_file_base64_chunk", handle_read_file_base64_chunk},
      {"get_file_info", handle_get_file_info},
      {"read_file_lines", handle_read_file_lines},
      {"list_projects", handle_list_projects},
      {"list_root_folders", handle_list_root_folders},
      {"prepare_for_editing", handle_prepare_for_editing},
  };
  for (const auto& [name, handler] : tools) {
    mcp::register_tool_operation(name, [handler](const core::Json& arguments, const mcp::ToolContext&) {
      return handler(arguments);
    });
  }
}

}  // namespace tarvo::tools_read
