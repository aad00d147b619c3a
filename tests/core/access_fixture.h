// The fixture of the resolver, permission-store, visible-files and gate tests: a temporary
// app-data folder with the snapshot cache emptied before and after each test, no backup
// step installed, and helpers that build a real tree of folders, files
// and links below a temporary folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/backup_hook.h"
#include "core/json.h"
#include "core/state_snapshot.h"
#include "tests/core/state_fixture.h"
#include "tests/support/level_texts.h"
#include "tests/support/result_matchers.h"

namespace tarvo::testing {

class AccessTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    clear_hooks();
  }
  void TearDown() override {
    clear_hooks();
    StateTest::TearDown();
  }

  static void clear_hooks() { core::install_backup_before_change(nullptr); }

  // Writes the state and loads it: the snapshot a request would take of it.
  core::StateSnapshot load(const core::Json& state) {
    write_state(state);
    auto snapshot = core::load_state_snapshot();
    EXPECT_OK(snapshot);
    return snapshot.ok() ? snapshot.value() : core::StateSnapshot{};
  }

  // A fresh temporary folder for a tree (its real location: the tests compare paths).
  std::string tree() { return std::filesystem::canonical(make_temp_dir("tree")).string(); }

  static void make_dir(const std::string& path) { std::filesystem::create_directories(path); }
  static void make_file(const std::string& path, const std::string& bytes = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static void make_link(const std::string& target, const std::string& link) {
    std::filesystem::create_symlink(target, link);
  }
};

}  // namespace tarvo::testing
