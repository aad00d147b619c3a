// Mode selection, option values and the start-up sealing of the program entry.
#include "core/entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <sstream>

#include "core/process_identity.h"
#include "core/sealing.h"
#include "core/test_report.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

using Args = std::vector<std::string>;

// Puts a program path in front, because the mode choice starts at the second element. argv({}) is
// therefore a start without arguments, not an empty list.
Args argv(std::initializer_list<std::string> rest) {
  Args a{"/usr/bin/tarvo"};
  a.insert(a.end(), rest);
  return a;
}

TEST(SelectMode, WholeArgumentsInFixedOrder) {
  // Both functions get the same arguments because they match differently. select_mode compares
  // whole arguments, while an argument that merely begins with "--mcp" already holds the migration
  // back, so "--mcp=1" is a desktop start that does not migrate. "--delete-popup" has to match
  // whole for both: with "=1" behind it the start is an ordinary desktop start and migrates.
  struct Case {
    Args args;
    Mode mode;
    bool migrates;
  } cases[] = {
      {argv({}), Mode::kDesktopApp, true},
      {argv({"--hintergrund"}), Mode::kDesktopApp, true},
      {argv({"--mcp", "--ki=claude"}), Mode::kStdioServer, false},
      {argv({"--mcp-test"}), Mode::kTestReport, false},
      {argv({"--mcp-remote", "--port=9801"}), Mode::kRemoteServer, false},
      {argv({"--delete-popup", "--lang=en"}), Mode::kDeletePopup, false},
      // "--mcp" is tested first, wherever it stands.
      {argv({"--mcp-test", "--mcp"}), Mode::kStdioServer, false},
      {argv({"--delete-popup", "--mcp-remote"}), Mode::kRemoteServer, false},
      // Not a whole-argument match, but it begins with "--mcp": no migration.
      {argv({"--mcp=1"}), Mode::kDesktopApp, false},
      {argv({"--MCP"}), Mode::kDesktopApp, true},
      {argv({"--delete-popup=1"}), Mode::kDesktopApp, true},
  };
  for (const auto& c : cases) {
    std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(select_mode(c.args), c.mode) << shown;
    EXPECT_EQ(runs_credential_migration(c.args), c.migrates) << shown;
  }
}

// Here "--mcp" stands in the place of the program path, so the name a program is started under
// neither picks a mode nor stops the migration.
TEST(SelectMode, ProgramPathIsNotAnArgument) {
  EXPECT_EQ(select_mode({"--mcp"}), Mode::kDesktopApp);
  EXPECT_TRUE(runs_credential_migration({"--mcp"}));
}

// An empty value and a missing option stay apart: "--ki=" gives an empty string, no such option
// gives nullopt.
TEST(OptionValue, FirstOccurrenceWins) {
  EXPECT_EQ(option_value(argv({"--ki=claude", "--ki=cursor"}), "--ki="), "claude");
  EXPECT_EQ(option_value(argv({"--ki="}), "--ki="), "");
  EXPECT_EQ(option_value(argv({"--mcp"}), "--ki="), std::nullopt);
}

// Text that is not a whole number from 0 to 65535 gives 9800, the same as no option at all. 70000
// must not wrap around to 4464. Zero is taken as given, and leading zeros are read as decimal.
TEST(PortOption, UnsignedSixteenBitWithOptionalPlus) {
  struct Case {
    const char* arg;
    uint16_t port;
  } cases[] = {
      {"--port=9801", 9801}, {"--port=+8080", 8080}, {"--port=0", 0},         {"--port=65535", 65535},
      {"--port=008080", 8080}, {"--port=70000", 9800}, {"--port=-1", 9800},   {"--port=", 9800},
      {"--port=+", 9800},      {"--port= 80", 9800},   {"--port=80a", 9800},  {"--port=99999999999999", 9800},
  };
  for (const auto& c : cases) EXPECT_EQ(port_option(argv({c.arg})), c.port) << c.arg;
  EXPECT_EQ(port_option(argv({})), 9800);
}

class EntryTest : public testing::AppDataTest {
 protected:
  // Runners a test leaves out stay unset. The text of several runs adds up in out_, so a test that
  // runs twice has to clear it in between.
  int run(const Args& args, ModeRunners runners = {}) { return run_entry(args, runners, out_); }
  std::ostringstream out_;
};

