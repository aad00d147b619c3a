// The seam between the MCP server and the connected apps: the server calls these
// operations, the apps library installs them when it is linked in. Without apps every
// operation is a no-op and the registry is empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tarvo::mcp {

// One entry of the app process registry as the tool list reads it.
struct RunningAppTools {
  std::string name;              // the registry name as registered ("social_" + provider for a bridge)
  std::vector<core::Json> tools; // the "tools" of the app's own tools/list answer, unchanged, in its order
};

struct AppRegistryHooks {
  std::function<void()> stop_all_app_processes;
  // A copy of the registry's entries in registration order, taken under the registry's
  // mutex and returned after releasing it.
  std::function<std::vector<RunningAppTools>()> running_app_tools;
};

// Replaces the hooks; called once before any thread of the server starts.
void install_app_registry(AppRegistryHooks hooks);

// Stops every app and bridge process of this server (at the end of the request loop).
void stop_all_app_processes();

// The running apps with their tools, in registration order; empty without apps.
std::vector<RunningAppTools> running_app_tools();

}  // namespace tarvo::mcp
