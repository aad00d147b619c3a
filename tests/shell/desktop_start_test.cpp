// The desktop app's decisions without a display: the background switch, the knowledge
// store opened at start-up (a damaged one leaves the commands answering "Datenbank nicht
// initialisiert"), and what each tray item does to the state file and to app processes.
// The real window, tray and single instance are driven in gui/desktop_app_tests.cpp.
#include "shell/desktop_start.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "desktop/desktop_hooks.h"
#include "desktop/unsaved_at_quit.h"
#include "mcp/app_registry.h"
#include "core/json.h"
#include "shell/invoke_handler.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::shell {
namespace {

using core::Json;

TEST(BackgroundStart, OnlyTheExactSwitchesCount) {
  struct Case {
    std::vector<std::string> args;
    bool background;
  } cases[] = {
      {{"/usr/bin/tarvo"}, false},
      {{"/usr/bin/tarvo", "--hintergrund"}, true},
      {{"/usr/bin/tarvo", "--background"}, true},
      {{"/usr/bin/tarvo", "--x", "--background", "--y"}, true},  // anywhere among them
      {{"--hintergrund"}, true},                                 // the program path counts too
      {{"/usr/bin/tarvo", "--Hintergrund"}, false},              // case counts
      {{"/usr/bin/tarvo", "--BACKGROUND"}, false},
      {{"/usr/bin/tarvo", "--hintergrund=1"}, false},            // nothing may follow
      {{"/usr/bin/tarvo", " --background"}, false},
      {{"/usr/bin/tarvo", "-hintergrund"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_background_start(c.args), c.background) << ::testing::PrintToString(c.args);
  }
}

class DesktopStartTest : public testing::AppDataTest {
 protected:
  void TearDown() override {
    desktop::install_desktop_shell_hooks({});
    mcp::install_app_registry({});
    testing::AppDataTest::TearDown();
  }

  // One command through the real handler with `env`; inline commands answer at once.
  Result<Json> call(const std::string& name, const Json& args, CommandEnv& env) {
    std::promise<Result<Json>> answer;
    Call call{name, args, Reply(name, [&answer](Result<Json> value) { answer.set_value(std::move(value)); })};
    EXPECT_TRUE(invoke_handler(call, env)) << name;
    return answer.get_future().get();
  }
};

TEST_F(DesktopStartTest, KnowledgeStoreOpenedAtStartOrLeftEmpty) {
  // A sound store: the commands work.
  core::KnowledgeDb sound;
  open_knowledge_silently(sound, app_dir() + "/knowledge.db");
  ASSERT_TRUE(sound.connection.has_value());
  CommandEnv sound_env{&sound};
  EXPECT_OK(call("knowledge_stats", Json::object(), sound_env));

  // A damaged file: nothing is reported or repaired, and every knowledge command answers
  // that the store is not there.
  const std::string damaged = std::string(4096, '\x5a');
  write_app_file("broken.db", damaged);
  core::KnowledgeDb empty;
  open_knowledge_silently(empty, app_dir() + "/broken.db");
  EXPECT_FALSE(empty.connection.has_value());
  EXPECT_EQ(read_text(app_dir() + "/broken.db"), damaged);
  CommandEnv env{&empty};
  const std::pair<const char*, Json> calls[] = {
      {"knowledge_stats", Json::object()},
      {"knowledge_query", Json{{"search", ""}, {"category", nullptr}, {"limit", 100}}},
      {"knowledge_delete", Json{{"id", 1}}},
      {"knowledge_store",
       Json{{"category", "c"}, {"title", "t"}, {"content", "x"}, {"tags", ""}, {"sourceFile", nullptr}}},
  };
  for (const auto& [name, args] : calls) {
    auto answer = call(name, args, env);
    ASSERT_FALSE(answer.ok()) << name;
    EXPECT_EQ(answer.error(), "Datenbank nicht initialisiert") << name;
  }
}

TEST_F(DesktopStartTest, TrayItems) {
  std::vector<std::vector<desktop::TrayMenuEntry>> menus;
  std::vector<Json> events;
  desktop::DesktopShellHooks hooks;
  hooks.set_tray_menu = [&](const std::string& id, const std::vector<desktop::TrayMenuEntry>& menu) {
    EXPECT_EQ(id, "tarvo-tray");
    menus.push_back(menu);
  };
  hooks.emit_event = [&](const std::string& event, const Json& payload) {
    EXPECT_EQ(event, "tarvo-enabled-changed");
    events.push_back(payload);
  };
  desktop::install_desktop_shell_hooks(hooks);
  int stops = 0;
  mcp::AppRegistryHooks registry;
  registry.stop_all_app_processes = [&] { ++stops; };
  mcp::install_app_registry(registry);

  EXPECT_EQ(on_tray_menu_event("open"), TrayOutcome::kShowWindow);
  EXPECT_EQ(on_tray_menu_event("Open"), TrayOutcome::kNothing);  // ids compare exactly
  EXPECT_EQ(on_tray_menu_event(""), TrayOutcome::kNothing);

  // No state file: the switch counts as on, so "toggle" switches off and creates the file.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(on_tray_menu_event("toggle"), TrayOutcome::kNothing);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[TARVO TRAY] Toggle → false\n"), std::string::npos);
  EXPECT_EQ(read_text(state_path()), "{\n  \"tarvo_enabled\": false\n}");
  EXPECT_EQ(stops, 1);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.back()[2].text, "○ Tarvo ist pausiert");
  EXPECT_EQ(events, std::vector<Json>{Json(false)});

  // Read afresh at the click: a file switched on meanwhile is switched off again.
  write_state(Json{{"tarvo_enabled", true}, {"profile", {{"sprache", "Polski"}}}});
  EXPECT_EQ(on_tray_menu_event("toggle"), TrayOutcome::kNothing);
  EXPECT_EQ(menus.back()[2].text, "○ Tarvo jest wstrzymany");
  EXPECT_EQ(on_tray_menu_event("toggle"), TrayOutcome::kNothing);
  EXPECT_EQ(menus.back()[2].text, "● Tarvo jest aktywny");
  EXPECT_EQ(menus.back()[0].text, "Otwórz Tarvo");

  // A file that is not JSON: the toggle fails quietly, the file stays, nothing is told.
  write_app_file("tarvo-state.json", "{kaputt");
  size_t told = menus.size();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(on_tray_menu_event("toggle"), TrayOutcome::kNothing);
  // The line names the value that was asked for, though it did not stick.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[TARVO TRAY] Toggle → false\n"), std::string::npos);
  EXPECT_EQ(read_text(state_path()), "{kaputt");
  EXPECT_EQ(menus.size(), told);

  stops = 0;
  EXPECT_EQ(on_tray_menu_event("quit"), TrayOutcome::kQuit);
  EXPECT_EQ(stops, 1);
}

// While the window owes a save, "quit" asks it first and stops nothing yet; a second "quit"
// it did not answer stops the children and quits.
TEST_F(DesktopStartTest, QuitAsksTheWindowFirstWhileItOwesASave) {
  int stops = 0;
  mcp::AppRegistryHooks registry;
  registry.stop_all_app_processes = [&] { ++stops; };
  mcp::install_app_registry(registry);
  desktop::report_unsaved(true, {{"levels"}, "Konnte State nicht speichern: voll", "", ""});
  EXPECT_EQ(on_tray_menu_event("quit"), TrayOutcome::kAskWindow);
  EXPECT_EQ(stops, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(on_tray_menu_event("quit"), TrayOutcome::kQuit);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[TARVO SAVE] Beim Beenden nicht gespeichert: KI-Zugriff."),
            std::string::npos);
  EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace tarvo::shell
