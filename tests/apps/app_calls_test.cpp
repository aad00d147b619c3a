// Tool calls forwarded to running apps and the app watcher, against the reference
// server-everything and a small Node fake: the answer passed through, switched-off tools
// and their notices, the ask-first request that the watcher runs once after approval,
// the reply forms of an app (its own request under the reply's id, an error, an empty
// reply, an exit), the time limit through a seam, which app a name reaches, the 35 s
// record of calls on a moved test clock, the watcher's reconcile and tools/list_changed,
// the answer too large to pass on, and the end of a server, which joins every thread.
#include "apps/app_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "apps/app_approvals.h"
#include "apps/app_processes.h"
#include "apps/app_watcher.h"
#include "core/state_snapshot.h"
#include "mcp/app_registry.h"
#include "mcp/call_record.h"
#include "mcp/stdio_server.h"
#include "platform/clock.h"
#include "platform/streams.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

namespace tarvo::apps {
namespace {

// An app tool call judged by the state file as it is now, as a request would take it.
mcp::ToolOutcome call_under_current_state(const std::string& name, const core::Json& arguments) {
  mcp::AppCallContext context;
  if (auto snapshot = core::load_state_snapshot()) context.switches = snapshot->app_permissions;
  return handle_app_tool_call(name, arguments, context);
}

using core::AppEntry;
using core::Json;

constexpr const char* kBroken =
    " — WICHTIG: Dieses Tool hat einen Fehler. Versuche ein alternatives Tool oder execute_script als Fallback um das "
    "gleiche Ergebnis zu erreichen.";

AppEntry fake(const std::string& name, const std::string& tools, const std::string& call_log) {
  return AppEntry{name, "node", {TARVO_FAKE_APP, "plain"}, {{"FAKE_TOOLS", tools}, {"FAKE_CALL_LOG", call_log}}, true};
}

Json fake_json(const std::string& name, const std::string& tools, const std::string& call_log, bool enabled = true) {
  return Json{{"name", name},
              {"command", "node"},
              {"args", Json::array({TARVO_FAKE_APP, "plain"})},
              {"env", {{"FAKE_TOOLS", tools}, {"FAKE_CALL_LOG", call_log}}},
              {"enabled", enabled}};
}

// The error of an outcome as "code message", or "" for a result.
std::string error_of(const mcp::ToolOutcome& outcome) {
  const auto* error = std::get_if<mcp::JsonRpcError>(&outcome);
  return error != nullptr ? fmt::format("{} {}", error->code, error->message) : "";
}

// The result as the answer would carry it.
Json result_of(const mcp::ToolOutcome& outcome) {
  const auto* result = std::get_if<mcp::ToolResult>(&outcome);
  return result != nullptr ? mcp::to_json(*result) : Json();
}

// The ids of this process's threads.
std::set<std::string> own_threads() {
  std::set<std::string> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) out.insert(task.path().filename());
  return out;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class AppCallsTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    platform::ignore_broken_pipe_signal();
    install_app_processes();
    // Calls of earlier tests are past the 35 s window for this one.
    platform::advance_clock_for_testing(kRecentCallWindow);
    call_log_ = root() + "/calls.log";
  }
  void TearDown() override {
    stop_all_app_processes();
    set_app_call_limit_for_testing(std::chrono::milliseconds(0));
    mcp::set_response_fd_for_testing(1);
    mcp::install_app_registry({});
    core::reset_state_for_testing();
    AppDataTest::TearDown();
  }
  // Writes the state and loads it, so the process-wide switch table follows.
  void use_state(const Json& state) {
    write_state(state);
    ASSERT_OK(core::load_state_snapshot());
  }
  void start(const AppEntry& entry) {
    ::testing::internal::CaptureStderr();
    Result<void> started = start_app_process(entry);
    ::testing::internal::GetCapturedStderr();
    ASSERT_OK(started);
  }
  Json approval(const std::string& id) const {
    const std::vector<Json> entries = load_app_approvals().value();
    for (const Json& e : entries) {
      if (e.value("id", "") == id) return e;
    }
    return nullptr;
  }
  std::string call_log_;
};

