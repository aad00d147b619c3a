// The tarvo executable: one binary for every role. It only wires each mode's owner into
// the entry of core; the desktop shell is loaded as a module (dlopen) only by the desktop
// app and the delete popup, so the server modes that AI clients start never map GTK or
// WebKit and stay small and quick.
#include <iostream>
#include <string>
#include <vector>

#include "accounts/cloud_tools.h"
#include "apps/app_processes.h"
#include "apps/app_watcher.h"
#include "apps/social_bridges.h"
#include "core/process_identity.h"
#include "connect/remote_server.h"
#include "core/entry.h"
#include "core/test_report.h"
#include "mcp/handshake.h"
#include "mcp/stdio_server.h"
#include "platform/log_line.h"
#include "platform/module_loader.h"
#include "platform/streams.h"
#include "shell/module_api.h"
#include "tools_change/popup_mode.h"
#include "tools_change/registration.h"
#include "tools_image/registration.h"
#include "tools_read/registration.h"

namespace {

// The shell module beside the executable, or null with the reason in `error`.
const tarvo::shell::ShellModule* load_shell_module(std::string& error) {
  auto module = tarvo::platform::load_module(
      tarvo::platform::module_path_beside_executable(tarvo::shell::kShellModuleFile));
  if (!module) {
    error = module.error();
    return nullptr;
  }
  auto entry = module->function(tarvo::shell::kShellModuleEntry);
  if (!entry) {
    error = entry.error();
    return nullptr;
  }
  auto shell = reinterpret_cast<const tarvo::shell::ShellModule* (*)()>(*entry)();
  if (shell == nullptr || shell->abi != tarvo::shell::kShellModuleAbi) {
    error = "falsche Version";
    return nullptr;
  }
  return shell;
}

std::string module_unavailable(const std::string& error) {
  return "[TARVO] Desktop-Modul nicht verfuegbar: " + error;
}

}  // namespace

int main(int argc, char** argv) {
  // In every mode: a reader that went away (an AI client closing our stdout) makes a
  // write fail instead of ending the process before it could stop its children.
  tarvo::platform::ignore_broken_pipe_signal();
  std::vector<std::string> args(argv, argv + argc);
  tarvo::tools_read::register_reading_tools();
  tarvo::tools_image::register_image_tools();
  tarvo::tools_change::register_change_tools();
  tarvo::apps::install_app_processes();
  tarvo::accounts::install_cloud_tools();
  tarvo::core::ModeRunners runners;
  runners.start_ki_handshake = [] { return tarvo::mcp::start_ki_handshake(); };
  runners.start_app_watcher = [](const std::string& state_path) {
    return tarvo::apps::start_app_watcher(state_path, tarvo::core::apps_started());
  };
  runners.start_app_processes = [](std::vector<tarvo::core::AppEntry> apps) {
    tarvo::apps::start_app_processes(std::move(apps));
  };
  runners.start_social_bridges = [](const tarvo::core::StateSnapshot& snapshot) {
    tarvo::apps::start_social_bridges(snapshot);
  };
  runners.load_test_report = [] { return tarvo::core::load_test_report(); };
  runners.run_stdio_server = [] {
    tarvo::mcp::run_stdio_server();
    return 0;
  };
  runners.run_remote_server = [&args](uint16_t port, std::optional<std::string> token) {
    return tarvo::connect::run_remote_mode(port, std::move(token), tarvo::core::option_value(args, "--allow-host="));
  };
  runners.run_desktop_app = [argc, argv] {
    std::string error;
    const tarvo::shell::ShellModule* shell = load_shell_module(error);
    if (shell == nullptr) tarvo::platform::write_log_line(module_unavailable(error));
    return shell ? shell->run_desktop_app(argc, argv) : 101;
  };
  runners.run_delete_popup = [](const std::string& lang) {
    return tarvo::tools_change::run_popup_mode(lang, []() -> tarvo::Result<void> {
      std::string error;
      const tarvo::shell::ShellModule* shell = load_shell_module(error);
      if (shell == nullptr) return tarvo::Error(module_unavailable(error));
      if (!shell->run_delete_popup(error)) return tarvo::Error(error);
      return {};
    });
  };
  return tarvo::core::run_entry(args, runners, std::cout);
}
