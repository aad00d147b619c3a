// The fixture of the backup, restore and folder-copy tests: a temporary app-data folder
// and a real tree of folders, files and links below a temporary folder, with the snapshot
// cache, the I/O fault seam and the backup hook put back around each test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/backup_hook.h"
#include "core/json.h"
#include "core/state_snapshot.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"

namespace tarvo::testing {

class BackupTest : public AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    clear();
    tree_ = std::filesystem::canonical(make_temp_dir("backups")).string();
  }
  void TearDown() override {
    clear();
    AppDataTest::TearDown();
  }
  static void clear() {
    core::reset_state_for_testing();
    core::install_backup_before_change(nullptr);
    platform::set_io_fault_for_testing(nullptr);
  }

  // A path below the tree (its real location).
  std::string at(const std::string& relative) const { return tree_ + "/" + relative; }

  static void make_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static void make_link(const std::string& target, const std::string& link) {
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    std::filesystem::create_symlink(target, link);
  }

  core::Json state_json() const { return core::parse_json(read_text(state_path())).value(); }

  // Makes every I/O call of `op` on a path ending in `suffix` fail.
  static void fail_io(std::string op, std::string suffix) {
    platform::set_io_fault_for_testing([op, suffix](std::string_view o, const std::string& path) {
      return o == op && path.ends_with(suffix);
    });
  }

  std::string tree_;
};

}  // namespace tarvo::testing
