// Where the services of libraries above mcp plug into the server: the cloud operations
// (accounts) and the file-type service that resources/read needs. The tools' own
// operations attach to their rows (tool_rows.h, register_tool_operation).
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
struct CloudOperations {
  std::function<Result<ToolResult>(const std::string& path)> read_file;
  std::function<Result<ToolResult>(const std::string& path, const std::string& content)> write_file;
  std::function<Result<ToolResult>(const std::string& folder)> list_files;
  std::function<Result<ToolResult>(const std::string& path)> create_directory;
  std::function<Result<ToolResult>(const std::string& path)> delete_file;
};
void install_cloud_operations(CloudOperations operations);
const CloudOperations& cloud_operations();

// The file types that resources/read and the changing tools need: the MIME type of a
// path, whether it is a text type, and whether the path's extension is one that must
// never be written as text. Unset: every file is served as "application/octet-stream"
// bytes, and the changing tools refuse text for every existing file (see write_file).
struct FileTypeService {
  std::function<std::string(std::string_view path)> mime_for_path;
  std::function<bool(std::string_view mime)> is_text_mime;
  std::function<bool(std::string_view path)> is_binary_extension;
};
void install_file_type_service(FileTypeService service);
const FileTypeService& file_type_service();

// Test seam: forgets every registration, the tools' operations included.
void reset_tool_registry_for_testing();

}  // namespace tarvo::mcp
