// The app processes of a stdio server against small Node fakes (log lines and requests
// before a reply, an error reply, silence, a late reply, lines of 2 MiB and of more than
// 64 MiB, an app with a
// helper process of its own) and the real reference servers side by side: the handshake's
// outcomes and texts, the registry, tools/list with the app tools after Tarvo's own, the
// start's log line with its secrets hidden, the direct start that no shell ever reads,
// and that every stop leaves no process of an app's group behind.
#include "apps/app_processes.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "mcp/app_registry.h"
#include "mcp/tool_catalogue.h"
#include "mcp/tool_list.h"
#include "platform/streams.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/child_processes.h"
#include "tests/support/result_matchers.h"

namespace tarvo::apps {
namespace {

using core::AppEntry;
using core::Json;

AppEntry fake(const std::string& name, const std::string& mode, std::map<std::string, std::string> env = {}) {
  return AppEntry{name, "node", {TARVO_FAKE_APP, mode}, std::move(env), true};
}

AppEntry peer(const std::string& name, const std::string& package, std::vector<std::string> args = {}) {
  args.insert(args.begin(), std::string(TARVO_MCP_PEERS) + "/" + package + "/dist/index.js");
  return AppEntry{name, "node", std::move(args), {}, true};
}

// This test process's own children.
std::set<pid_t> own_children() {
  std::set<pid_t> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    pid_t pid = 0;
    while (list >> pid) out.insert(pid);
  }
  return out;
}

// The processes of the group, an unreaped one included.
std::vector<pid_t> group_members(pid_t group) { return testing::process_group_members(group, true); }

// Whether no process of the group is left, once its reaper has acted.
bool group_ends(pid_t group) {
  return testing::comes_true([&] { return group_members(group).empty(); });
}

pid_t pid_of(const RegisteredApp& app) {
  return std::stoi(app.tools.at(0).at("description").get<std::string>().substr(4));
}

class AppProcessesTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    platform::ignore_broken_pipe_signal();
    install_app_processes();
  }
  void TearDown() override {
    stop_all_app_processes();
    set_app_start_limit_for_testing(std::chrono::seconds(0));
    mcp::install_app_registry({});
    AppDataTest::TearDown();
  }
};

TEST_F(AppProcessesTest, HandshakeOutcomes) {
  struct Case {
    const char* mode;
    const char* error;  // null: registered
    size_t tools;
    const char* logged;
  };
  const Case cases[] = {
      {"plain", nullptr, 1, "[TARVO APP] App connected — 1 tools\n"},
      // Log lines, blank lines, a notification and JSON that is no object come first.
      {"logs", nullptr, 1, "[TARVO APP] App connected — 1 tools\n"},
      // A request of the app (id and method) is no reply.
      {"request", nullptr, 1, "[TARVO APP] App connected — 1 tools\n"},
      // An initialize answer with "error" still counts as the reply.
      {"error", nullptr, 1, "[TARVO APP] App connected — 1 tools\n"},
      {"notools", nullptr, 0, "[TARVO APP] App — no tools in response\n"},
      {"exit", "App: init failed: Read from child: Prozess hat stdout geschlossen", 0, ""},
      {"chatty", "App: init failed: Parse child response: keine gueltige Antwort", 0, ""},
      // A line of 2 MiB (no JSON) is read whole and passed over; one over 64 MiB fails
      // this app only, naming its length.
      {"long", nullptr, 1, "[TARVO APP] App connected — 1 tools\n"},
      {"huge", "App: init failed: Read from child: Antwort zu gross (67108865 Bytes, mehr als 64 MiB)", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::set<pid_t> before = own_children();
    ::testing::internal::CaptureStderr();
    Result<void> started = start_app_process(fake("App", c.mode));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(fmt::format("[TARVO APP] Starting: App (node [\"{}\", \"{}\"])\n", TARVO_FAKE_APP, c.mode)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    if (c.error != nullptr) {
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(started.error(), c.error);
      EXPECT_TRUE(registered_apps().empty());
      // The failed app was ended and reaped at once.
      EXPECT_EQ(own_children(), before);
      continue;
    }
    ASSERT_OK(started);
    auto apps = registered_apps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].name, "App");
    EXPECT_EQ(apps[0].tools.size(), c.tools);
    stop_app_process("App");
    EXPECT_TRUE(registered_apps().empty());
    EXPECT_EQ(own_children(), before);
  }
}

