// Quitting while the window owes a save: when the tray's "quit" asks the window first, how
// the window's answers end it, and how a change lost by quitting is recorded (standard
// error, and the activity log the window shows, its chain intact). The commands are called
// as the shell's handler calls them.
#include "desktop/unsaved_at_quit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/activity_log.h"
#include "desktop/page_commands.h"
#include "platform/files.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/command_rows.h"
#include "tests/support/result_matchers.h"

namespace tarvo::desktop {
namespace {

using namespace core;

using testing::json;

constexpr const char* kLockedReason =
    "Konnte State nicht speichern: Konnte tarvo-state.json nicht sperren: anderer Prozess";
constexpr const char* kLostLine =
    "[TARVO SAVE] Beim Beenden nicht gespeichert: KI-Zugriff, Ordner im Tarvo. KI-Apps sehen den vorigen Stand. "
    "Grund: Konnte State nicht speichern: Konnte tarvo-state.json nicht sperren: anderer Prozess\n";

class UnsavedAtQuitTest : public testing::DesktopStateTest {
 protected:
  void SetUp() override {
    DesktopStateTest::SetUp();
    DesktopShellHooks hooks;
    hooks.quit = [this] { ++quits_; };
    install_desktop_shell_hooks(hooks);
    call("answer_quit", {{"quit", false}, {"unsaved", false}});
    report(false);
  }

  void call(std::string_view name, const Json& args) {
    ASSERT_OK(testing::run_command(page_commands(), name, args, context_)) << name;
  }
  void report(bool owed) {
    call("report_unsaved", {{"owed", owed}, {"parts", owed ? json(R"(["levels", "shares"])") : Json::array()},
                            {"reason", owed ? kLockedReason : ""}});
  }
  // What the activity log holds, one entry a line.
  std::string log_text() const {
    auto text = platform::read_file(app_dir() + "/" + kActivityLogFile);
    return text ? *text : "";
  }

  CommandEnv context_;
  int quits_ = 0;
};

// The window is asked once; its answers decide; a second "quit" it left unanswered (its
// page may be gone) quits and records the change as lost.
TEST_F(UnsavedAtQuitTest, TheTraysQuitAsksTheWindowOnlyWhileASaveIsOwed) {
  struct Step {
    const char* name;
    std::function<void()> act;
    bool asks;          // what the next "quit" does: ask the window (true) or quit
    bool records_lost;  // whether that quit, or the answer before it, recorded the change
  };
  const Step steps[] = {
      {"nothing owed: quit at once", [] {}, false, false},
      {"owed: the window is asked", [this] { report(true); }, true, false},
      {"asked, no answer: the second quit records it", [] {}, false, true},
      {"owed again and asked, the user waits: asked again", [this] {
         report(true);
         ASSERT_TRUE(ask_window_before_quit());
         call("answer_quit", {{"quit", false}, {"unsaved", true}});
       }, true, false},
      {"written at last: nothing owed", [this] {
         call("answer_quit", {{"quit", false}, {"unsaved", true}});
         report(false);
       }, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ask_window_before_quit(), step.asks);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, step.records_lost ? kLostLine : "");
  }
  EXPECT_EQ(quits_, 0);
}

TEST_F(UnsavedAtQuitTest, TheWindowsAnswerQuitsAndRecordsWhatItLoses) {
  struct Case {
    const char* name;
    bool owed;
    bool unsaved;
    const char* err;
  };
  const Case cases[] = {
      {"nothing was owed", false, false, ""},
      {"the last try wrote it", true, false, ""},
      {"the user quit without it", true, true, kLostLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report(c.owed);
    if (c.owed) {
      ASSERT_TRUE(ask_window_before_quit());
    }
    quits_ = 0;
    ::testing::internal::CaptureStderr();
    call("answer_quit", {{"quit", true}, {"unsaved", c.unsaved}});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(quits_, 1);
    // Recorded once: the report is used up.
    EXPECT_FALSE(unsaved_change().has_value());
  }
}

// The activity log, which the window lists, gets an entry of Tarvo's own between the AI's
// entries, chained as theirs are; it is kept as the log is: not at all while it is off.
TEST_F(UnsavedAtQuitTest, ALostChangeStandsInTheActivityLogTheWindowShows) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "log on" : "log off");
    std::filesystem::remove(app_dir() + "/" + kActivityLogFile);
    write_state(Json{{"activity_log_enabled", enabled}});
    append_activity_entry(app_dir(), json(R"({"ts": "2026-01-02 03:04:05", "ki": "claude", "tool": "read_file",
        "art": "gelesen", "path": "/p", "level": "green", "status": "ok"})"));
    ::testing::internal::CaptureStderr();
    record_unsaved_at_quit({{"levels", "projects", "unknown"}, kLockedReason});
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[TARVO SAVE] Beim Beenden nicht gespeichert: KI-Zugriff, "
                                                            "Projekte. KI-Apps"),
              std::string::npos);
    append_activity_entry(app_dir(), json(R"({"ts": "2026-01-02 03:04:06", "ki": "claude", "tool": "read_file",
        "art": "gelesen", "path": "/p", "level": "green", "status": "ok"})"));
    auto listed = testing::run_command(page_commands(), "get_activity_log", Json::object(), context_);
    ASSERT_OK(listed);
    ASSERT_EQ(listed->size(), enabled ? 3u : 2u) << log_text();
    auto verdict = testing::run_command(page_commands(), "verify_activity_log", Json::object(), context_);
    ASSERT_OK(verdict);
    EXPECT_EQ((*verdict)["intact"], Json(true)) << log_text();
    if (!enabled) continue;
    Json lost = (*listed)[1];
    EXPECT_EQ(lost["ki"], Json("Tarvo"));
    EXPECT_EQ(lost["art"], Json("nicht-gespeichert"));
    EXPECT_EQ(lost["failed"], Json(true));
    EXPECT_EQ(lost["detail"], Json(std::string("Beim Beenden nicht gespeichert: KI-Zugriff, Projekte. KI-Apps sehen den "
                                               "vorigen Stand. Grund: ") + kLockedReason));
  }
}

}  // namespace
}  // namespace tarvo::desktop