// No runner is set here, so this is the exit code of a popup or desktop start that has nothing to
// run.
TEST_F(EntryTest, ModesOfLaterIssuesEndWith101) {
  EXPECT_EQ(run(argv({"--delete-popup"})), 101);
  EXPECT_EQ(run(argv({})), 101);
}

TEST_F(EntryTest, RemoteServerGetsPortTokenAndId) {
  ModeRunners r;
  uint16_t port = 0;
  std::optional<std::string> token;
  // Stores what it receives so it can be compared after the run. The port starts at 0, which
  // differs from both the expected 8080 and the default 9800.
  r.run_remote_server = [&](uint16_t p, std::optional<std::string> t) {
    port = p;
    token = t;
    return 0;
  };
  EXPECT_EQ(run(argv({"--mcp-remote", "--port=+8080", "--token="}), r), 0);
  EXPECT_EQ(port, 8080);
  EXPECT_EQ(token, "");  // present even when empty
}

TEST_F(EntryTest, TestReportListsItemsInStoredOrder) {
  ModeRunners r;
  // The folder count in the report is the length of this list, and the flag chooses "[+]" or
  // "[-]". The 12 is printed as handed over.
  r.load_test_report = [] {
    return Result<TestReportView>(TestReportView{{{"Docs", "/home/u/Docs", true}, {"Alt", "/home/u/Alt", false}}, 12});
  };
  EXPECT_EQ(run(argv({"--mcp-test"}), r), 0);
  EXPECT_EQ(out_.str(),
            "Tarvo MCP - Test mode\n"
            "Root-Ordner: 2\n"
            "  [+] Docs (/home/u/Docs)\n"
            "  [-] Alt (/home/u/Alt)\n"
            "Freigegebene Dateien: 12\n"
            "Tip: use --mcp for the actual server.\n");
}

// The error takes the place of the counts and the run still ends with 0, unlike the refused data
// folder in the next test.
TEST_F(EntryTest, TestReportShowsLoaderError) {
  ModeRunners r;
  r.load_test_report = [] { return Result<TestReportView>(Error("kaputt")); };
  EXPECT_EQ(run(argv({"--mcp-test"}), r), 0);
  EXPECT_EQ(out_.str(), "Tarvo MCP - Test mode\n[ERROR] kaputt\n");
}

// The start refuses a data folder that another user could swap: the report says why and
// ends non-zero, so a set-up check does not take it for a working Tarvo; put right, the
// next report ends with 0.
TEST_F(EntryTest, TestReportOfARefusedDataFolderEndsNonZero) {
  // This is the parent of the data folder. Write permission on a parent is enough to rename or
  // replace what lies in it, so the error names the data folder while the remedy names this one.
  const std::string open = make_temp_dir("offen");
  ::chmod(open.c_str(), 0777);
  ::setenv("APPDATA", open.c_str(), 1);
  ModeRunners r;
  // Uses the real loader instead of a prepared result, so that the folder check itself runs.
  r.load_test_report = [] { return load_test_report(); };
  ::testing::internal::CaptureStderr();
  const int code = run(argv({"--mcp-test"}), r);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kRefusedDataFolder);
  EXPECT_NE(kRefusedDataFolder, 0);
  EXPECT_TRUE(out_.str().starts_with("Tarvo MCP - Test mode\n[ERROR] Der App-Datenordner " + open +
                                     "/studio.velmar.zub ist nicht sicher: "))
      << out_.str();
  EXPECT_THAT(said, ::testing::HasSubstr("Abhilfe: chmod o-w " + open));

  ::chmod(open.c_str(), 0755);
  // Without this the text of the refused run would still stand in front. No state was written to
  // this folder, so the report shows zero root folders.
  out_.str("");
  EXPECT_EQ(run(argv({"--mcp-test"}), r), 0);
  EXPECT_THAT(out_.str(), ::testing::HasSubstr("Root-Ordner: 0\n"));
}

