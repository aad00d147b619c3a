// Where the services of libraries above mcp plug into the server: the cloud operations
// (accounts). The tools' own operations attach to their rows (tool_rows.h,
// register_tool_operation); a file's type is files' (files/file_types.h), below mcp.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/tool_result.h"

namespace tarvo::mcp {

// The cloud operations of the tools that accept cloud paths. Each answers a ToolResult
// or fails with a text (the dispatcher answers -32004 with it). Unset: cloud accounts
// are not part of this build.
// A listing names only the children for which `shown` (given each child's cloud path) is
// true, and counts only those.
using ShownEntry = std::function<bool(const std::string& path)>;
struct CloudOperations {
  std::function<Result<ToolResult>(const std::string& path)> read_file;
  std::function<Result<ToolResult>(const std::string& path, const std::string& content)> write_file;
  std::function<Result<ToolResult>(const std::string& folder, const ShownEntry& shown)> list_files;
  std::function<Result<ToolResult>(const std::string& path)> create_directory;
  std::function<Result<ToolResult>(const std::string& path)> delete_file;
};
void install_cloud_operations(CloudOperations operations);
const CloudOperations& cloud_operations();

// Test seam: forgets every registration, the tools' operations included.
void reset_tool_registry_for_testing();

}  // namespace tarvo::mcp
