#include "tools_read/registration.h"

#include <cassert>

#include "mcp/tool_registry.h"
#include "mcp/tool_rows.h"
#include "tools_read/file_types.h"
#include "tools_read/read_file.h"

namespace tarvo::tools_read {

void register_reading_tools() {
  mcp::install_file_type_service({
      [](std::string_view path) { return mime_for_path(path); },
      [](std::string_view mime) { return is_text_mime(mime); },
  });
  // read_file checks levels and active items itself, on the record the dispatcher hands it.
  [[maybe_unused]] const bool attached = mcp::register_tool_operation("read_file", handle_read_file);
  assert(attached && "read_file has a row in mcp/tool_rows.cpp");
}

}  // namespace tarvo::tools_read
