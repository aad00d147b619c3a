// A stand-in for the desktop app in the end-to-end test of the AI clients' entries: run
// as "<tool> <command> <JSON arguments>" it runs one of connect's page commands and prints
// {"ok": answer} or {"error": text} on one line; started with "--mcp" (as the entry it
// wrote tells a client to do) it is the stdio MCP server with the program's tools, as
// tarvo is. So the entry's "command" (this process's own path) leads to a real server.
#include <iostream>
#include <string>
#include <vector>

#include "connect/page_commands.h"
#include "core/entry.h"
#include "core/json.h"
#include "mcp/handshake.h"
#include "mcp/stdio_server.h"
#include "platform/streams.h"
#include "tools_change/registration.h"
#include "tools_image/registration.h"
#include "tools_read/registration.h"

int main(int argc, char** argv) {
  using tarvo::core::Json;
  std::vector<std::string> args(argv, argv + argc);
  if (argc == 3 && args[1] != "--mcp") {
    auto parsed = tarvo::core::parse_json(args[2]);
    if (!parsed) {
      std::cout << tarvo::core::to_compact_json(Json{{"error", parsed.error()}}) << "\n";
      return 2;
    }
    tarvo::core::CommandEnv env;
    for (const tarvo::core::CommandRow& row : tarvo::connect::page_commands()) {
      if (row.name != args[1]) continue;
      auto bound = row.read(*parsed);
      auto answer = bound ? tarvo::core::answer_value((*bound)(env)) : tarvo::Result<Json>(tarvo::Error(bound.error()));
      std::cout << tarvo::core::to_compact_json(answer ? Json{{"ok", *answer}} : Json{{"error", answer.error()}})
                << "\n";
      return 0;
    }
    std::cout << tarvo::core::to_compact_json(Json{{"error", "unknown command"}}) << "\n";
    return 2;
  }

  tarvo::platform::ignore_broken_pipe_signal();
  tarvo::tools_read::register_reading_tools();
  tarvo::tools_image::register_image_tools();
  tarvo::tools_change::register_change_tools();
  tarvo::core::ModeRunners runners;
  runners.start_ki_handshake = [] { return tarvo::mcp::start_ki_handshake(); };
  runners.run_stdio_server = [] {
    tarvo::mcp::run_stdio_server();
    return 0;
  };
  return tarvo::core::run_entry(args, runners, std::cout);
}
