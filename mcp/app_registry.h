// The seam between the MCP server and the connected apps: the server calls these
// operations, the apps library installs them when it is linked in. Without apps every
// operation is a no-op and the registry is empty.
#pragma once

#include <functional>

namespace tarvo::mcp {

struct AppRegistryHooks {
  std::function<void()> stop_all_app_processes;
};

void install_app_registry(AppRegistryHooks hooks);

// Stops every app and bridge process of this server (at the end of the request loop).
void stop_all_app_processes();

}  // namespace tarvo::mcp
