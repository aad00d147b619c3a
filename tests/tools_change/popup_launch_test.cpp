// Starting the delete popup: the heartbeat's alive rule, the shared debug log and its
// rotation, and the start itself, seen from a stand-in program that reports its
// arguments, its session and the descriptors it inherited.
#include "tools_change/popup_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "core/state_snapshot.h"
#include "platform/clock.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

namespace tarvo::tools_change {
namespace {

namespace fs = std::filesystem;

// The age limit is strict: 29 s passes and 30 s fails. A stamp one hour ahead gives an age of
// -3600 s, which is still below the limit. White space around the number is accepted, but
// "1750000000x" is rejected as a whole rather than read up to the x, and a text without a usable
// number counts the same as no lock.
TEST(PopupAliveRule, AHeartbeatYoungerThanThirtySecondsIsAlive) {
  constexpr int64_t kNow = 1'750'000'000;
  struct Case {
    const char* name;
    std::optional<std::string> lock;
    bool alive;
  };
  const Case cases[] = {
      {"29 s old", std::to_string(kNow - 29), true},
      {"30 s old", std::to_string(kNow - 30), false},
      {"written this second", std::to_string(kNow), true},
      {"a time in the future counts as new", std::to_string(kNow + 3600), true},
      {"white space around it", " " + std::to_string(kNow - 5) + "\n", true},
      {"not a number", "abc", false},
      {"a number with more after it", std::to_string(kNow) + "x", false},
      {"negative", "-5", false},
      {"empty", "", false},
      {"missing", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(popup_counts_as_alive(c.lock, kNow), c.alive);
  }
  // Before 1970 the clock reads 0: any heartbeat counts as alive.
  EXPECT_TRUE(popup_counts_as_alive(std::string("12345"), 0));
}

// Tests call stand_in() before the launch and report() after it, since both work in the folder
// that stand_in() creates.
class PopupLaunchTest : public testing::AppDataTest {
 protected:
  // The program override is held outside the fixture, so it has to be cleared here, or a later
  // test would start this test's script from a folder that is no longer its own.
  void TearDown() override {
    set_popup_program_for_testing(std::nullopt);
    testing::AppDataTest::TearDown();
  }
  std::string app_file(const std::string& name) const { return app_dir() + "/" + name; }

  // A stand-in for the popup that writes report.txt beside itself: its arguments, its
  // descriptors (number and target), its session and parent.
  std::string stand_in() {
    folder_ = make_temp_dir("popup");
    const std::string program = folder_ + "/stand-in";
    // The descriptors are gathered before the braces open report.tmp, so the report does not list
    // its own output file. Inside $( ), $$ still names the script's shell, so /proc/$$/fd shows
    // what that shell inherited. Fields 4 and 6 of the stat line are the parent and the session.
    // The final mv makes report.txt appear complete in one step, so a reader never sees half of
    // it. The unnamed stream closes at the end of this statement, so the script is on disk before
    // anything runs it.
    std::ofstream(program) << "#!/bin/sh\n"
                              "fds=$(for f in /proc/$$/fd/*; do echo \"fd ${f##*/} $(readlink \"$f\")\"; done)\n"
                              "{ for a in \"$@\"; do echo \"arg $a\"; done\n"
                              "  echo \"$fds\"\n"
                              "  echo \"pid $$\"\n"
                              "  echo \"sid $(cut -d' ' -f6 /proc/$$/stat)\"\n"
                              "  echo \"ppid $(cut -d' ' -f4 /proc/$$/stat)\"\n"
                              "} > \"$(dirname \"$0\")/report.tmp\"\n"
                              "mv \"$(dirname \"$0\")/report.tmp\" \"$(dirname \"$0\")/report.txt\"\n";
    // Starting the script directly needs its execute bit, which a newly written file does not
    // have.
    fs::permissions(program, fs::perms::owner_all);
    set_popup_program_for_testing(program);
    return program;
  }
  // The stand-in's report, once it has written it ("" when it never does).
  std::string report() const {
    // The result of the wait is dropped on purpose: if the time runs out, the caller's search for
    // its expected lines fails and shows that.
    const std::string path = folder_ + "/report.txt";
    (void)testing::comes_within(10, [&] { return fs::exists(path); });
    return read_text(path);
  }

  std::string folder_;
};

TEST_F(PopupLaunchTest, StartsTheStandInDetachedWithNothingOfTheStarterOpen) {
  // The popup's language comes from this stored profile: "Français" has to arrive as --lang=fr.
  // The reset makes the launch read the state just written.
  write_state({{"profile", {{"sprache", "Français"}}}});
  core::reset_state_for_testing();
  stand_in();
  // A pipe as the AI client's would be: inheritable, on no standard stream.
  int client_pipe[2];
  ASSERT_EQ(::pipe(client_pipe), 0);
  struct stat pipe_stat {};
  // Both ends of a pipe share one inode, and /proc shows either end as pipe:[inode], so this one
  // number is enough to recognise the pipe in the report.
  ASSERT_EQ(::fstat(client_pipe[1], &pipe_stat), 0);

  ::testing::internal::CaptureStderr();
  auto launched = launch_popup_process();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_OK(launched);
  // The intermediate process is reaped and the popup is not ours: nothing to wait for.
  errno = 0;
  // With WNOHANG, waitpid returns 0 for a child that still runs and a pid for one that waits to be
  // reaped. Only -1 with ECHILD rules out both, and errno is cleared first so that the value
  // belongs to this call.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const std::string text = report();
  ::close(client_pipe[0]);
  ::close(client_pipe[1]);
  // The "fd " at the end pins the argument list: a third argument would stand between the language
  // and the first descriptor line.
  EXPECT_NE(text.find("arg --delete-popup\narg --lang=fr\nfd "), std::string::npos) << text;
  for (int fd = 0; fd < 3; ++fd) {
    EXPECT_NE(text.find("fd " + std::to_string(fd) + " /dev/null\n"), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("pipe:[" + std::to_string(pipe_stat.st_ino) + "]"), std::string::npos) << text;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("pid (\\d+)\nsid (\\d+)\nppid (\\d+)")));
  // A process whose id equals its session id leads that session, so it is cut off from the
  // starter's terminal and session.
  EXPECT_EQ(m[1], m[2]) << "a session of its own";
  EXPECT_NE(m[3].str(), std::to_string(::getpid()));

  EXPECT_NE(err.find("[TARVO] Starting popup process: "), std::string::npos) << err;
  const std::string log = read_text(app_file("popup-debug.log"));
  EXPECT_NE(log.find(" --delete-popup --lang=fr\n"), std::string::npos) << log;
  // The id is the one the script saw for itself, so the log must name the popup and not the
  // intermediate process that started it.
  EXPECT_NE(log.find("launch_popup_process: spawned ok, child pid=" + m[1].str() + "\n"), std::string::npos) << log;
  // The starter's own heartbeat keeps a second request a moment later from starting another.
  EXPECT_TRUE(popup_counts_as_alive(read_text(app_file("tarvo-popup.lock")), platform::unix_seconds()));
}

TEST_F(PopupLaunchTest, AFreshHeartbeatStartsNothingAndAStaleOneIsIgnored) {
  stand_in();
  write_app_file("tarvo-popup.lock", std::to_string(platform::unix_seconds() - 5));
  ::testing::internal::CaptureStderr();
  ASSERT_OK(launch_popup_process());
  // The whole of stderr is compared, so a "Starting popup process" line beside the skip message
  // would fail the test.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[TARVO] Popup process already running\n");
  EXPECT_NE(read_text(app_file("popup-debug.log"))
                .find("launch_popup_process: skipped, popup already running (lock-heartbeat frisch)\n"),
            std::string::npos);

  // At 31 s the heartbeat is past the limit and the same call now starts the program. No profile
  // is stored here, so the language falls back to de.
  write_app_file("tarvo-popup.lock", std::to_string(platform::unix_seconds() - 31));
  ASSERT_OK(launch_popup_process());
  EXPECT_NE(report().find("arg --lang=de\n"), std::string::npos);
}

TEST_F(PopupLaunchTest, AProgramThatCannotRunIsReported) {
  set_popup_program_for_testing(root() + "/gibt-es-nicht");
  auto launched = launch_popup_process();
  ASSERT_FALSE(launched.ok());
  // The system's reason for the failed start has to reach the caller, although the program would
  // have run in another process.
  EXPECT_EQ(launched.error(), "Popup starten: No such file or directory");
  EXPECT_NE(read_text(app_file("popup-debug.log")).find("launch_popup_process: FEHLER beim spawn: No such file or directory\n"),
            std::string::npos);
  // read_text answers "<missing>" for an absent file. A heartbeat left by a failed start would
  // make further attempts in the next 30 seconds be skipped as already running.
  EXPECT_EQ(read_text(app_file("tarvo-popup.lock")), "<missing>");
}

TEST_F(PopupLaunchTest, TheLockIsWrittenAndRemoved) {
  const int64_t before = platform::unix_seconds();
  write_popup_lock();
  const std::string text = read_text(app_file("tarvo-popup.lock"));
  const int64_t written = std::stoll(text);
  // stoll skips leading white space and stops at the first character that is no digit, so only
  // this comparison catches anything extra in the file.
  EXPECT_EQ(text, std::to_string(written));  // digits only, no line end
  EXPECT_GE(written, before);
  EXPECT_LE(written, platform::unix_seconds());
  remove_popup_lock();
  EXPECT_FALSE(fs::exists(app_file("tarvo-popup.lock")));
  remove_popup_lock();  // nothing there: no failure
}

TEST_F(PopupLaunchTest, TheDebugLogMovesAsideOnlyPastItsLimit) {
  const std::string log = app_file("popup-debug.log");
  // regex_match has to cover the whole text, so old content left in front of the new line or a
  // second entry after it would fail.
  const std::regex line("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] pid=" + std::to_string(::getpid()) +
                        " zweite Zeile\n");
  struct Case {
    const char* name;
    size_t size;
    bool moved;
  };
  // The size is judged before the new line is added: a file exactly at the limit stays, grows past
  // it by this message, and would move only at the next call.
  const Case cases[] = {{"exactly at the limit", kPopupDebugLogLimit, false}, {"one byte more", kPopupDebugLogLimit + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string old(c.size - 1, 'a');
    write_app_file("popup-debug.log", old + "\n");
    // The marker shows what happens to an earlier .old file: it survives when nothing moves and is
    // replaced when the log does, so one older log is kept.
    write_app_file("popup-debug.log.old", "aelter");
    popup_debug_log("zweite Zeile");
    const std::string now = read_text(log);
    if (c.moved) {
      EXPECT_EQ(read_text(log + ".old"), old + "\n");
      EXPECT_TRUE(std::regex_match(now, line)) << now;
    } else {
      EXPECT_EQ(read_text(log + ".old"), "aelter");
      EXPECT_EQ(now.substr(0, c.size), old + "\n");
      EXPECT_TRUE(std::regex_match(now.substr(c.size), line)) << now.substr(c.size);
    }
  }
}

TEST_F(PopupLaunchTest, AMessageStaysOneLineOfTheDebugLog) {
  // Written raw, the second line break would begin a line that looks like a genuine entry of
  // process 1. Each break must come out as a backslash and an n, which leaves the entry's own line
  // end as the only one.
  popup_debug_log("spawning /opt/t\narvo --lang=de\n[2026-01-01 00:00:00.000] pid=1 erfunden");
  const std::string now = read_text(app_file("popup-debug.log"));
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 1) << now;
  EXPECT_TRUE(now.ends_with(" spawning /opt/t\\narvo --lang=de\\n[2026-01-01 00:00:00.000] pid=1 erfunden\n")) << now;
}

}  // namespace
}  // namespace tarvo::tools_change
