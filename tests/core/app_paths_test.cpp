// The app-data folder, the state file's legacy rename and the heartbeat file.
#include "core/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"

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

}  // namespace
}  // namespace tarvo::core
