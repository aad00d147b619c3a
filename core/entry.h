// The program entry: picks one of the five modes from the command line, puts right the
// modes of the app-data folder (core/app_paths.h), runs the start-up sealing of plain
// credentials where it belongs, and hands over to the mode's owner. The owners live in
// libraries above core (mcp, shell, connect, ...), so the executable passes them in as
// ModeRunners; a runner left empty means that mode is not part of this build, and the
// entry says so on stderr and ends with exit code 101.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/state_records.h"
#include "platform/result.h"

namespace tarvo::core {

enum class Mode { kStdioServer, kTestReport, kRemoteServer, kDeletePopup, kDesktopApp };

// Arguments as text, program path first. Switches match whole arguments anywhere, in the
// order "--mcp", "--mcp-test", "--mcp-remote", "--delete-popup"; else the desktop app.
Mode select_mode(const std::vector<std::string>& args);

// False when some argument begins with "--mcp" or equals "--delete-popup".
bool runs_credential_migration(const std::vector<std::string>& args);

// The rest of the first argument that begins with `prefix` (e.g. "--ki="); later ones are
// ignored; the bare prefix gives "". Nothing when no argument begins with it.
std::optional<std::string> option_value(const std::vector<std::string>& args, const std::string& prefix);

// "--port=" value as an unsigned 16-bit decimal with an optional leading "+"; 9800 when
// absent or unparsable.
uint16_t port_option(const std::vector<std::string>& args);

// What the test report shows of the state: the shared items and the visible-file count.
struct TestReportItem {
  std::string name;
  std::string path;
  bool ki_active = false;
};
struct TestReportView {
  std::vector<TestReportItem> items;
  size_t visible_files = 0;
};

// The test report's exit code when the start refused the app-data folder
// (core/app_paths.h); every other end of the report is 0.
inline constexpr int kRefusedDataFolder = 1;

struct ModeRunners {
  // Stdio server: the handshake note at start (its write may still be running when the
  // next steps go on; the entry waits for it before it returns), the app watcher (false: it could not be
  // started, exit 101), the app starts (the enabled entries of the state as loaded now,
  // in stored order; returns once every start has finished), the social bridges (the
  // state as it is after the app starts), the loop. The entry loads the state itself,
  // through the snapshot cache that then serves the first request, so an unreadable
  // state file gives "[TARVO APP] State error: {}" on stderr whether or not apps exist.
  std::function<std::future<void>()> start_ki_handshake;
  std::function<bool(const std::string& state_path)> start_app_watcher;
  std::function<void(std::vector<AppEntry> apps)> start_app_processes;
  std::function<void(const StateSnapshot& snapshot)> start_social_bridges;
  std::function<int()> run_stdio_server;
  // Test report: the state's items and visible files, or the loader's error text (then
  // printed as "[ERROR] {text}"; the exit code is 0, or kRefusedDataFolder when the start
  // refused the app-data folder).
  std::function<Result<TestReportView>()> load_test_report;
  // Remote server (with the "--port=" value and the "--token=" text when given), popup
  // and desktop app: the whole mode; the result is the exit code.
  std::function<int(uint16_t port, std::optional<std::string> token)> run_remote_server;
  std::function<int(const std::string& lang)> run_delete_popup;
  std::function<int()> run_desktop_app;
};

// Runs main's steps with the given runners; the test report writes to `out`. Returns the
// process's exit code.
int run_entry(const std::vector<std::string>& args, const ModeRunners& runners, std::ostream& out);

}  // namespace tarvo::core
