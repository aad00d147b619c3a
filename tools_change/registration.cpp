#include "tools_change/registration.h"

#include <cassert>
#include <utility>
#include <vector>

#include "mcp/tool_rows.h"
#include "tools_change/delete_file.h"

namespace tarvo::tools_change {

void register_change_tools() {
  // Each tool reads its arguments from the call record and checks levels, active items and
  // backups itself, on what it really opens.
  const std::vector<std::pair<const char*, mcp::ToolOperation>> tools = {
      {"delete_file", handle_delete_file},
  };
  for (const auto& [name, operation] : tools) {
    [[maybe_unused]] const bool attached = mcp::register_tool_operation(name, operation);
    assert(attached && "every changing tool has a row in mcp/tool_rows.cpp");
  }
}

}  // namespace tarvo::tools_change
