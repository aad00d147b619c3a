// The app-data folder, the state file's legacy rename and the heartbeat file.
#include "core/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

class AppPathsTest : public testing::AppDataTest {};

TEST_F(AppPathsTest, FolderFallsBackFromAppdataToXdgToHome) {
  EXPECT_EQ(*app_data_dir(), root() + "/studio.velmar.zub");
  unsetenv("APPDATA");
  setenv("XDG_DATA_HOME", "/srv/xdg", 1);
  EXPECT_EQ(*app_data_dir(), "/srv/xdg/studio.velmar.zub");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(*app_data_dir(), "/home/u/.local/share/studio.velmar.zub");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  auto none = app_data_dir();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "APPDATA nicht gefunden");
  EXPECT_EQ(state_file_path().error(), "APPDATA nicht gefunden");
}

TEST_F(AppPathsTest, LegacyStateFileIsRenamedOnce) {
  write_app_file("zub-state.json", "{\"old\":1}");
  EXPECT_EQ(*state_file_path(), state_path());
  EXPECT_EQ(read_text(state_path()), "{\"old\":1}");
  EXPECT_FALSE(platform::path_exists(app_dir() + "/zub-state.json"));

  // With both present, both stay as they are.
  write_app_file("zub-state.json", "{\"older\":1}");
  EXPECT_EQ(*state_file_path(), state_path());
  EXPECT_EQ(read_text(state_path()), "{\"old\":1}");
  EXPECT_EQ(read_text(app_dir() + "/zub-state.json"), "{\"older\":1}");
}

TEST_F(AppPathsTest, GuiLockHoldsUnixSecondsWithoutLineEnd) {
  const int64_t before = platform::unix_seconds();
  write_gui_lock();
  std::string text = read_text(app_dir() + "/tarvo-gui.lock");
  // A second may turn over while the lock is written.
  EXPECT_TRUE(text == std::to_string(before) || text == std::to_string(platform::unix_seconds())) << text;
  // A missing folder is not created, and the failure is silent.
  setenv("APPDATA", (root() + "/missing").c_str(), 1);
  write_gui_lock();
  EXPECT_FALSE(platform::path_exists(root() + "/missing"));
}

int mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A folder made by an earlier version under umask 022: the start of a mode puts it right
// and says so in one line; the next start finds nothing to do and says nothing.
TEST_F(AppPathsTest, StartRestrictsAnOlderFolderAndSaysSoOnce) {
  const mode_t saved = ::umask(022);
  ::chmod(app_dir().c_str(), 0755);
  for (const char* name : {"tarvo-state.json", "tarvo-activity-log.jsonl", "knowledge.db", "ki-handshake.json"}) {
    write_app_file(name, "{}");
    ::chmod((app_dir() + "/" + name).c_str(), 0644);
  }
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();
  const std::string first = ::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();
  const std::string second = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(first, "[TARVO] Zugriffsrechte im App-Datenordner auf den Besitzer beschraenkt (5 Eintraege): " +
                       app_dir() + "\n");
  EXPECT_EQ(second, "");
  EXPECT_EQ(mode_of(app_dir()), 0700);
  EXPECT_EQ(mode_of(state_path()), 0600);
  // What is made afterwards is the owner's from the start.
  ASSERT_OK(platform::write_file(app_dir() + "/pending-deletes.json", "[]"));
  EXPECT_EQ(mode_of(app_dir() + "/pending-deletes.json"), 0600);
  ::umask(saved);
}

// A first start: the folder the desktop app's commands make is the owner's alone.
TEST_F(AppPathsTest, TheFolderIsMadeForItsOwnerAlone) {
  const mode_t saved = ::umask(022);
  std::filesystem::remove_all(app_dir());
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();  // nothing there yet: nothing to say
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_OK(state_file_path_for_app());
  EXPECT_EQ(mode_of(app_dir()), 0700);
  ::umask(saved);
}

}  // namespace
}  // namespace tarvo::core
