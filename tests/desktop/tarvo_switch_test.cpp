// The on/off switch, with a recording fake of the desktop shell and the app registry,
// and the reading of the switch that every process does.
#include "desktop/tarvo_switch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/state_merge.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::desktop {
namespace {

using namespace core;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::json;
using testing::DesktopStateTest;

// Records what the switch asked of the shell and the app registry, in order.
class RecordingDesktop {
 public:
  // The hooks installed here capture `this`, so the recorder has to stay alive and at the same
  // address for as long as a call under test may reach them. Each test builds it as a local before
  // calling the switch.
  explicit RecordingDesktop(std::string state_path) : state_path_(std::move(state_path)) {
    mcp::AppRegistryHooks apps;
    apps.stop_all_app_processes = [this] {
      // What the file said when the apps were stopped: proves the order stop, then write.
      std::string at_stop = testing::file_text(state_path_);
      // The file's text goes into the call entry itself, so one string shows both that the apps
      // were stopped and what was stored at that moment.
      calls.push_back("stop (file: " + at_stop + ")");
    };
    mcp::install_app_registry(std::move(apps));
    install_desktop_shell_hooks({
        [this](const std::string& tray_id, const std::vector<TrayMenuEntry>& menu) {
          calls.push_back("tray " + tray_id);
          // Only the latest menu is kept. It stays empty until the tray hook runs, which the
          // language test reads as "no rebuild".
          this->menu = menu;
        },
        [this](const std::string& event, const Json& payload) {
          calls.push_back("event " + event + " " + to_compact_json(payload));
        },
        nullptr,
    });
  }

  std::vector<std::string> calls;
  std::vector<TrayMenuEntry> menu;

