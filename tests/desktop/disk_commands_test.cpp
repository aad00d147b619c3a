// The window's rename and what it records: a green folder holding a red file, an excluded
// file and a file with a recorded backup is renamed only once the state file protects the
// new place; a rename that cannot be recorded does not happen, one that fails takes its
// records back, and one that works leaves the new place protected and the old one without
// its entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "desktop/disk_commands.h"
#include "platform/disk_changes.h"
#include "platform/files.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/state_write_faults.h"

namespace tarvo::desktop {
namespace {

using core::Json;
namespace fs = std::filesystem;

class DiskCommandsTest : public testing::DesktopStateTest {
 protected:
  void SetUp() override {
    DesktopStateTest::SetUp();
    share_ = make_temp_dir("share");
  }
  void TearDown() override {
    platform::set_disk_fault_for_testing(nullptr);
    platform::set_io_fault_for_testing(nullptr);
    DesktopStateTest::TearDown();
  }

  std::string at(const std::string& relative) const { return share_ + "/" + relative; }
  void put(const std::string& relative) const {
    fs::create_directories(fs::path(at(relative)).parent_path());
    std::ofstream(at(relative)) << relative;
  }

  // The green share S with a/ holding rot.txt (red), weg.txt (excluded), x.txt with its
  // recorded backup beside it, and offen.txt (green by inheritance).
  Json protected_folder() {
    for (const char* file : {"a/rot.txt", "a/weg.txt", "a/x.txt", "a/x_Backup.txt", "a/offen.txt"}) put(file);
    Json state = {
        {"items", Json::array({{{"type", "folder"}, {"name", "S"}, {"path", share_}, {"kiActive", true}}})},
        {"permissions", {{share_, "green"}, {at("a/rot.txt"), "red"}, {at("a/x.txt"), "teal"},
                         {at("a/x_Backup.txt"), "teal"}}},
        {"excluded", Json::array({at("a/weg.txt")})},
        {"backups", {{at("a/x.txt"), at("a/x_Backup.txt")}}},
    };
    write_state(state);
    return stored();
  }

  Json stored() const { return Json::parse(read_text(state_path())); }

  // The judge's view of the folder `folder` (relative): what an AI meets there.
  void expect_protected(const std::string& folder) const {
    core::invalidate_state_cache();
    auto snapshot = core::cached_state_snapshot();
    ASSERT_TRUE(snapshot.ok()) << snapshot.error();
    EXPECT_EQ(core::resolve_permission(at(folder + "/rot.txt"), *snapshot).text(), "red") << folder;
    EXPECT_TRUE(core::is_excluded_path(at(folder + "/weg.txt"), *snapshot)) << folder;
    EXPECT_EQ(core::resolve_permission(at(folder + "/x.txt"), *snapshot).text(), "teal") << folder;
    EXPECT_TRUE(core::is_backup_file(at(folder + "/x_Backup.txt"), *snapshot)) << folder;
    EXPECT_EQ(core::resolve_permission(at(folder + "/offen.txt"), *snapshot).text(), "green") << folder;
  }

  // Every level and backup record (original or copy) that names a/ or lies below it.
  std::vector<std::string> keys_of_old_place() const {
    const Json state = stored();
    std::vector<std::string> found;
    const auto old_place = [&](const std::string& text) { return text == at("a") || text.starts_with(at("a/")); };
    for (const char* member : {"permissions", "backups"}) {
      const Json records = state.value(member, Json::object());
      for (const auto& [key, value] : records.items()) {
        if (old_place(key)) found.push_back(key);
        if (value.is_string() && old_place(value.get<std::string>())) found.push_back(value.get<std::string>());
      }
    }
    return found;
  }

