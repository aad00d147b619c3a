/*
 * Chooses the process's mode from its command line, runs it and returns the exit code. run_entry
 * prepares the data folder, seals stored credentials if the arguments allow it, and then calls the
 * function that ModeRunners holds for the mode. The runners are optional: a mode without one ends
 * with a message instead of a call. The first argument is taken as the program's name and is
 * skipped by every search.
 */
#include "core/entry.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>

#include "core/app_paths.h"
#include "core/credential_migration.h"
#include "core/process_identity.h"
#include "core/product_info.h"
#include "core/state_snapshot.h"
#include "platform/log_line.h"

namespace tarvo::core {
namespace {

// With an empty list the search starts at begin(), which equals end(); adding 1 there would step
// past the end.
bool has_arg(const std::vector<std::string>& args, const char* name) {
  return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), name) != args.end();
}

int not_in_this_build(const char* mode) {
  platform::write_log_line(fmt::format("[TARVO] Der Modus {} ist in diesem Build noch nicht verfuegbar.\n", mode));
  return 101;
}

int run_stdio(const std::vector<std::string>& args, const ModeRunners& r) {
  set_current_ki_id(option_value(args, "--ki=").value_or(""));
  platform::write_log_line(fmt::format("[TARVO MCP] Server started - Version {}\n", kBannerVersion));
  // Without a handshake runner the future has no shared state, which is why valid() is asked
  // before the wait at the end.
  std::future<void> handshake = r.start_ki_handshake ? r.start_ki_handshake() : std::future<void>();
  // Stays false from before the watcher starts until the apps and bridges have been started.
  apps_started() = false;
  if (auto state = state_file_path(); state && r.start_app_watcher) {
    if (!r.start_app_watcher(*state)) return 101;
  }
  // Through the snapshot cache, so the state read here also serves the first request.
  if (auto snapshot = shared_state_snapshot(); !snapshot) {
    // Not fatal: the server still runs, only without app processes.
    platform::write_log_line(fmt::format("[TARVO APP] State error: {}\n", snapshot.error()));
  } else {
    std::vector<AppEntry> enabled;
    for (const AppEntry& app : (*snapshot)->apps) {
      if (app.enabled) enabled.push_back(app);
    }
    if (r.start_app_processes) r.start_app_processes(std::move(enabled));
  }
  // Asked again: the app starts take a while, and the bridges should see the state as it
  // is once they are done (the cache reads the file again when it changed meanwhile).
  if (r.start_social_bridges) {
    if (auto snapshot = shared_state_snapshot()) r.start_social_bridges(**snapshot);
  }
  // Also set when the state could not be read, so it means that the start phase is over, not that
  // an app is running.
  apps_started() = true;
  if (!r.run_stdio_server) return not_in_this_build("--mcp");
  r.run_stdio_server();
  if (handshake.valid()) handshake.wait();
  return 0;
}

int run_test_report(const ModeRunners& r, std::ostream& out) {
  out << "Tarvo MCP - Test mode\n";
  // A missing runner is turned into an error result, so it takes the same path as a report that
  // failed to load.
  Result<TestReportView> view = r.load_test_report
                                    ? r.load_test_report()
                                    : Result<TestReportView>(Error("Zustand nicht lesbar: in diesem Build nicht verfuegbar"));
  if (!view) {
    out << fmt::format("[ERROR] {}\n", view.error());
    // A refused data folder is no state that merely failed to load: a script or a set-up
    // check that runs the report must not take it for a working Tarvo.
    auto dir = app_data_dir();
    return !dir && dir.error_kind() == ErrorKind::kNotOwn ? kRefusedDataFolder : 0;
  }
  out << fmt::format("Root-Ordner: {}\n", view->items.size());
  for (const auto& item : view->items) {
    out << fmt::format("  {} {} ({})\n", item.ki_active ? "[+]" : "[-]", item.name, item.path);
  }
  out << fmt::format("Freigegebene Dateien: {}\n", view->visible_files);
  out << "Tip: use --mcp for the actual server.\n";
  return 0;
}

}  // namespace

// Arguments are compared whole, so "--mcp-test" is not mistaken for "--mcp". With several mode
// arguments the order of these tests decides, not their order on the command line.
Mode select_mode(const std::vector<std::string>& args) {
  if (has_arg(args, "--mcp")) return Mode::kStdioServer;
  if (has_arg(args, "--mcp-test")) return Mode::kTestReport;
  if (has_arg(args, "--mcp-remote")) return Mode::kRemoteServer;
  if (has_arg(args, "--delete-popup")) return Mode::kDeletePopup;
  return Mode::kDesktopApp;
}

bool runs_credential_migration(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    // A prefix test, wider than the exact one in select_mode: "--mcp-other" skips the sealing
    // although it selects the desktop app.
    if (args[i].rfind("--mcp", 0) == 0 || args[i] == "--delete-popup") return false;
  }
  return true;
}

// The first match wins. "--lang=" yields an empty text, not nullopt, so a caller's value_or
// default applies only when the option is absent.
std::optional<std::string> option_value(const std::vector<std::string>& args, const std::string& prefix) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind(prefix, 0) == 0) return args[i].substr(prefix.size());
  }
  return std::nullopt;
}

uint16_t port_option(const std::vector<std::string>& args) {
  constexpr uint16_t kDefault = 9800;
  auto text = option_value(args, "--port=");
  if (!text) return kDefault;
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefault;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefault;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit, so value cannot overflow: it is at most 65535 before a step and
    // 655359 after it. "70000" passes 7000, reaches 70000 and gives the default; "+8080" gives
    // 8080, and "0" is returned as 0.
    if (value > 65535) return kDefault;
  }
  return static_cast<uint16_t>(value);
}

int run_entry(const std::vector<std::string>& args, const ModeRunners& r, std::ostream& out) {
  // Before anything is written there: every mode reads or writes the app-data folder.
  prepare_app_data_folder();
  // Must follow the folder's preparation, since it reads and may rewrite the state file. Its count
  // is ignored; the chosen mode runs either way.
  if (runs_credential_migration(args)) migrate_state_credentials();
  switch (select_mode(args)) {
    case Mode::kStdioServer:
      return run_stdio(args, r);
    case Mode::kTestReport:
      return run_test_report(r, out);
    case Mode::kRemoteServer: {
      // Without "--ki=" the remote server uses "chatgpt", whereas the stdio server uses an empty
      // id.
      set_current_ki_id(option_value(args, "--ki=").value_or("chatgpt"));
      if (!r.run_remote_server) return not_in_this_build("--mcp-remote");
      std::optional<std::string> token = option_value(args, "--token=");
      return r.run_remote_server(port_option(args), token);
    }
    case Mode::kDeletePopup:
      if (!r.run_delete_popup) return not_in_this_build("--delete-popup");
      return r.run_delete_popup(option_value(args, "--lang=").value_or("de"));
    case Mode::kDesktopApp:
      if (!r.run_desktop_app) return not_in_this_build("Desktop-App");
      return r.run_desktop_app();
  }
  return 0;
}

}  // namespace tarvo::core
