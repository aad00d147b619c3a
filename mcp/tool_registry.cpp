#include "mcp/tool_registry.h"

#include <map>

namespace tarvo::mcp {
namespace {
// Filled before the server reads its first request and only read afterwards.
std::map<std::string, ToolOperation, std::less<>> g_operations;
CloudOperations g_cloud;
FileTypeService g_file_types;
}  // namespace

void register_tool_operation(const std::string& handler_name, ToolOperation operation) {
  g_operations[handler_name] = std::move(operation);
}

const ToolOperation* find_tool_operation(std::string_view handler_name) {
  auto it = g_operations.find(handler_name);
  return it == g_operations.end() ? nullptr : &it->second;
}

void install_cloud_operations(CloudOperations operations) { g_cloud = std::move(operations); }
const CloudOperations& cloud_operations() { return g_cloud; }

void install_file_type_service(FileTypeService service) { g_file_types = std::move(service); }
const FileTypeService& file_type_service() { return g_file_types; }

void reset_tool_registry_for_testing() {
  g_operations.clear();
  g_cloud = {};
  g_file_types = {};
}

}  // namespace tarvo::mcp