  std::string share_;
};

TEST_F(DiskCommandsTest, WhenTheNewPlaceCannotBeProtectedNothingIsRenamed) {
  for (const bool lock_held : {true, false}) {
    SCOPED_TRACE(lock_held ? "lock held by another process" : "the state write fails");
    protected_folder();
    const std::string before = read_text(state_path());
    std::optional<Result<std::string>> renamed;
    std::string why;
    if (lock_held) {
      testing::StateLockHeldElsewhere held(app_dir());
      renamed = rename_on_disk(at("a"), "b");
      why = testing::kStateLockHeldText;
    } else {
      testing::StateWritesFail failing(state_path());
      renamed = rename_on_disk(at("a"), "b");
      why = "simulated I/O failure";
    }
    ASSERT_FALSE(renamed->ok());
    EXPECT_EQ(renamed->error(), "Konnte State nicht speichern: " + why);
    EXPECT_TRUE(fs::exists(at("a/rot.txt")));
    EXPECT_FALSE(fs::exists(at("b")));
    EXPECT_EQ(read_text(state_path()), before);
    expect_protected("a");
  }
}

TEST_F(DiskCommandsTest, ARenameCarriesEveryProtectionAndLetsTheOldEntriesGo) {
  protected_folder();
  auto renamed = rename_on_disk(at("a"), "b");
  ASSERT_TRUE(renamed.ok()) << renamed.error();
  EXPECT_EQ(*renamed, at("b"));
  expect_protected("b");
  EXPECT_THAT(keys_of_old_place(), ::testing::IsEmpty());
  const Json state = stored();
  EXPECT_EQ(state["permissions"].value(at("b/rot.txt"), ""), "red");
  EXPECT_EQ(state["backups"].value(at("b/x.txt"), ""), at("b/x_Backup.txt"));
  // The old exclusion goes with the item, as the AI's moves take it: it would name a place
  // that no longer holds anything.
  EXPECT_EQ(state["excluded"], Json::array({at("b/weg.txt")}));
  // The renamed folder inherits green as before: it gets no entry of its own.
  EXPECT_FALSE(state["permissions"].contains(at("b")));
}

// A level stored at the new name before anything stood there: a stricter one stays, and a
// laxer one does not raise the item that takes the name.
TEST_F(DiskCommandsTest, ALevelStoredAtTheNewNameNeverRaisesTheRenamedItem) {
  struct Case {
    const char* name;
    const char* folder_level;  // of the share
    const char* stored_at_new_name;
    const char* after;  // the renamed item's level
  };
  const Case cases[] = {
      {"a laxer level at the new name", "teal", "green", "teal"},
      {"a stricter level at the new name", "green", "red", "red"},
      {"the same level", "teal", "teal", "teal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(at("alt.txt"));
    fs::remove_all(at("neu.txt"));
    put("alt.txt");
    write_state({{"items", Json::array({{{"type", "folder"}, {"name", "S"}, {"path", share_}, {"kiActive", true}}})},
                 {"permissions", {{share_, c.folder_level}, {at("neu.txt"), c.stored_at_new_name}}}});
    auto renamed = rename_on_disk(at("alt.txt"), "neu.txt");
    ASSERT_TRUE(renamed.ok()) << renamed.error();
    core::invalidate_state_cache();
    auto snapshot = core::cached_state_snapshot();
    ASSERT_TRUE(snapshot.ok());
    EXPECT_EQ(core::resolve_permission(at("neu.txt"), *snapshot).text(), c.after);
  }
}

int refuse_rename(std::string_view op, const std::string&) { return op == "rename" ? EACCES : 0; }

// What the rename wrote first is taken back when nothing was renamed; where taking it back
// fails too, it stays (it protects a place nothing moved to).
TEST_F(DiskCommandsTest, ARenameThatFailsTakesBackWhatItRecordedFirst) {
  const Json before = protected_folder();
  platform::set_disk_fault_for_testing(refuse_rename);
  auto refused = rename_on_disk(at("a"), "b");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Umbenennen fehlgeschlagen: Permission denied (os error 13)\nPfad: " + at("a"));
  EXPECT_EQ(stored(), before);
  EXPECT_FALSE(fs::exists(at("b")));
  expect_protected("a");

  // The first write goes through, the one that would take it back fails.
  protected_folder();
  int writes = 0;
  const std::string path = state_path();
  platform::set_io_fault_for_testing([&writes, path](std::string_view op, const std::string& file) {
    return op == "scratch_rename" && file == path && ++writes > 1;
  });
  refused = rename_on_disk(at("a"), "b");
  platform::set_io_fault_for_testing(nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error(), ::testing::StartsWith("Umbenennen fehlgeschlagen: Permission denied"));
  const Json kept = stored();
  EXPECT_EQ(kept["permissions"].value(at("a/rot.txt"), ""), "red");
  EXPECT_EQ(kept["permissions"].value(at("b/rot.txt"), ""), "red");
  expect_protected("a");
}

// A rename with no state file at all (nothing shared yet) creates none.
TEST_F(DiskCommandsTest, ARenameWithoutAStateFileWritesNone) {
  put("ohne.txt");
  auto renamed = rename_on_disk(at("ohne.txt"), "mit.txt");
  ASSERT_TRUE(renamed.ok()) << renamed.error();
  EXPECT_TRUE(fs::exists(at("mit.txt")));
  EXPECT_FALSE(fs::exists(state_path()));
}

}  // namespace
}  // namespace tarvo::desktop