// Silence and a reply after the limit: the start fails at the limit, the group is killed at
// once, the reaper reaps the child later, and nothing is ever registered.
TEST_F(AppProcessesTest, AnAppThatDoesNotAnswerInTimeIsEndedAndReaped) {
  set_app_start_limit_for_testing(std::chrono::seconds(1));
  for (const char* mode : {"silent", "late"}) {
    SCOPED_TRACE(mode);
    const std::set<pid_t> before = own_children();
    const auto started_at = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    Result<void> started = start_app_process(fake("Still", mode));
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "Still: keine Antwort innerhalb von 1 s - Prozess beendet");
    EXPECT_GE(std::chrono::steady_clock::now() - started_at, std::chrono::seconds(1));
    std::set<pid_t> added;
    for (pid_t pid : own_children()) {
      if (!before.contains(pid)) added.insert(pid);
    }
    for (pid_t pid : added) EXPECT_TRUE(group_ends(pid)) << pid;
    // Past the time the late reply would have come: still nothing registered.
    std::this_thread::sleep_for(std::chrono::milliseconds(mode == std::string("late") ? 2000 : 0));
    EXPECT_TRUE(registered_apps().empty());
    EXPECT_EQ(own_children(), before);
  }
}

TEST_F(AppProcessesTest, AStartUnderARegisteredNameEndsTheOlderProcess) {
  ::testing::internal::CaptureStderr();
  ASSERT_OK(start_app_process(fake("Twice", "plain")));
  const pid_t first = ::getpgid(pid_of(registered_apps().at(0)));
  ASSERT_OK(start_app_process(fake("Other", "plain")));
  ASSERT_OK(start_app_process(fake("Twice", "plain", {{"FAKE_TOOLS", "second"}})));
  ::testing::internal::GetCapturedStderr();
  auto apps = registered_apps();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].name, "Other");
  EXPECT_EQ(apps[1].name, "Twice");
  EXPECT_EQ(apps[1].tools.at(0).at("name"), "second");  // the env reached the new app
  EXPECT_NE(::getpgid(pid_of(apps[1])), first);
  EXPECT_TRUE(group_members(first).empty());

  // An unknown name: nothing happens and nothing is logged; names are compared exactly.
  ::testing::internal::CaptureStderr();
  stop_app_process("twice");
  stop_app_process("Nobody");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(registered_apps().size(), 2u);
}