 private:
  std::string state_path_;
};

class TarvoSwitchTest : public DesktopStateTest {};

TEST_F(TarvoSwitchTest, SwitchingOffStopsAppsBeforeTheWriteThenTellsTrayAndPages) {
  write_state(json(R"({"tarvo_enabled": true, "apps": [{"name": "a", "command": "c"}]})"));
  RecordingDesktop desktop(state_path());
  ::testing::internal::CaptureStderr();
  auto result = toggle_tarvo_enabled(false);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_OK(result);
  EXPECT_FALSE(*result);
  // Stops the test on a wrong count, because the checks below index the list directly.
  ASSERT_EQ(desktop.calls.size(), 3u);
  EXPECT_THAT(desktop.calls[0], StartsWith("stop (file: {"));
  // The old value is still in the file while the apps are being stopped, so the write can only
  // come after the stop.
  EXPECT_THAT(desktop.calls[0], HasSubstr("\"tarvo_enabled\": true"));
  EXPECT_EQ(desktop.calls[1], "tray tarvo-tray");
  EXPECT_EQ(desktop.calls[2], "event tarvo-enabled-changed false");
  // Entries whose first member is true have neither id nor text and separate the groups. The
  // middle entry carries the state: "○" for paused, "●" for active.
  EXPECT_THAT(desktop.menu, ElementsAre(TrayMenuEntry{false, "open", "Tarvo öffnen"}, TrayMenuEntry{true, "", ""},
                                        TrayMenuEntry{false, "toggle", "○ Tarvo ist pausiert"},
                                        TrayMenuEntry{true, "", ""}, TrayMenuEntry{false, "quit", "Beenden"}));
  EXPECT_EQ(err,
            "[TARVO] Tarvo deaktiviert — alle App-Prozesse gestoppt\n"
            "[TARVO] toggle_tarvo_enabled → false\n");
  EXPECT_EQ(state_json(), json(R"({"tarvo_enabled": false, "apps": [{"name": "a", "command": "c"}]})"));

  // Again: stops the (now empty) set once more and writes false again.
  desktop.calls.clear();
  ASSERT_OK(toggle_tarvo_enabled(false));
  // The same three calls again: an unchanged value does not cut the switch short.
  EXPECT_EQ(desktop.calls.size(), 3u);
  EXPECT_THAT(desktop.calls[0], HasSubstr("\"tarvo_enabled\": false"));
}

TEST_F(TarvoSwitchTest, SwitchingOnReplacesAnyValueAndKeepsTheRest) {
  // The stored value is text, not a boolean, and must end up as JSON true. The nested array shows
  // that unrelated members survive the rewrite, and the stored language selects the French menu
  // checked below.
  write_state(json(R"({"tarvo_enabled": "no", "profile": {"sprache": "Français"}, "x": [1, {"y": 2}]})"));
  RecordingDesktop desktop(state_path());
  ::testing::internal::CaptureStderr();
  auto result = toggle_tarvo_enabled(true);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_OK(result);
  EXPECT_TRUE(*result);
  EXPECT_EQ(state_json(), json(R"({"tarvo_enabled": true, "profile": {"sprache": "Français"}, "x": [1, {"y": 2}]})"));
  // Switching on stops nothing.
  EXPECT_THAT(desktop.calls, ElementsAre("tray tarvo-tray", "event tarvo-enabled-changed true"));
  EXPECT_EQ(desktop.menu.at(0).text, "Ouvrir Tarvo");
  EXPECT_EQ(desktop.menu.at(2).text, "● Tarvo est actif");
  EXPECT_EQ(err, "[TARVO] Tarvo aktiviert\n[TARVO] toggle_tarvo_enabled → true\n");
}

TEST_F(TarvoSwitchTest, MissingFileIsCreatedWithTheSwitchAlone) {
  RecordingDesktop desktop(state_path());
  ::testing::internal::CaptureStderr();
  ASSERT_OK(toggle_tarvo_enabled(false));
  ::testing::internal::GetCapturedStderr();
  // Compared as text, not as parsed JSON, to pin the layout too: two spaces of indentation and no
  // line feed at the end.
  EXPECT_EQ(state_text(), "{\n  \"tarvo_enabled\": false\n}");
  EXPECT_EQ(desktop.calls.at(0), "stop (file: <missing>)");
}

TEST_F(TarvoSwitchTest, FailuresLeaveTheFileAndTellNobody) {
  struct Case {
    const char* name;
    const char* file;
    // nullptr means no simulated fault: the file's own content makes the call fail.
    const char* fault_op;
    const char* error_prefix;
    // Tells on which side of the stop the failure falls. Reading and parsing come before it, so
    // those cases record no call; a failed replace comes after it and records the stop alone,
    // without tray or event.
    bool apps_stopped;
  };
  const Case cases[] = {
      {"not JSON", "{\"tarvo_enabled\": tr", nullptr, "JSON-Fehler: ", false},
      {"top level an array", "[true]", nullptr, "JSON-Fehler: ", false},
      {"unreadable", "{}", "read", "Lesefehler: simulated I/O failure", false},
      // The apps are already stopped when the write fails; the file keeps its old value.
      {"write fails", "{\"tarvo_enabled\": true}", "replace", "Schreibfehler: simulated I/O failure", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_app_file("tarvo-state.json", c.file);
    RecordingDesktop desktop(state_path());
    // Set only after the case's file has been written, so the fault meets the switch and not the
    // preparation.
    if (c.fault_op != nullptr) fail_io(c.fault_op);
    ::testing::internal::CaptureStderr();
    auto result = toggle_tarvo_enabled(false);
    ::testing::internal::GetCapturedStderr();
    // Cleared before the checks, because a failing ASSERT returns from the test at once and would
    // skip it.
    platform::set_io_fault_for_testing(nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error(), StartsWith(c.error_prefix));
    EXPECT_EQ(desktop.calls.size(), c.apps_stopped ? 1u : 0u);
    EXPECT_EQ(state_text(), c.file);
  }
}

TEST_F(TarvoSwitchTest, OnlyJsonFalseSwitchesTarvoOff) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    bool enabled;
  };
  // Reading falls back to "on" where switching reports an error: an array at the top level fails
  // in toggle_tarvo_enabled, yet here it counts as enabled. The text "false", 0 and null do not
  // switch it off either.
  const Case cases[] = {
      {"no file", nullptr, true},
      {"member missing", "{}", true},
      {"true", R"({"tarvo_enabled": true})", true},
      {"false", R"({"tarvo_enabled": false})", false},
      {"text false", R"({"tarvo_enabled": "false"})", true},
      {"zero", R"({"tarvo_enabled": 0})", true},
      {"null", R"({"tarvo_enabled": null})", true},
      {"broken file", R"({"tarvo_enabled": false)", true},
      {"leading BOM", "\xEF\xBB\xBF{\"tarvo_enabled\": false}", true},
      {"top level an array", "[false]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file, so that "no file" holds whatever the order of the cases.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(state_path());
    if (c.file != nullptr) write_app_file("tarvo-state.json", c.file);
    EXPECT_EQ(read_tarvo_enabled(), c.enabled);
  }
}

}  // namespace
// The tray is built in the language stored at the time; a first start's choice, stored by a
// later save of the page, reaches it at once. A save that keeps the language leaves it.
TEST_F(TarvoSwitchTest, ASaveThatChangesTheStoredLanguageRebuildsTheTray) {
  const struct {
    const char* stored;  // nullptr: no file yet
    const char* saved;
    // In menu order, the separators as empty strings. The second case saves a page without
    // tarvo_enabled and still expects the paused text, so the stored false has to outlast the
    // save.
    std::vector<std::string> texts;  // of the new menu; empty: no rebuild
  } cases[] = {
      {nullptr, R"({"firstStart": false, "profile": {"sprache": "English"}})",
       {"Open Tarvo", "", "● Tarvo is active", "", "Quit"}},
      {R"({"firstStart": true, "tarvo_enabled": false})", R"({"firstStart": false, "profile": {"sprache": "Français"}})",
       {"Ouvrir Tarvo", "", "○ Tarvo est en pause", "", "Quitter"}},
      {R"({"profile": {"sprache": "English"}})", R"({"profile": {"sprache": "English"}, "items": []})", {}},
      {nullptr, R"({"firstStart": false})", {}},  // German before and after
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    std::filesystem::remove(state_path());
    if (c.stored != nullptr) write_state(json(c.stored));
    RecordingDesktop desktop(state_path());
    ::testing::internal::CaptureStdout();
    auto result = save_state(c.saved);
    ::testing::internal::GetCapturedStdout();
    ASSERT_OK(result);
    std::vector<std::string> texts;
    for (const TrayMenuEntry& entry : desktop.menu) texts.push_back(entry.text);
    EXPECT_EQ(texts, c.texts);
    // A rebuild is exactly one call, the tray's: saving a new language stops no apps and sends no
    // event.
    EXPECT_EQ(desktop.calls.size(), c.texts.empty() ? 0u : 1u);
  }
}

}  // namespace tarvo::desktop
