// Quitting while the window owes a save: when the tray's "quit" asks the window first, how
// the window's answers end it, what the program does itself when the window does not hear
// the question or the app is ended from outside (it sends the state the window's failed
// save sent once more), what a page loaded again takes back, and how a change lost by
// quitting is recorded (standard error, and the activity log the window shows, its chain
// intact, naming the places and levels not written). The commands are called as the
// shell's handler calls them.
#include "desktop/unsaved_at_quit.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/activity_log.h"
#include "core/state_file.h"
#include "platform/shared_log.h"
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
  void TearDown() override {
    core::set_state_lock_wait_for_testing(std::nullopt);
    testing::DesktopStateTest::TearDown();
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
    record_unsaved_at_quit({{"levels", "projects", "unknown"}, kLockedReason, "", ""});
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

// The state a window's failed save sent: geheim.txt set red and the folder B shared, against
// a file that held only the share A green.
std::string owed_state(const std::string& root) {
  Json held = {{"items", Json::array({{{"type", "folder"}, {"path", root + "/A"}}})},
               {"excluded", Json::array()},
               {"permissions", {{root + "/A", "green"}}}};
  Json state = {{"items", Json::array({{{"type", "folder"}, {"name", "A"}, {"path", root + "/A"}, {"kiActive", true}},
                                       {{"type", "folder"}, {"name", "B"}, {"path", root + "/B"}, {"kiActive", true}}})},
                {"permissions", {{root + "/A", "green"}, {root + "/A/geheim.txt", "red"}}},
                {"excluded", Json::array()},
                {"lastRead", {{"items", held["items"]}, {"excluded", Json::array()}, {"held", held}}}};
  return core::to_compact_json(state);
}

// Without the window: a second "quit" it left unanswered, a question it did not say it heard,
// and SIGTERM each send the kept state once more; written, nothing is recorded, and while
// the state file cannot be locked the loss is recorded in the notice's words, naming what
// was not written. Each ends the app (the second "quit" by the tray's own end).
TEST_F(UnsavedAtQuitTest, WithoutTheWindowTheProgramSendsTheKeptStateOnceMoreOrRecordsTheLoss) {
  const std::string root = app_dir();
  const std::string lost_line = "[TARVO SAVE] Beim Beenden nicht gespeichert: KI-Zugriff (" + root +
                                "/A/geheim.txt: Gesperrt), Ordner im Tarvo (" + root +
                                "/B hinzugefügt). KI-Apps sehen den vorigen Stand. Grund: Ein anderer Tarvo-Prozess "
                                "hält die Datei gesperrt (tarvo-state.lock), etwa ein KI-Server, der hängt. Deshalb "
                                "wurde nichts geschrieben.\n";
  struct Entry {
    const char* name;
    std::function<void()> end;
    int quits;
  };
  const Entry entries[] = {
      {"a second quit", [] {
         ASSERT_TRUE(ask_window_before_quit());
         EXPECT_FALSE(ask_window_before_quit());
       }, 0},
      {"a question not heard", [] {
         ASSERT_TRUE(ask_window_before_quit());
         end_unheard_quit();
       }, 1},
      {"SIGTERM", [] { end_on_signal(); }, 1},
  };
  core::set_state_lock_wait_for_testing(std::chrono::milliseconds(20));
  for (const Entry& entry : entries) {
    for (bool locked : {false, true}) {
      SCOPED_TRACE(std::string(entry.name) + (locked ? ", lock held elsewhere" : ", lock free"));
      write_state(Json{{"items", Json::array({{{"type", "folder"}, {"name", "A"}, {"path", root + "/A"}}})},
                       {"permissions", {{root + "/A", "green"}}}});
      call("report_unsaved", {{"owed", true}, {"parts", json(R"(["levels", "shares"])")}, {"reason", kLockedReason},
                              {"kind", "busy"}, {"stateJson", owed_state(root)}});
      std::optional<platform::ExclusiveFileLock> elsewhere;
      if (locked) {
        auto held = platform::ExclusiveFileLock::acquire_within(root + "/" + core::kStateLockFile, {});
        ASSERT_OK(held);
        elsewhere.emplace(std::move(*held));
      }
      quits_ = 0;
      ::testing::internal::CaptureStderr();
      entry.end();
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(quits_, entry.quits);
      EXPECT_FALSE(unsaved_change().has_value()) << "used up";
      const Json stored = state_json();
      if (locked) {
        EXPECT_EQ(err.find("[TARVO SAVE]"), err.rfind("[TARVO SAVE]")) << err;
        EXPECT_NE(err.find(lost_line), std::string::npos) << err;
        EXPECT_FALSE(stored["permissions"].contains(root + "/A/geheim.txt"));
      } else {
        EXPECT_EQ(err.find("[TARVO SAVE]"), std::string::npos) << err;
        EXPECT_EQ(stored["permissions"][root + "/A/geheim.txt"], Json("red"));
        EXPECT_EQ(stored["items"].size(), 2u);
      }
    }
  }
}

// A window that said it heard the question is waited for: it asks the user, who may take
// their time; a question answered before the time is over changes nothing either.
TEST_F(UnsavedAtQuitTest, AWindowThatHeardTheQuestionIsWaitedFor) {
  for (bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "answered: wait" : "heard");
    call("report_unsaved", {{"owed", true}, {"parts", json(R"(["levels"])")}, {"reason", kLockedReason},
                            {"stateJson", owed_state(app_dir())}});
    ASSERT_TRUE(ask_window_before_quit());
    call("quit_heard", Json::object());
    if (answered) call("answer_quit", {{"quit", false}, {"unsaved", true}});
    quits_ = 0;
    ::testing::internal::CaptureStderr();
    end_unheard_quit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(quits_, 0);
    EXPECT_TRUE(unsaved_change().has_value());
    call("answer_quit", {{"quit", false}, {"unsaved", true}});
  }
}

