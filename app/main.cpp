// The tarvo executable: one binary for every role. It only wires each mode's owner into
// the entry of core; the desktop shell is loaded later as a module, so the server modes
// that AI clients start stay small and quick.
#include <iostream>
#include <string>
#include <vector>

#include "connect/remote_server.h"
#include "core/entry.h"
#include "core/test_report.h"
#include "mcp/handshake.h"
#include "mcp/stdio_server.h"
#include "platform/streams.h"
#include "tools_image/registration.h"
#include "tools_read/registration.h"

int main(int argc, char** argv) {
  // In every mode: a reader that went away (an AI client closing our stdout) makes a
  // write fail instead of ending the process before it could stop its children.
  tarvo::platform::ignore_broken_pipe_signal();
  std::vector<std::string> args(argv, argv + argc);
  tarvo::tools_read::register_reading_tools();
  tarvo::tools_image::register_image_tools();
  tarvo::core::ModeRunners runners;
  runners.record_ki_handshake = [] { tarvo::mcp::record_ki_handshake(); };
  runners.load_test_report = [] { return tarvo::core::load_test_report(); };
  runners.run_stdio_server = [] {
    tarvo::mcp::run_stdio_server();
    return 0;
  };
  runners.run_remote_server = [&args](uint16_t port, std::optional<std::string> token) {
    return tarvo::connect::run_remote_mode(port, std::move(token), tarvo::core::option_value(args, "--allow-host="));
  };
  return tarvo::core::run_entry(args, runners, std::cout);
}
