// The user's download folder from the environment and user-dirs.dirs, the folder
// variables a process started with HOME alone would miss, and this process's own
// arguments.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

// Runs the tests on the process's real environment variables and puts HOME and XDG_DOWNLOAD_DIR
// back afterwards, so that no value set or cleared here reaches the next test. Each table case
// sets its combination of variables, calls the function and compares the result.
class EnvironmentTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    // The value is copied because a later setenv may invalidate the pointer from getenv. nullopt
    // records "not set", which TearDown restores with unsetenv instead of an empty value.
    saved_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    saved_download_ = std::getenv("XDG_DOWNLOAD_DIR") ? std::optional<std::string>(std::getenv("XDG_DOWNLOAD_DIR")) : std::nullopt;
  }
  void TearDown() override {
    if (saved_home_) setenv("HOME", saved_home_->c_str(), 1); else unsetenv("HOME");
    if (saved_download_) setenv("XDG_DOWNLOAD_DIR", saved_download_->c_str(), 1); else unsetenv("XDG_DOWNLOAD_DIR");
    AppDataTest::TearDown();
  }
  std::optional<std::string> saved_home_, saved_download_;
};

TEST_F(EnvironmentTest, TheDownloadFolderFromTheEnvironmentThenUserDirsThenHome) {
  // XDG_CONFIG_HOME must be set at this point, since a string cannot be built from a null pointer.
  std::string user_dirs = std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
  fs::create_directories(fs::path(user_dirs).parent_path());
  struct Case {
    const char* name;
    std::optional<std::string> variable, file;
    std::optional<std::string> expected;
  };
  // The first case fills both sources to show their rank: "/data/dl" wins, although the file alone
  // would give "/home/ada/Unten". Relative paths in either source fall through to Downloads under
  // HOME.
  const Case cases[] = {
      {"the variable", "/data/dl", "XDG_DOWNLOAD_DIR=\"$HOME/Unten\"\n", "/data/dl"},
      {"a relative variable is ignored", "dl", std::nullopt, "/home/ada/Downloads"},
      {"user-dirs.dirs under home", std::nullopt, "# c\nXDG_DESKTOP_DIR=\"$HOME/D\"\nXDG_DOWNLOAD_DIR=\"$HOME/Herunter geladen\"\n",
       "/home/ada/Herunter geladen"},
      {"user-dirs.dirs absolute", std::nullopt, "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "/srv/dl"},
      {"user-dirs.dirs relative is ignored", std::nullopt, "XDG_DOWNLOAD_DIR=\"dl\"\n", "/home/ada/Downloads"},
      {"no file", std::nullopt, std::nullopt, "/home/ada/Downloads"},
  };
  setenv("HOME", "/home/ada", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.variable) setenv("XDG_DOWNLOAD_DIR", c.variable->c_str(), 1); else unsetenv("XDG_DOWNLOAD_DIR");
    // Clears the file of the case before, so that a case without one does not read old content.
    // Removing a missing file is no error here.
    fs::remove(user_dirs);
    if (c.file) std::ofstream(user_dirs) << *c.file;
    EXPECT_EQ(user_download_dir(), c.expected);
  }
  // With no variable, no file and no HOME there is nothing to build a path on, so the result is
  // empty rather than a relative "Downloads".
  unsetenv("HOME");
  fs::remove(user_dirs);
  unsetenv("XDG_DOWNLOAD_DIR");
  EXPECT_EQ(user_download_dir(), std::nullopt);
}

// What an AI client's server needs in its entry to find this app's folders: only the
// variables whose folder differs from the one HOME alone gives.
TEST_F(EnvironmentTest, FolderVariablesBeyondHomeNameOnlyWhatDiffers) {
  using Vars = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::optional<std::string> appdata, data, config;
    // Compared as a list, so order counts: XDG_CONFIG_HOME comes before XDG_DATA_HOME, although
    // the struct names data first.
    Vars expected;
  };
  const Case cases[] = {
      {"nothing set: the defaults", std::nullopt, std::nullopt, std::nullopt, {}},
      {"the defaults spelled out, one with a trailing slash", "/home/ada/.local/share/", std::nullopt, "/home/ada/.config",
       {}},
      {"APPDATA elsewhere", "/srv/t", std::nullopt, std::nullopt, {{"APPDATA", "/srv/t"}}},
      // APPDATA wins over XDG_DATA_HOME, so only APPDATA is named.
      {"APPDATA beside XDG_DATA_HOME", "/srv/t", "/srv/x", std::nullopt, {{"APPDATA", "/srv/t"}}},
      {"an empty APPDATA leaves XDG_DATA_HOME", "", "/srv/x", std::nullopt, {{"XDG_DATA_HOME", "/srv/x"}}},
      {"a relative XDG_DATA_HOME counts as unset", std::nullopt, "data", std::nullopt, {}},
      {"XDG_DATA_HOME and XDG_CONFIG_HOME, by name", std::nullopt, "/srv/x", "/srv/c",
       {{"XDG_CONFIG_HOME", "/srv/c"}, {"XDG_DATA_HOME", "/srv/x"}}},
      {"a relative XDG_CONFIG_HOME counts as unset", std::nullopt, std::nullopt, "conf", {}},
  };
  setenv("HOME", "/home/ada", 1);
  // nullopt unsets the variable, while an empty string sets it to nothing. The case with an empty
  // APPDATA depends on that difference.
  auto set = [](const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
  };
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  // Copied before the loop changes the variable, as the pointer may not outlive that. The loop
  // uses only EXPECT checks, so a failed case still reaches the restoring line below it.
  const std::optional<std::string> data_before = saved_data ? std::optional<std::string>(saved_data) : std::nullopt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set("APPDATA", c.appdata);
    set("XDG_DATA_HOME", c.data);
    set("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(folder_variables_beyond_home(), c.expected);
  }
  set("XDG_DATA_HOME", data_before);  // APPDATA and XDG_CONFIG_HOME go back with the fixture
}

TEST_F(EnvironmentTest, OwnArgumentsStartWithTheProgram) {
  auto arguments = own_arguments();
  ASSERT_OK(arguments);
  // Has to stop the test when the list is empty, because the next line reads element 0.
  ASSERT_FALSE(arguments->empty());
  // Only the ending is compared, so the program may be started by any path, but renaming the test
  // binary means changing this text.
  EXPECT_TRUE((*arguments)[0].ends_with("platform_test"));
}

}  // namespace
}  // namespace tarvo::platform