TEST_F(AppCallsTest, ServerEverythingAnswersSwitchesRefuseAndApprovedCallsRunOnce) {
  const std::string everything =
      std::string(TARVO_MCP_PEERS) + "/server-everything/dist/index.js";
  use_state(Json{{"app_permissions",
                  {{"Every Thing", {{"get-sum", false}}}, {"__settings", {{"notify_blocked", true}}}}}});
  start(AppEntry{"Every Thing", "node", {everything}, {}, true});

  auto echoed = call_under_current_state("app_every_thing_echo", Json{{"message", "hallo"}});
  ASSERT_EQ(error_of(echoed), "");
  const Json result = result_of(echoed);
  ASSERT_TRUE(result.contains("content")) << result.dump();
  EXPECT_NE(result["content"][0].value("text", "").find("hallo"), std::string::npos) << result.dump();

  // A switched-off tool: refused, and a notice with empty args is filed.
  EXPECT_EQ(error_of(call_under_current_state("app_every_thing_get-sum", Json{{"a", 1}, {"b", 2}})),
            "-32011 Von Tarvo blockiert: Die Berechtigung 'get-sum' ist fuer 'Every Thing' ausgeschaltet. Der Nutzer "
            "kann sie in Tarvo im Bereich Apps wieder erlauben.");
  auto entries = load_app_approvals().value();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].at("kind"), "blocked");
  EXPECT_EQ(entries[0].at("status"), "unseen");
  EXPECT_EQ(entries[0].at("tool"), "get-sum");
  EXPECT_EQ(entries[0].at("args"), Json::object());

  // Ask first (the switch's app name compared without case): a pending request, the
  // AI told to wait.
  use_state(Json{{"app_permissions", {{"every thing", {{"__ask_first", true}}}}}});
  auto asked = call_under_current_state("app_every_thing_echo", Json{{"message", "spaeter"}});
  const std::string text = result_of(asked)["content"][0].value("text", "");
  const std::string prefix = "⏳ Freigabe noetig (Antrag ";
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  const std::string id = text.substr(prefix.size(), text.find(')') - prefix.size());
  EXPECT_NE(text.find("NICHT erneut aufrufen"), std::string::npos);
  EXPECT_EQ(approval(id).at("status"), "pending");
  EXPECT_EQ(approval(id).at("args"), (Json{{"message", "spaeter"}}));

  // Not yet approved: the watcher runs nothing.
  AppWatcher watcher(state_path());
  ::testing::internal::CaptureStderr();
  watcher.run_approved_calls();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(approval(id).at("status"), "pending");

  // The desktop's command approves; the next pass runs it once and marks it done. A
  // request for an app this server does not run fails with the call's text.
  auto gone = request_app_approval("ask", "Gone", "x", Json::object());
  ASSERT_OK(gone);
  ASSERT_TRUE(set_app_approval(id, "approve"));
  ASSERT_TRUE(set_app_approval(*gone, "approve"));
  ::testing::internal::CaptureStderr();
  watcher.run_approved_calls();
  watcher.run_approved_calls();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[TARVO APPROVAL] Every Thing / echo -> \"done\"\n[TARVO APPROVAL] Gone / x -> \"failed\"\n");
  EXPECT_EQ(approval(id).at("status"), "done");
  EXPECT_EQ(approval(*gone).at("status"), "failed");
  EXPECT_EQ(approval(*gone).at("error"), "App 'Gone' nicht verbunden");
  EXPECT_EQ(registered_apps().size(), 1u);  // back in the registry after the call
}

