// Where the tools' own operations plug into the dispatcher. The reading and changing
// tools live in libraries above this one (tools_read, tools_change), so they register
// their operations here at start-up; the dispatcher keeps the routing, the argument
// rules and the gates, and calls the operation last. A tool whose operation is not
// registered answers exactly like an unknown tool. The cloud operations (accounts) and
// the file-type service that resources/read needs register the same way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/state_records.h"
#include "mcp/tool_result.h"

namespace tarvo::mcp {

// What the dispatcher hands an operation besides the arguments: for the tools with the
// local path preamble, the decoded `path` and the snapshot it resolved against.
struct ToolContext {
  std::string path;
  const core::StateSnapshot* snapshot = nullptr;
};

using ToolOperation = std::function<ToolOutcome(const core::Json& arguments, const ToolContext& context)>;

// Registers (or replaces) the operation of a handler name such as "read_file".
void register_tool_operation(const std::string& handler_name, ToolOperation operation);

// The registered operation, or nullptr.
const ToolOperation* find_tool_operation(std::string_view handler_name);

// The cloud operations of the tools that accept cloud paths. Each answers a ToolResult
// or fails with a text (the dispatcher answers -32004 with it). Unset: cloud accounts
// are not part of this build.
struct CloudOperations {
  std::function<Result<ToolResult>(const std::string& path)> read_file;
  std::function<Result<ToolResult>(const std::string& path, const std::string& content)> write_file;
  std::function<Result<ToolResult>(const std::string& folder)> list_files;
  std::function<Result<ToolResult>(const std::string& path)> create_directory;
  std::function<Result<ToolResult>(const std::string& path)> delete_file;
};
void install_cloud_operations(CloudOperations operations);
const CloudOperations& cloud_operations();

// The file types that resources/read needs: the MIME type of a path and whether it is a
// text type. Unset: every file is served as "application/octet-stream" bytes.
struct FileTypeService {
  std::function<std::string(std::string_view path)> mime_for_path;
  std::function<bool(std::string_view mime)> is_text_mime;
};
void install_file_type_service(FileTypeService service);
const FileTypeService& file_type_service();

// Test seam: forgets every registration.
void reset_tool_registry_for_testing();

}  // namespace tarvo::mcp
