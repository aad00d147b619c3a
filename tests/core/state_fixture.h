// A temporary app-data folder with the process-wide state of the state file put back
// before and after each test: snapshot cache and tables emptied, no I/O fault. Shared by
// the tests of the state file, snapshot and policy, and (through desktop_fixture.h) by
// those of the merge and the switch.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/desktop_hooks.h"
#include "core/json.h"
#include "core/team_policy_fetch.h"
#include "desktop/policy_access.h"
#include "core/state_snapshot.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"

namespace tarvo::testing {

// A JSON literal of a test.
inline core::Json json(std::string_view text) { return core::parse_json(text).value(); }

// Unsets every variable the app-data folder can come from, for the scope of one test.
class ScopedNoAppDataDir {
 public:
  ScopedNoAppDataDir() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~ScopedNoAppDataDir() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
  }

 private:
  static constexpr const char* kNames[] = {"APPDATA", "XDG_DATA_HOME", "HOME"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class StateTest : public AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    clear();
  }
  void TearDown() override {
    clear();
    AppDataTest::TearDown();
  }

  static void clear() {
    core::reset_state_for_testing();
    core::forget_policy_fetch_failure_for_testing();
    platform::set_io_fault_for_testing(nullptr);
  }

  // Makes every I/O call of `op` on a path ending in `suffix` fail.
  static void fail_io(std::string op, std::string suffix = "") {
    platform::set_io_fault_for_testing([op, suffix](std::string_view o, const std::string& path) {
      return o == op && path.ends_with(suffix);
    });
  }

  // The state file's bytes, or "<missing>".
  std::string state_text() const { return read_text(state_path()); }
  core::Json state_json() const { return core::parse_json(state_text()).value(); }

  // Reading and setting a file's modification time (nanoseconds) models two writes
  // within one tick of a coarse clock.
  static std::filesystem::file_time_type mtime(const std::string& path) {
    return std::filesystem::last_write_time(path);
  }
  static void set_mtime(const std::string& path, std::filesystem::file_time_type time) {
    std::filesystem::last_write_time(path, time);
  }
};

}  // namespace tarvo::testing
