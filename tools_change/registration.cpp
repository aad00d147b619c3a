#include "tools_change/registration.h"

#include <cassert>
#include <utility>
#include <vector>

#include "mcp/tool_rows.h"
#include "tools_change/delete_file.h"
#include "tools_change/patch_text.h"
#include "tools_change/save_file.h"
#include "tools_change/write_file.h"

namespace tarvo::tools_change {

void register_change_tools() {
  // Each tool reads its arguments from the call record and checks levels, active items and
  // backups itself, on what it really opens.
  const std::vector<std::pair<const char*, mcp::ToolOperation>> tools = {
      {"write_file", handle_write_file},
      {"save_file", handle_save_file},
      {"delete_file", handle_delete_file},
      {"patch_text", handle_patch_text},
  };
  for (const auto& [name, operation] : tools) {
    [[maybe_unused]] const bool attached = mcp::register_tool_operation(name, operation);
    assert(attached && "every changing tool has a row in mcp/tool_rows.cpp");
  }
}

}  // namespace tarvo::tools_change
