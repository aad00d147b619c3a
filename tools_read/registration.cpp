#include "tools_read/registration.h"

#include "mcp/tool_registry.h"
#include "tools_read/file_types.h"

namespace tarvo::tools_read {

void register_reading_tools() {
  mcp::install_file_type_service({
      [](std::string_view path) { return mime_for_path(path); },
      [](std::string_view mime) { return is_text_mime(mime); },
  });
}

}  // namespace tarvo::tools_read
