/*
 * Forwards the server's app operations to one process-wide set of std::function hooks, testing
 * each hook before the call because an empty std::function throws when invoked.
 */
#include "mcp/app_registry.h"

namespace tarvo::mcp {
namespace {
// Read without a lock, so replacing it while another thread calls through it would be a data race.
AppRegistryHooks g_hooks;
}

void install_app_registry(AppRegistryHooks hooks) { g_hooks = std::move(hooks); }

void stop_all_app_processes() {
  if (g_hooks.stop_all_app_processes) g_hooks.stop_all_app_processes();
}

void end_apps() {
  if (g_hooks.end_apps) {
    g_hooks.end_apps();
  } else {
    stop_all_app_processes();
  }
}

std::vector<RunningAppTools> running_app_tools() {
  if (!g_hooks.running_app_tools) return {};
  return g_hooks.running_app_tools();
}

ToolOutcome call_app_tool(const std::string& handler_name, const core::Json& arguments,
                          const AppCallContext& context) {
  if (g_hooks.call_app_tool) return g_hooks.call_app_tool(handler_name, arguments, context);
  return tool_error(RpcCode::kStateError, "App nicht verbunden fuer Tool: " + handler_name);
}

}  // namespace tarvo::mcp