// Stopping ends the app's whole group, a helper process the app started included.
TEST_F(AppProcessesTest, StopsLeaveNoProcessOfTheGroup) {
  ::testing::internal::CaptureStderr();
  ASSERT_OK(start_app_process(fake("Tree", "tree")));
  ASSERT_OK(start_app_process(fake("Other", "tree")));
  const pid_t tree = pid_of(registered_apps().at(0));
  const pid_t other = pid_of(registered_apps().at(1));
  // Each app runs in a group of its own, led by its guard (our child, the app's parent),
  // which the app's helper joined.
  const pid_t tree_group = ::getpgid(tree);
  const pid_t other_group = ::getpgid(other);
  EXPECT_NE(tree_group, ::getpgrp());
  EXPECT_TRUE(own_children().contains(tree_group));
  testing::comes_true([&] { return group_members(tree_group).size() >= 3; });
  EXPECT_EQ(group_members(tree_group).size(), 3u);
  // The killed helper is reaped by whoever adopted it, a moment later.
  stop_app_process("Tree");
  EXPECT_TRUE(group_ends(tree_group));
  EXPECT_FALSE(group_members(other_group).empty());
  stop_all_app_processes();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(group_ends(other_group));
  EXPECT_TRUE(registered_apps().empty());

  // An empty registry: nothing to stop, nothing logged.
  ::testing::internal::CaptureStderr();
  stop_all_app_processes();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The command is one program name looked up in PATH and every argument reaches the app as
// it is: no shell reads either, so nothing in them runs as a command.
TEST_F(AppProcessesTest, NoShellEverReadsACommandOrAnArgument) {
  const std::string marker = root() + "/ran";
  struct Case {
    std::string command;
    std::string error;
  };
  const Case cases[] = {
      {"node " TARVO_FAKE_APP, "Spawn Hostile: No such file or directory"},  // blanks: one name
      {"true; touch " + marker, "Spawn Hostile: No such file or directory"},
      {"$(touch " + marker + ")", "Spawn Hostile: No such file or directory"},
      {"no-such-program-anywhere", "Spawn Hostile: No such file or directory"},
      {root(), "Spawn Hostile: Permission denied"},  // a folder cannot be executed
  };
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Result<void> started = start_app_process(AppEntry{"Hostile", c.command, {}, {}, true});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), c.error);
  }
  // Arguments that a shell would expand reach the app unchanged (here as its mode, which
  // the fake does not know and so answers plainly).
  ASSERT_OK(start_app_process(AppEntry{"Args", "node", {TARVO_FAKE_APP, "`touch " + marker + "`; $(touch " + marker + ")"}, {}, true}));
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(AppProcessesTest, TheStartLineHidesSecretArguments) {
  ::testing::internal::CaptureStderr();
  (void)start_app_process(AppEntry{"Log", "no-such-program-anywhere",
                                   {"-y", "--token", "t0ps3cret", "API_KEY=abc", "--port=8080", "--api-key=k",
                                    "--verbose", "plain", "say \"hi\"\n"},
                                   {},
                                   true});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[TARVO APP] Starting: Log (no-such-program-anywhere [\"-y\", \"--token\", \"********\", \"********\", "
            "\"--port=8080\", \"********\", \"--verbose\", \"plain\", \"say \\\"hi\\\"\\n\"])\n");

  // Headers that carry a credential keep their names and lose their values; plain
  // headers stay whole.
  struct Row {
    const char* given;
    const char* shown;
  };
  const Row headers[] = {
      {"--header", "--header"},
      {"Authorization: Bearer tok-4711", "Authorization: ********"},
      {"-H", "-H"},
      {"authorization:Basic dXNlcjpwYXNz", "authorization:********"},
      {"-H", "-H"},
      {"X-API-Key: key-0815", "X-API-Key: ********"},
      {"--header=Proxy-Authorization: Token tok-42", "--header=Proxy-Authorization: ********"},
      {"--header", "--header"},
      {"Accept: text/plain", "Accept: text/plain"},
      {"--header=User-Agent: tarvo/1", "--header=User-Agent: tarvo/1"},
      {"-HAuthorization: Bearer tok-17", "-HAuthorization: ********"},
      {"-H", "-H"},
      {"Authorization : Bearer tok-23", "Authorization : ********"},
      {"-H", "-H"},
      {"X-Custom: Basic dXNlcjpwYXNz", "X-Custom: ********"},
      {"-H", "-H"},
      {"Bearer tok-29", "********"},
      {"authorization=Bearer tok-31", "********"},
      {"--headers", "--headers"},
      // Inside JSON the log line escapes the quotation marks as it does everywhere.
      {R"({"headers":{"Authorization":"Bearer tok-37"},"n":1})", R"({\"headers\":{\"Authorization\":\"********\"},\"n\":1})"},
      // The secrets inside a value lose only themselves.
      {"-u", "-u"},
      {"alice:pw-41", "alice:********"},
      {"--user=alice:pw-43", "--user=alice:********"},
      {"https://h/mcp?v=1&token=tok-47", "https://h/mcp?v=1&token=********"},
      {"Server=db;User Id=sa;Password=pw-53;", "Server=db;User Id=sa;Password=********;"},
      {"--env=GITHUB_TOKEN=tok-59", "--env=GITHUB_TOKEN=********"},
      {R"([["Authorization","tok-61"]])", R"([[\"Authorization\",\"********\"]])"},
      // A token as curl's user, a header list naming its header under "header", a name
      // that only begins with a credential word, one that ends in a short one.
      {"-u", "-u"},
      {"sk_live_tok-67:", "********"},
      {R"([{"header":"X-API-Key","value":"tok-71"}])", R"([{\"header\":\"X-API-Key\",\"value\":\"********\"}])"},
      {"--tokenizer", "--tokenizer"},
      {"cl100k_base", "cl100k_base"},
      {"--db-pw", "--db-pw"},
      {"pw-73", "********"},
      // The short password words, AUTH, BEARER and CREDENTIALS as options apart from their
      // values, a service's token alone and as a header's value; what names no credential
      // stays.
      {"--pw", "--pw"},
      {"pw-79", "********"},
      {"--pwd", "--pwd"},
      {"pw-83", "********"},
      {"--auth", "--auth"},
      {"tok-89", "********"},
      {"--bearer", "--bearer"},
      {"tok-97", "********"},
      {"--credentials", "--credentials"},
      {"tok-101", "********"},
      {"ghp_aB3dE5gH7kM9pQ2sT4wX6zY8aB3dE5gH7kM9", "********"},
      {"X-Session: xoxb-1234567890-1234567890123-aB3dE5gH7kM9pQ2sT4wX6zY8", "X-Session: ********"},
      {"--max-tokens", "--max-tokens"},
      {"4096", "4096"},
      {"--model", "--model"},
      {"gpt-4o", "gpt-4o"},
      {"--author", "--author"},
      {"Ann", "Ann"},
      // A value joined to its option by ":" as by "="; the word after it is its own, and
      // the ":" after a name that names no credential stays.
      {"--password:pw-103", "********"},
      {"--verbose", "--verbose"},
      {"--auth:alice:pw-107", "--auth:alice:********"},
      {"--header:Authorization: Bearer tok-109", "--header:Authorization: ********"},
      {"--port:8080", "--port:8080"},
      {"--header:X-Trace", "--header:X-Trace"},
      // A Windows program's "/" option joined by ":", and an option whose ":" ends it,
      // with its value apart.
      {"/password:pw-111", "********"},
      {"--password:", "--password:"},
      {"pw-113", "********"},
      // A ":" standing alone between an option and its value, and blanks before one.
      {"--secret", "--secret"},
      {":", ":"},
      {"pw-115", "********"},
      {"--secret : pw-117", "********"},
  };
  std::vector<std::string> given;
  std::string shown;
  for (const Row& row : headers) {
    given.push_back(row.given);
    shown += fmt::format("{}\"{}\"", shown.empty() ? "" : ", ", row.shown);
  }
  ::testing::internal::CaptureStderr();
  (void)start_app_process(AppEntry{"Remote", "no-such-program-anywhere", given, {}, true});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[TARVO APP] Starting: Remote (no-such-program-anywhere [" + shown + "])\n");
}

// The reference servers side by side, as the stdio server starts its enabled apps: their
// tools follow Tarvo's own in tools/list under their published names, and stop-all ends
// every process of their groups.
TEST_F(AppProcessesTest, ReferenceServersSideBySide) {
  const std::string shared = make_temp_dir("peer-files");
  const std::set<pid_t> before = own_children();
  write_state(core::Json{{"app_permissions", {{"Every Thing", core::Json::object()}, {"files", core::Json::object()}}}});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(start_app_processes({peer("Every Thing", "server-everything"),
                                   peer("files", "server-filesystem", {shared}),
                                   AppEntry{"missing", "no-such-program-anywhere", {}, {}, true}}));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[TARVO APP] Spawn missing: No such file or directory\n"), std::string::npos) << log;
  std::set<std::string> names;
  for (const RegisteredApp& app : registered_apps()) names.insert(app.name);
  EXPECT_EQ(names, (std::set<std::string>{"Every Thing", "files"}));

  Json tools = mcp::build_tool_list()["tools"];
  const size_t own = mcp::own_tool_catalogue().size();
  ASSERT_GT(tools.size(), own);
  std::set<std::string> published;
  for (size_t i = 0; i < tools.size(); ++i) {
    const std::string name = tools[i]["name"];
    EXPECT_EQ(name.starts_with("tarvo_app_"), i >= own) << i << " " << name;
    if (i >= own) published.insert(name);
  }
  for (const char* name : {"tarvo_app_every_thing_echo", "tarvo_app_every_thing_get-sum", "tarvo_app_files_read_text_file",
                           "tarvo_app_files_list_directory", "tarvo_app_files_write_file"}) {
    EXPECT_TRUE(published.contains(name)) << name;
  }

  std::set<pid_t> started;
  for (pid_t pid : own_children()) {
    if (!before.contains(pid)) started.insert(pid);
  }
  EXPECT_EQ(started.size(), 2u);
  ::testing::internal::CaptureStderr();
  mcp::stop_all_app_processes();  // as the request loop does at the end of its input
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(registered_apps().empty());
  for (pid_t pid : started) EXPECT_TRUE(group_ends(pid)) << pid;
  EXPECT_EQ(own_children(), before);
}

TEST_F(AppProcessesTest, NothingToStart) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(start_app_processes({}));
  EXPECT_FALSE(start_app_processes({AppEntry{"A", "no-such-program-anywhere", {}, {}, true}}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[TARVO APP] Starting: A (no-such-program-anywhere [])\n"
            "[TARVO APP] Spawn A: No such file or directory\n");
}

}  // namespace
}  // namespace tarvo::apps