TEST_F(EntryTest, StdioStartPassesEnabledAppsAndTheBridgesSnapshot) {
  // App "b" has no "enabled" member and must be left out: a missing flag counts as off.
  write_state({
      {"apps", Json::array({{{"name", "a"}, {"command", "x"}, {"enabled", true}},
                            {{"name", "b"}, {"command", "y"}},
                            {{"name", "c"}, {"command", "z"}, {"enabled", true}}})},
      {"social_connectors", Json::array({{{"provider", "linkedin"}}})},
  });
  ModeRunners r;
  std::string watched;
  std::vector<std::string> started;
  size_t bridges = 0;
  // Joins two checks: apps_started() is still false while the apps are being started, and true by
  // the time the server runs.
  bool started_before_loop = true;
  r.start_app_watcher = [&](const std::string& path) {
    watched = path;
    return true;
  };
  r.start_app_processes = [&](std::vector<AppEntry> apps) {
    for (const AppEntry& app : apps) started.push_back(app.name);
    started_before_loop = !apps_started();
  };
  r.start_social_bridges = [&](const StateSnapshot& snapshot) { bridges = snapshot.social_connectors.size(); };
  r.run_stdio_server = [&] {
    started_before_loop = started_before_loop && apps_started();
    return 0;
  };
  EXPECT_EQ(run(argv({"--mcp"}), r), 0);
  EXPECT_EQ(watched, state_path());
  EXPECT_EQ(started, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(bridges, 1u);
  EXPECT_TRUE(started_before_loop);
}

TEST_F(EntryTest, StdioStartWaitsForTheHandshakeNoteOnlyAtTheEnd) {
  ModeRunners r;
  std::promise<void> release;
  std::atomic<bool> written = false;
  bool served_while_writing = false;
  // The note is held back until the server runner releases it. If the entry waited for the
  // returned future before serving, neither side could go on and the test would hang instead of
  // failing. Since the entry waits at the end, written is true once run returns.
  r.start_ki_handshake = [&] {
    return std::async(std::launch::async, [&, go = release.get_future()] {
      go.wait();
      written = true;
    });
  };
  r.run_stdio_server = [&] {
    served_while_writing = !written;
    release.set_value();
    return 0;
  };
  EXPECT_EQ(run(argv({"--mcp"}), r), 0);
  EXPECT_TRUE(served_while_writing);
  EXPECT_TRUE(written);
}

TEST_F(EntryTest, StdioStartWithABrokenStateReportsItAndStillServes) {
  // The text breaks off inside the array, so no state can be read. Neither apps nor bridges are
  // started then, but apps_started() must still turn true before the server runs.
  write_app_file("tarvo-state.json", "{\"apps\": [");
  ModeRunners r;
  bool apps_called = false, bridges_called = false, served = false;
  r.start_app_processes = [&](std::vector<AppEntry>) { apps_called = true; };
  r.start_social_bridges = [&](const StateSnapshot&) { bridges_called = true; };
  r.run_stdio_server = [&] {
    served = apps_started();
    return 0;
  };
  ::testing::internal::CaptureStderr();
  int code = run(argv({"--mcp"}), r);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_THAT(err, ::testing::HasSubstr("[TARVO APP] State error: JSON-Fehler in tarvo-state.json: "));
  EXPECT_FALSE(apps_called);
  EXPECT_FALSE(bridges_called);
  EXPECT_TRUE(served);
}

TEST_F(EntryTest, MigrationRunsOnlyForTheDesktopStart) {
  const Json state = {{"cloud_connectors", Json::array({{{"access_token", "plain-token"}}})}};
  // The state is written anew for each start and compared as text, so even a rewrite with equal
  // content but another layout would show. "--mcp=1" is in the list because it selects the desktop
  // mode and still must not migrate.
  for (const Args& args : {argv({"--mcp-test"}), argv({"--mcp-remote"}), argv({"--delete-popup"}), argv({"--mcp=1"})}) {
    write_state(state);
    std::string before = read_text(state_path());
    (void)run(args);
    EXPECT_EQ(read_text(state_path()), before) << ::testing::PrintToString(args);
  }
  (void)run(argv({}));
  auto after = parse_json(read_text(state_path()));
  ASSERT_OK(after);
  // The desktop start has no runner here, yet the token is sealed in the file, so the migration
  // does not depend on the app being run. Unsealing must give back the plain text.
  std::string sealed = (*after)["cloud_connectors"][0]["access_token"];
  EXPECT_TRUE(sealed.starts_with("enc:v1:"));
  EXPECT_EQ(unseal_secret(sealed), "plain-token");
}

}  // namespace
}  // namespace tarvo::core
