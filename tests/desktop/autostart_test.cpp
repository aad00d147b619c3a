// Autostart on a temporary XDG configuration folder: the status of hand-written entries
// as a table, switching on and off, the answer's member order, the Exec quoting read back
// by our own reader and by GLib's (through `gio launch`, which runs the entry), and the
// failures.
#include "desktop/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/desktop/desktop_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

namespace tarvo::desktop {
namespace {

namespace fs = std::filesystem;
using testing::DesktopStateTest;

class AutostartTest : public DesktopStateTest {
 protected:
  void SetUp() override {
    DesktopStateTest::SetUp();
    // The running executable's path has every link resolved; so has this one.
    dir_ = fs::canonical(make_temp_dir("autostart")).string();
    exe_ = dir_ + "/tarvo";
    write(exe_, "#!/bin/sh\n", 0755);
  }

  static void write(const std::string& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
  }
  static void write(const std::string& path, const std::string& text, int mode) { write(path, text, fs::perms(mode)); }

  std::string entry_path() const { return autostart_entry_path().value(); }
  void write_entry(const std::string& text) const { write(entry_path(), text); }

  std::string dir_, exe_;
};

TEST_F(AutostartTest, TheEntryLivesInTheXdgAutostartFolderUnderTheAppId) {
  std::string config = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(entry_path(), config + "/autostart/studio.velmar.zub.desktop");
}

TEST_F(AutostartTest, StatusOfHandWrittenEntries) {
  std::string other = dir_ + "/other";
  write(other, "x", 0755);
  std::string link = dir_ + "/link-to-tarvo";
  fs::create_symlink(exe_, link);
  struct Case {
    const char* name;
    std::optional<std::string> entry;  // nothing: no entry file
    bool enabled, stale;
  };
  const std::string head = "[Desktop Entry]\nType=Application\nName=Tarvo\n";
  const Case cases[] = {
      {"no entry", std::nullopt, false, false},
      {"our own entry", autostart_entry_text(exe_), true, false},
      {"quoted with blanks around", head + "Exec=  \"" + exe_ + "\" --hintergrund  \n", true, false},
      {"through a link to this executable", head + "Exec=" + link + " --hintergrund\n", true, false},
      {"a missing program", head + "Exec=" + dir_ + "/gone --hintergrund\n", true, true},
      {"another existing program", head + "Exec=" + other + " --hintergrund\n", true, true},
      {"unquoted path cut at the blank", head + "Exec=" + dir_ + "/with blank --hintergrund\n", true, true},
      {"unclosed quote", head + "Exec=\"" + exe_ + " --hintergrund\n", true, true},
      {"only two quotes", head + "Exec=\"\"\n", true, false},
      {"blank Exec", head + "Exec=   \n", false, false},
      {"no Exec", head, false, false},
      {"hidden", autostart_entry_text(exe_) + "Hidden=true\n", false, false},
      {"Exec of another group", "[Desktop Action x]\nExec=" + exe_ + "\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(entry_path());
    if (c.entry) write_entry(*c.entry);
    AutostartStatus status = read_autostart_status_for(exe_);
    EXPECT_EQ(status.enabled, c.enabled);
    EXPECT_EQ(status.stale, c.stale);
    EXPECT_TRUE(status.supported);
    EXPECT_EQ(status.reason, "");
    EXPECT_EQ(status.exe, exe_);
  }
}

TEST_F(AutostartTest, AnswerMembersStandInByteOrderOfTheirKeys) {
  AutostartStatus status{true, true, "", false, "/opt/t\"arvo"};
  EXPECT_EQ(core::to_compact_json(to_json(status)),
            R"({"enabled":true,"exe":"/opt/t\"arvo","reason":"","stale":false,"supported":true})");
}

TEST_F(AutostartTest, SwitchingOnWritesTheEntryOffRemovesItAndEachAnswersAFreshRead) {
  ::testing::internal::CaptureStderr();
  auto on = set_autostart_for(true, exe_);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_OK(on);
  EXPECT_TRUE(on->enabled);
  EXPECT_FALSE(on->stale);
  EXPECT_EQ(log, "[TARVO AUTOSTART] eingeschaltet: " + exe_ + "\n");
  EXPECT_EQ(testing::file_text(entry_path()), autostart_entry_text(exe_));
  EXPECT_NE(autostart_entry_text(exe_).find("\nExec=" + exe_ + " --hintergrund\n"), std::string::npos);

  // A stale entry (another copy that is gone) is overwritten with this executable.
  write_entry("[Desktop Entry]\nExec=/nowhere/tarvo --hintergrund\n");
  EXPECT_TRUE(read_autostart_status_for(exe_).stale);
  auto renewed = set_autostart_for(true, exe_);
  ASSERT_OK(renewed);
  EXPECT_TRUE(renewed->enabled && !renewed->stale);

  ::testing::internal::CaptureStderr();
  auto off = set_autostart_for(false, exe_);
  log = ::testing::internal::GetCapturedStderr();
  ASSERT_OK(off);
  EXPECT_FALSE(off->enabled);
  EXPECT_FALSE(fs::exists(entry_path()));
  EXPECT_EQ(log, "[TARVO AUTOSTART] ausgeschaltet\n");

  // Removing what is not there, even without the autostart folder, is a success.
  fs::remove_all(fs::path(entry_path()).parent_path());
  auto again = set_autostart_for(false, Error("no exe"));
  ASSERT_OK(again);
  EXPECT_FALSE(again->enabled);
  EXPECT_EQ(again->exe, "");
}

TEST_F(AutostartTest, FailuresNameTheStepAndLogNothing) {
  EXPECT_EQ(set_autostart_for(true, Error("kaputt")).error(), "Programmpfad nicht gefunden: kaputt");
  // The autostart folder's place is taken by a file.
  fs::path folder = fs::path(entry_path()).parent_path();
  fs::remove_all(folder);
  write(folder.string(), "x");
  ::testing::internal::CaptureStderr();
  auto on = set_autostart_for(true, exe_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(on.ok());
  EXPECT_TRUE(on.error().starts_with("Autostart-Ordner nicht erreichbar: ")) << on.error();
  // The entry's place is a folder that cannot be removed as a file.
  fs::remove(folder);
  fs::create_directories(entry_path() + "/inside");
  auto on2 = set_autostart_for(true, exe_);
  ASSERT_FALSE(on2.ok());
  EXPECT_TRUE(on2.error().starts_with("Autostart konnte nicht eingetragen werden: ")) << on2.error();
  auto off = set_autostart_for(false, exe_);
  ASSERT_FALSE(off.ok());
  EXPECT_TRUE(off.error().starts_with("Autostart konnte nicht entfernt werden: ")) << off.error();
}

TEST_F(AutostartTest, ExecArgumentsRoundTripThroughOurReader) {
  const std::string paths[] = {
      "/usr/bin/tarvo", "/home/a b/tarvo", "/x/\"quoted\"/t", "/x/it's/t", "/x/back\\slash/t", "/x/100%/t",
      "/x/%%f/t", "/x/$HOME/t", "/x/`tick`/t", "/x/tab\there/t", "/x/semi;amp&pipe|/t", "",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto back = exec_arguments(exec_argument(path) + " --hintergrund");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, (std::vector<std::string>{path, "--hintergrund"}));
  }
  EXPECT_EQ(exec_argument("/usr/bin/tarvo"), "/usr/bin/tarvo");
  EXPECT_EQ(exec_argument("/a b/\"q\"/\\/$/%"), R"("/a b/\\"q\\"/\\\\/\\$/%%")");
  EXPECT_FALSE(exec_arguments("\"/unclosed --hintergrund").has_value());
}

// GLib's own parser runs the entry: a program at a path with blanks, quotes, a backslash,
// "$" and "`" receives "--hintergrund" as its only argument. (GLib looks for the program
// before it folds "%%", so a path holding "%" is checked by our reader above only.)
TEST_F(AutostartTest, GlibLaunchesTheEntryWithThePathAsOneArgument) {
  if (!fs::exists("/usr/bin/gio")) GTEST_SKIP() << "gio is not installed";
  std::string odd = dir_ + "/a b \"q\" it's \\ $x `y`/pro gram";
  std::string marker = dir_ + "/marker";
  write(odd, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$MARKER\"\n", 0755);
  ASSERT_OK(set_autostart_for(true, odd));
  EXPECT_FALSE(read_autostart_status_for(odd).stale);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("MARKER", marker.c_str(), 1);
    std::string entry = entry_path();
    execl("/usr/bin/gio", "gio", "launch", entry.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  (void)testing::comes_within(5, [&] { return testing::file_text(marker).find("--hintergrund\n") != std::string::npos; });
  EXPECT_EQ(testing::file_text(marker), odd + "\n--hintergrund\n");
}

}  // namespace
}  // namespace tarvo::desktop
