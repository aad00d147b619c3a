// The seam between the MCP server and the connected apps: the server calls these
// operations, the apps library installs them when it is linked in. Without apps every
// operation is a no-op and the registry is empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/team_policy.h"
#include "mcp/tool_result.h"

namespace tarvo::mcp {

// One entry of the app process registry as the tool list reads it.
struct RunningAppTools {
  std::string name;              // the registry name as registered ("social_" + provider for a bridge)
  std::vector<core::Json> tools; // the "tools" of the app's own tools/list answer, unchanged, in its order
};

// What an app tool call is judged by: the request's own switches and policy.
struct AppCallContext {
  std::optional<core::Json> switches;      // the snapshot's "app_permissions"; none without a snapshot
  std::optional<core::TeamPolicy> policy;  // the team policy in force for the request
};

struct AppRegistryHooks {
  std::function<void()> stop_all_app_processes;
  // The end of a stdio server's request loop: what stop_all_app_processes does, after the
  // apps' own threads (the app watcher among them) have been stopped and joined.
  std::function<void()> end_apps;
  // A copy of the registry's entries in registration order, taken under the registry's
  // mutex and returned after releasing it.
  std::function<std::vector<RunningAppTools>()> running_app_tools;
  // Runs the app tool named by the handler name (after "app_"); the app's answer, the
  // approval notice, or the error (-32002 app not connected, -32011 switched off, ...).
  std::function<ToolOutcome(const std::string& handler_name, const core::Json& arguments,
                            const AppCallContext& context)>
      call_app_tool;
};

// Replaces the hooks; called once before any thread of the server starts.
void install_app_registry(AppRegistryHooks hooks);

// Stops every app and bridge process of this process: at the end of the request loop,
// and when the desktop switches Tarvo off (desktop/tarvo_switch.h). The one such hook.
void stop_all_app_processes();

// The end of the apps part of a stdio server, at the end of its request loop: no thread
// of the apps is left running and every app and bridge process is ended. Without that
// hook: stop_all_app_processes.
void end_apps();

// The running apps with their tools, in registration order; empty without apps.
std::vector<RunningAppTools> running_app_tools();

// Routes an app tool call; without apps: -32002 "App nicht verbunden fuer Tool: {}".
ToolOutcome call_app_tool(const std::string& handler_name, const core::Json& arguments,
                          const AppCallContext& context);

}  // namespace tarvo::mcp