TEST_F(AppCallsTest, ReplyFormsOfAnApp) {
  start(fake("Fake", "echo", call_log_));
  const Json kept = {{"content", Json::array({Json{{"type", "text"}, {"text", "called echo"}}})},
                     {"extra", {{"kept", true}}},
                     {"isError", false}};
  struct Case {
    const char* what;
    Json args;
    Json result;        // null: an error
    const char* error;  // the error's text
    core::CallEnd end;  // as the activity log records the call; -32003 alone would say refused
  };
  const Json failed_tool = {{"content", Json::array({Json{{"type", "text"}, {"text", "nicht gefunden"}}})},
                            {"isError", true}};
  const Case cases[] = {
      {"a plain reply passes through whole", Json{{"x", 1}}, kept, "", core::CallEnd::kDone},
      // The app's own request under id 99 and a reply to another id are no answer.
      {"the app's own request first", Json{{"do", "own-request"}}, kept, "", core::CallEnd::kDone},
      {"the tool's own failure", Json{{"do", "tool-error"}}, failed_tool, "", core::CallEnd::kFailed},
      {"an error reply", Json{{"do", "error"}}, nullptr,
       R"(-32003 App Fake: {"code":-1,"message":"kaputt"})", core::CallEnd::kFailed},
      {"neither result nor error", Json{{"do", "empty"}},
       Json{{"content", Json::array({Json{{"type", "text"}, {"text", "Keine Antwort von App"}}})}}, "",
       core::CallEnd::kFailed},
      {"the app exits", Json{{"do", "exit"}}, nullptr, "-32003 App Fake: App hat sich beendet", core::CallEnd::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto outcome = call_app_tool("Fake", "echo", c.args);
    if (c.result.is_null()) {
      EXPECT_EQ(error_of(outcome), std::string(c.error) + kBroken);
    } else {
      EXPECT_EQ(error_of(outcome), "");
      EXPECT_EQ(result_of(outcome), c.result);
    }
    EXPECT_EQ(mcp::logged_outcome(outcome).end, c.end);
    // Back in the registry whatever happened, also after the exit.
    ASSERT_EQ(registered_apps().size(), 1u);
  }
  // The exited app stays registered; later calls fail in the exchange.
  const std::string later = error_of(call_app_tool("Fake", "echo", Json::object()));
  EXPECT_TRUE(later.starts_with("-32003 App Fake: Write: ") || later.starts_with("-32003 App Fake: App hat sich beendet"))
      << later;
  // Each call reached the app once, its arguments unchanged.
  const auto calls = lines_of(call_log_);
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_NE(calls[0].find(" echo {\"x\":1}"), std::string::npos) << calls[0];
  EXPECT_EQ(error_of(call_app_tool("Nobody", "echo", Json::object())), "-32002 App 'Nobody' nicht verbunden");
}

TEST_F(AppCallsTest, ACallOutOfTimeAnswersAtTheLimitAndTheAppReturnsLater) {
  start(fake("Slow", "echo", call_log_));
  write_state(Json{{"app_permissions", {{"Slow", Json::object()}}}});
  set_app_call_limit_for_testing(std::chrono::milliseconds(200));
  ::testing::internal::CaptureStderr();
  auto outcome = call_under_current_state("app_slow_echo", Json{{"do", "late"}, {"ms", 1500}});
  EXPECT_EQ(error_of(outcome),
            "-32003 App Slow: Zeitüberschreitung (30s) für Tool 'echo' — WICHTIG: Der Befehl wurde möglicherweise "
            "trotzdem ausgeführt. Falls nicht, versuche ein alternatives Tool oder execute_script als Fallback.");
  EXPECT_EQ(mcp::logged_outcome(outcome).end, core::CallEnd::kFailed);  // not refused, as -32003 alone would say
  // Meanwhile the app is out of the registry: calls to it are refused, not queued.
  EXPECT_TRUE(registered_apps().empty());
  EXPECT_EQ(error_of(call_under_current_state("app_slow_echo", Json::object())),
            "-32002 App nicht verbunden fuer Tool: app_slow_echo");
  EXPECT_EQ(error_of(call_app_tool("Slow", "echo", Json::object())), "-32002 App 'Slow' nicht verbunden");
  // The late reply ends the reader; the app comes back.
  (void)testing::comes_within(5, [] { return !registered_apps().empty(); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(registered_apps().size(), 1u);
  EXPECT_EQ(log, "[TARVO APP] Slow tool echo timed out (30s)\n[TARVO APP] Proc restored after timeout\n");
  set_app_call_limit_for_testing(std::chrono::milliseconds(0));
  EXPECT_EQ(error_of(call_app_tool("Slow", "echo", Json::object())), "");
}

TEST_F(AppCallsTest, ANameReachesTheAppWhoseToolItNames) {
  start(fake("Foo", "x,bar_zz", call_log_));
  start(fake("Foo Bar", "read", call_log_));
  write_state(Json{{"app_permissions", {{"Foo", Json::object()}, {"Foo Bar", Json::object()}}}});
  struct Case {
    const char* name;
    const char* tool;  // what the app was asked for; null: refused
  };
  const Case cases[] = {
      // Both keys fit; only "Foo Bar" publishes "read" (registry order would pick "Foo").
      {"app_foo_bar_read", "read"},
      {"app_foo_x", "x"},
      // "bar_zz" is Foo's own tool, though "Foo Bar" fits too.
      {"app_foo_bar_zz", "bar_zz"},
      // A tool no app publishes, but only one app fits: forwarded, the app answers.
      {"app_foo_unknown", "unknown"},
      // Two apps fit and neither publishes the rest: neither is guessed.
      {"app_foo_bar_other", nullptr},
      {"app_Foo_x", nullptr},  // the key is lower-case
      {"app_", nullptr},
      {"app_foo", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = lines_of(call_log_).size();
    auto outcome = call_under_current_state(c.name, Json::object());
    if (c.tool == nullptr) {
      EXPECT_EQ(error_of(outcome), fmt::format("-32002 App nicht verbunden fuer Tool: {}", c.name));
      EXPECT_EQ(lines_of(call_log_).size(), before);
      continue;
    }
    EXPECT_EQ(error_of(outcome), "");
    const auto calls = lines_of(call_log_);
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_NE(calls.back().find(fmt::format(" {} {{}}", c.tool)), std::string::npos) << calls.back();
  }
}

TEST_F(AppCallsTest, ACallCountsAsRecentForThirtyFiveSecondsOnTheMonotonicClock) {
  start(fake("Fake", "echo", call_log_));
  EXPECT_FALSE(has_recent_app_call("Fake"));
  ASSERT_EQ(error_of(call_app_tool("Fake", "echo", Json::object())), "");
  EXPECT_TRUE(has_recent_app_call("Fake"));
  EXPECT_FALSE(has_recent_app_call("fake"));  // exact names
  EXPECT_TRUE(has_any_recent_app_call());
  platform::advance_clock_for_testing(std::chrono::seconds(34));
  EXPECT_TRUE(has_recent_app_call("Fake"));
  platform::advance_clock_for_testing(std::chrono::seconds(1));
  EXPECT_FALSE(has_recent_app_call("Fake"));
  EXPECT_FALSE(has_any_recent_app_call());
}

// What the watcher writes on the server's output, read from a pipe.
class OutputPipe {
 public:
  OutputPipe() {
    EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    mcp::set_response_fd_for_testing(fds_[1]);
  }
  ~OutputPipe() {
    mcp::set_response_fd_for_testing(1);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string take() {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(AppCallsTest, TheWatcherFollowsTheStateAndReportsRealChangesOfTheToolList) {
  constexpr const char* kChanged = "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/tools/list_changed\"}\n";
  constexpr const char* kWatcherLog = "[TARVO WATCHER] Werkzeugliste wirklich geaendert → tools/list_changed gesendet\n";
  OutputPipe output;
  write_state(Json{{"apps", Json::array()}});
  AppWatcher watcher(state_path());
  watcher.begin();
  auto pass = [&watcher] {
    ::testing::internal::CaptureStderr();
    watcher.pass();
    return ::testing::internal::GetCapturedStderr();
  };
  auto has = [](const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; };

  // An app added and switched on: started, and the list changed once.
  const Json all_on = {{"A", Json::object()}, {"B", Json::object()}};
  const Json a_off = {{"A", {{"one", false}}}, {"B", Json::object()}};
  write_state(Json{{"apps", Json::array({fake_json("A", "one", call_log_), fake_json("B", "two", call_log_, false)})},
                   {"app_permissions", all_on}});
  std::string log = pass();
  EXPECT_TRUE(has(log, "[TARVO APP] Live-started: A\n")) << log;
  EXPECT_FALSE(has(log, "Live-started: B")) << log;
  EXPECT_TRUE(has(log, "[TARVO APP] App-Prozesse angepasst\n")) << log;
  EXPECT_TRUE(has(log, kWatcherLog)) << log;
  EXPECT_EQ(output.take(), kChanged);
  EXPECT_EQ(pass(), "");  // nothing changed
  EXPECT_EQ(output.take(), "");

  write_state(Json{{"apps", Json::array({fake_json("A", "one", call_log_), fake_json("B", "two", call_log_)})},
                   {"app_permissions", all_on}});
  EXPECT_TRUE(has(pass(), "[TARVO APP] Live-started: B\n"));
  EXPECT_EQ(output.take(), kChanged);

  // A call moves A to the end of the registry: only the order changed, so once the
  // call is old enough to be compared, nothing is sent.
  ASSERT_EQ(error_of(call_app_tool("A", "one", Json::object())), "");
  EXPECT_EQ(registered_apps().back().name, "A");
  platform::advance_clock_for_testing(std::chrono::seconds(35));
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(output.take(), "");

  // A switched-off tool while a call is recent: held back, then reported once.
  ASSERT_EQ(error_of(call_app_tool("B", "two", Json::object())), "");
  write_state(Json{{"apps", Json::array({fake_json("A", "one", call_log_), fake_json("B", "two", call_log_)})},
                   {"app_permissions", a_off}});
  log = pass();
  EXPECT_FALSE(has(log, "Live-")) << log;  // a saved state with the same apps starts nothing
  EXPECT_EQ(output.take(), "");
  platform::advance_clock_for_testing(std::chrono::seconds(35));
  EXPECT_TRUE(has(pass(), kWatcherLog));
  EXPECT_EQ(output.take(), kChanged);

  // Switched off: stopped, and the list changed (A's only tool is switched off, so
  // stopping A changes nothing in the list, stopping B does).
  write_state(Json{{"apps", Json::array({fake_json("A", "one", call_log_, false), fake_json("B", "two", call_log_)})},
                   {"app_permissions", a_off}});
  log = pass();
  EXPECT_TRUE(has(log, "[TARVO APP] Stopped: A\n[TARVO APP] Live-stopped: A\n")) << log;
  EXPECT_TRUE(has(log, "[TARVO APP] App-Prozesse angepasst\n")) << log;
  EXPECT_EQ(output.take(), "");
  write_state(Json{{"apps", Json::array({fake_json("B", "two", call_log_, false)})}});
  EXPECT_TRUE(has(pass(), "[TARVO APP] Live-stopped: B\n"));
  EXPECT_EQ(output.take(), kChanged);
  EXPECT_TRUE(registered_apps().empty());
}

// An answer line above the cap: refused as too large, without saying the tool is broken,
// and read past, so the next call gets its own answer.
TEST_F(AppCallsTest, AnAnswerAboveTheCapIsRefusedAndTheNextCallAnswered) {
  start(AppEntry{"Big", "node", {TARVO_FAKE_APP, "plain"}, {{"FAKE_TOOLS", "echo"}}, true});
  const std::string text(mcp::kMaxRequestLineBytes, 'x');
  const std::string answer = core::to_compact_json(
      Json{{"jsonrpc", "2.0"}, {"id", 99}, {"result", {{"content", Json::array({Json{{"type", "text"}, {"text", text}}})}}}});
  EXPECT_EQ(error_of(call_app_tool("Big", "echo", Json{{"do", "huge"}})),
            fmt::format("-32003 App Big: Antwort zu gross ({} Bytes, mehr als 64 MiB) — Tarvo gibt sie nicht weiter. "
                        "Frage einen kleineren Ausschnitt ab.",
                        answer.size()));
  EXPECT_EQ(error_of(call_app_tool("Big", "echo", Json::object())), "");
}

// The end of a stdio server: the watcher, a reader still waiting for an app that never
// answers, one still writing to an app that reads nothing, and the put-back threads
// behind them are stopped and joined, and the apps, which were out for those calls, are
// ended with the rest, their groups included.
TEST_F(AppCallsTest, TheEndOfAServerJoinsEveryAppThreadAndEndsEveryApp) {
  const std::set<std::string> threads_before = own_threads();
  write_state(Json{{"apps", Json::array()}});
  std::atomic<bool> apps_started{true};
  ASSERT_TRUE(start_app_watcher(state_path(), apps_started));
  start(fake("Never", "echo", call_log_));
  start(AppEntry{"Deaf", "node", {TARVO_FAKE_APP, "deaf"}, {}, true});
  std::vector<pid_t> groups;
  for (const RegisteredApp& app : registered_apps()) {
    const std::string description = app.tools.at(0).at("description");
    groups.push_back(::getpgid(std::stoi(description.substr(4))));
  }
  set_app_call_limit_for_testing(std::chrono::milliseconds(100));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(error_of(call_app_tool("Never", "echo", Json{{"do", "never"}})).starts_with("-32003 App Never: Zeit"));
  // More than its input pipe holds: the write waits for a reader that never comes.
  EXPECT_TRUE(error_of(call_app_tool("Deaf", "echo", Json{{"pad", std::string(1 << 20, 'p')}}))
                  .starts_with("-32003 App Deaf: Zeit"));
  EXPECT_TRUE(registered_apps().empty());  // both out for their calls
  EXPECT_GT(own_threads().size(), threads_before.size());

  end_apps();
  const std::string log = ::testing::internal::GetCapturedStderr();
  std::set<std::string> left;
  for (const std::string& id : own_threads()) {
    if (!threads_before.contains(id)) left.insert(id);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " threads left";
  EXPECT_TRUE(registered_apps().empty());
  EXPECT_NE(log.find("[TARVO APP] Stopped (all): Never\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[TARVO APP] Stopped (all): Deaf\n"), std::string::npos) << log;
  // Each guard reaped its app and ended its group.
  for (pid_t group : groups) EXPECT_EQ(::kill(-group, 0), -1) << group;
  // No app starts any more.
  Result<void> late = start_app_process(fake("Late", "echo", call_log_));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "Late: Server wird beendet");
  reset_app_end_for_testing();
}

}  // namespace
}  // namespace tarvo::apps