// A page loaded again asks what the page before it owed: the kept report, state included,
// until a report says nothing is owed.
TEST_F(UnsavedAtQuitTest, APageLoadedAgainTakesBackWhatThePageBeforeOwed) {
  auto owed = [this] {
    auto answer = testing::run_command(page_commands(), "owed_save", Json::object(), context_);
    EXPECT_OK(answer);
    return answer ? *answer : Json();
  };
  EXPECT_EQ(owed(), Json(nullptr));
  const std::string state = owed_state(app_dir());
  call("report_unsaved", {{"owed", true}, {"parts", json(R"(["levels", "shares"])")}, {"reason", kLockedReason},
                          {"kind", "busy"}, {"stateJson", state}});
  EXPECT_EQ(owed(), (Json{{"parts", {"levels", "shares"}}, {"reason", kLockedReason}, {"kind", "busy"},
                          {"stateJson", state}}));
  report(false);
  EXPECT_EQ(owed(), Json(nullptr));
}

// The record names what the notice names, in its words: each place whose level the page
// changed against what it held of the file, each share it added or took out, at most five
// each; the cause by its kind as the notice says it.
TEST_F(UnsavedAtQuitTest, TheRecordNamesThePlacesAndLevelsNotWrittenInTheNoticesWords) {
  Json held = {{"items", Json::array({{{"type", "folder"}, {"path", "/h/A"}}, {{"type", "folder"}, {"path", "/h/C"}}})},
               {"excluded", Json::array({"/h/A/alt"})},
               {"permissions", {{"/h/A", "green"}, {"/h/A/x", "yellow"}, {"/h/A/weg", "orange"}}}};
  Json page = {{"items", Json::array({{{"type", "folder"}, {"path", "/h/A"}},
                                      {{"type", "file"}, {"path", "/h/B.txt"}},
                                      {{"type", "project"}, {"id", "p1"}}})},
               {"excluded", Json::array({"/h/A/neu"})},
               {"permissions", {{"/h/A", "green"}, {"/h/A/x", "teal"}, {"/h/A/y", "red"}}},
               {"lastRead", {{"held", held}}}};
  Json many = page;
  for (int i = 0; i < 7; ++i) many["permissions"][fmt::format("/h/A/{}", i)] = "yellow";
  const std::string kLevels = "KI-Zugriff (/h/A/x: Backup; /h/A/y: Gesperrt; /h/A/weg: eigene Stufe entfernt; "
                              "/h/A/neu: ausgeschlossen; /h/A/alt: nicht mehr ausgeschlossen)";
  const std::string kShares = "Ordner im Tarvo (/h/B.txt hinzugefügt; /h/C entfernt)";
  struct Case {
    const char* name;
    UnsavedChange change;
    std::string text;
  };
  const Case cases[] = {
      {"levels and shares, busy", {{"levels", "shares", "ki"}, kLockedReason, "busy", core::to_compact_json(page)},
       kLevels + ", " + kShares + ", verbundene KI-Apps. KI-Apps sehen den vorigen Stand. Grund: Ein anderer "
       "Tarvo-Prozess hält die Datei gesperrt (tarvo-state.lock), etwa ein KI-Server, der hängt. Deshalb wurde "
       "nichts geschrieben."},
      {"more than five, a full disk", {{"levels"}, "Konnte State nicht speichern: voll", "no_space",
                                       core::to_compact_json(many)},
       "KI-Zugriff (/h/A/0: Nur lesen; /h/A/1: Nur lesen; /h/A/2: Nur lesen; /h/A/3: Nur lesen; /h/A/4: Nur lesen "
       "und 7 weitere). KI-Apps sehen den vorigen Stand. Grund: Auf dem Datenträger ist kein Platz mehr frei (oder "
       "dein Speicherkontingent ist aufgebraucht). Deshalb wurde nichts geschrieben."},
      {"given up", {{"projects"}, "Zeitlimit ueberschritten", "given_up", core::to_compact_json(page)},
       "Projekte. KI-Apps sehen den vorigen Stand. Grund: Das Zeitlimit wurde überschritten."},
      {"no held state, another cause", {{"levels"}, "Konnte State nicht speichern: kaputt", "", "{}"},
       "KI-Zugriff. KI-Apps sehen den vorigen Stand. Grund: Konnte State nicht speichern: kaputt"},
      {"nothing known", {{}, "", "", ""}, "die letzte Änderung. KI-Apps sehen den vorigen Stand. Grund: unbekannt"},
      {"a name holding a line feed stays on one line",
       {{"levels"}, "", "", core::to_compact_json(Json{{"permissions", {{"/h/zeile.txt\nzwei.txt", "red"}}},
                                                       {"lastRead", {{"held", Json::object()}}}})},
       "KI-Zugriff (/h/zeile.txt%0Azwei.txt: Gesperrt). KI-Apps sehen den vorigen Stand. Grund: unbekannt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unsaved_at_quit_text(c.change), "Beim Beenden nicht gespeichert: " + c.text);
  }
}

}  // namespace
}  // namespace tarvo::desktop
