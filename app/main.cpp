// The tarvo executable: one binary for every role. It only wires each mode's owner into
// the entry of core; the desktop shell is loaded later as a module, so the server modes
// that AI clients start stay small and quick.
#include <iostream>
#include <string>
#include <vector>

#include "core/entry.h"
#include "core/policy_checks.h"
#include "core/team_policy_fetch.h"
#include "mcp/handshake.h"
#include "mcp/stdio_server.h"
#include "mcp/tool_list.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // The tool list's team-policy hooks get the policy in force; installed before any
  // thread of a server starts.
  tarvo::mcp::install_tool_list_policy({
      .is_app_tool_enabled = tarvo::core::is_app_tool_enabled,
      .allowed_ki =
          [] {
            auto policy = tarvo::core::effective_team_policy();
            return policy && policy->allowed_ki ? *policy->allowed_ki : std::vector<std::string>{};
          },
  });
  tarvo::core::ModeRunners runners;
  runners.record_ki_handshake = [] { tarvo::mcp::record_ki_handshake(); };
  runners.run_stdio_server = [] {
    tarvo::mcp::run_stdio_server();
    return 0;
  };
  return tarvo::core::run_entry(args, runners, std::cout);
}
