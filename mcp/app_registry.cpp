#include "mcp/app_registry.h"

namespace tarvo::mcp {
namespace {
AppRegistryHooks g_hooks;
}

void install_app_registry(AppRegistryHooks hooks) { g_hooks = std::move(hooks); }

void stop_all_app_processes() {
  if (g_hooks.stop_all_app_processes) g_hooks.stop_all_app_processes();
}

std::vector<RunningAppTools> running_app_tools() {
  if (!g_hooks.running_app_tools) return {};
  return g_hooks.running_app_tools();
}

}  // namespace tarvo::mcp
