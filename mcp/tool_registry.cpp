#include "mcp/tool_registry.h"

#include "mcp/tool_rows.h"

namespace tarvo::mcp {
namespace {
// Filled before the server reads its first request and only read afterwards.
CloudOperations g_cloud;
}  // namespace

void install_cloud_operations(CloudOperations operations) { g_cloud = std::move(operations); }
const CloudOperations& cloud_operations() { return g_cloud; }

void reset_tool_registry_for_testing() {
  reset_tool_operations_for_testing();
  g_cloud = {};
}

}  // namespace tarvo::mcp
