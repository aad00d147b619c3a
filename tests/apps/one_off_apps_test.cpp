// The desktop's one-off app children against a Node fake (tests/apps/fakes/one_off_app.js)
// and the real reference server: the set-up's outcomes, exit texts, bounded output and time
// limit; the tool probe's entry lookup, env, reader and time limit; the self-test's outcome
// table row by row with its stderr digest; the not-found rule; arguments no shell ever
// reads; and that no process of a call's child is left once the call returned.
#include "apps/one_off_apps.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/base64.h"
#include "core/sealing.h"
#include "platform/streams.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

namespace tarvo::apps {
namespace {

using core::Json;
using namespace std::chrono_literals;

const std::string kFake = (std::filesystem::path(TARVO_FAKE_APP).parent_path() / "one_off_app.js").string();
const std::string kEverything = std::string(TARVO_MCP_PEERS) + "/server-everything/dist/index.js";

class OneOffAppsTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    platform::ignore_broken_pipe_signal();
    use_short_limits(false);
    pid_file_ = make_temp_dir("pid") + "/pid";
  }
  void TearDown() override {
    set_one_off_limits_for_testing({});
    AppDataTest::TearDown();
  }

  // Short limits only for a case that waits them out; elsewhere the real ones (a minute
  // for the set-up), so a slow start on a busy machine never fails a case.
  static void use_short_limits(bool short_ones) {
    if (short_ones) {
      set_one_off_limits_for_testing({.setup = 3s, .probe = 3s, .self_test = 3s, .self_test_stderr = 0ms});
    } else {
      set_one_off_limits_for_testing({.setup = 60s, .probe = 0ms, .self_test = 0ms, .self_test_stderr = 0ms});
    }
  }

  // True once the fake that wrote the pid file has ended and no process of its group is
  // left (a zombie counts: it still holds its number).
  bool child_left_nothing() {
    const std::string pid = read_text(pid_file_);
    if (pid == "<missing>") return true;  // never started
    std::filesystem::remove(pid_file_);
    return testing::comes_within(5, [&] { return ::kill(-std::stoi(pid), 0) != 0 && !std::filesystem::exists("/proc/" + pid); },
                                 20ms);
  }

  std::string pid_file_;
};

TEST(OneOffTexts, ExitStatusAndDigest) {
  EXPECT_EQ(exit_status_text({0, 0}), "exit code: 0");
  EXPECT_EQ(exit_status_text({3, 0}), "exit code: 3");
  EXPECT_EQ(exit_status_text({0, 9}), "signal 9");

  struct Case {
    std::string error_output;
    std::string digest;
  };
  const std::string umlauts(700 * 2, 'x');
  std::string many_umlauts;
  for (int i = 0; i < 700; ++i) many_umlauts += "ä";
  const Case cases[] = {
      {"", ""},
      {" \n \t\n", ""},
      {"first\nlast\n\n  \n", "last"},
      {"a\r\nb\r\n", "b"},
      {"  only  ", "only"},
      // The self-test line wins over later lines; of two, the last one.
      {"x\nTARVO-SELBSTTEST:a:eins\ny\nTARVO-SELBSTTEST:b:zwei\nz\n", "TARVO-SELBSTTEST:b:zwei"},
      {"   TARVO-SELBSTTEST:cfg:fehlt  \nnoise", "TARVO-SELBSTTEST:cfg:fehlt"},
      {"token: Bearer abcdefghijklmnop", "token: Bearer [REDACTED_BEARER]"},
      // 600 characters, not bytes.
      {many_umlauts, many_umlauts.substr(0, 600 * 2)},
      {umlauts, umlauts.substr(0, 600)},
  };
  for (const Case& c : cases) EXPECT_EQ(stderr_digest(c.error_output), c.digest) << c.error_output.substr(0, 40);
}

TEST_F(OneOffAppsTest, SetupOutcomes) {
  struct Case {
    std::string mode;
    std::string answer;  // the success text or the failure text
    bool ok;
    std::string exit_line;
  };
  const Case cases[] = {
      // Error output alone is no failure. The child's own line end stays inside our line,
      // escaped, so its output can never start a line of the log.
      {"setup-ok", "Setup erfolgreich.", true,
       "[TARVO SETUP] Exit: exit code: 0 | stderr: npm warn deprecated thing\\n\n"},
      {"setup-fail", "Setup fehlgeschlagen (Exit exit code: 1): Authorization: Bearer [REDACTED_BEARER] refused\n", false,
       "[TARVO SETUP] Exit: exit code: 1 | stderr: Authorization: Bearer [REDACTED_BEARER] refused\\n\n"},
      {"setup-quiet-fail", "Setup fehlgeschlagen (Exit exit code: 1): ", false,
       "[TARVO SETUP] Exit: exit code: 1 | stderr: \n"},
      // 300 characters in the answer, 200 in the log.
      {"setup-exit3", "Setup fehlgeschlagen (Exit exit code: 3): " + std::string(300, 'x'), false,
       "[TARVO SETUP] Exit: exit code: 3 | stderr: " + std::string(200, 'x') + "\n"},
      {"setup-signal", "Setup fehlgeschlagen (Exit signal 9): ", false, "[TARVO SETUP] Exit: signal 9 | stderr: \n"},
      // 8 MiB on each stream: read while it runs, kept only in part.
      {"setup-flood", "Setup erfolgreich.", true, "[TARVO SETUP] Exit: exit code: 0 | stderr: " + std::string(200, 'y') + "\n"},
      {"setup-hang", "Setup fehlgeschlagen (Zeitlimit 3 s überschritten): ", false,
       "[TARVO SETUP] Exit: time limit 3 s | stderr: \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    use_short_limits(c.mode == "setup-hang");
    ::testing::internal::CaptureStderr();
    Result<std::string> done = run_setup("node", {kFake, c.mode, "--api-key", "s3cret"});
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(done.ok(), c.ok) << (done.ok() ? *done : done.error());
    EXPECT_EQ(done.ok() ? *done : done.error(), c.answer);
    // The secret argument never reaches the log.
    EXPECT_EQ(log, fmt::format("[TARVO SETUP] Running: node [\"{}\", \"{}\", \"--api-key\", \"********\"]\n", kFake,
                               c.mode) +
                       c.exit_line);
  }
  // The hanging one's group was ended with it.
  use_short_limits(true);
  Result<std::string> hung = run_setup("sh", {"-c", "echo $$ > '" + pid_file_ + "'; sleep 30 & wait"});
  EXPECT_FALSE(hung.ok());
  EXPECT_TRUE(child_left_nothing());
}

TEST_F(OneOffAppsTest, SetupRunsNoShell) {
  const std::string marker = make_temp_dir("marker") + "/M";
  const std::vector<std::string> hostile = {"; touch " + marker, "$(touch " + marker + ")", "`touch " + marker + "`",
                                            "a b", "| touch " + marker};
  Result<std::string> done = run_setup("node", [&] {
    std::vector<std::string> args{kFake, "setup-args"};
    args.insert(args.end(), hostile.begin(), hostile.end());
    return args;
  }());
  ASSERT_FALSE(done.ok());
  // Each argument arrived as it was, one by one.
  EXPECT_EQ(done.error(), "Setup fehlgeschlagen (Exit exit code: 2): " + hostile[0] + "\n" + hostile[1] + "\n" +
                              hostile[2] + "\n" + hostile[3] + "\n" + hostile[4]);
  // A command text with blanks is one program name, which does not exist.
  for (const std::string& command : std::vector<std::string>{"node; touch " + marker, "no-such-program-tarvo", ""}) {
    Result<std::string> refused = run_setup(command, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("Setup fehlgeschlagen: ")) << refused.error();
  }
  EXPECT_EQ(run_setup("no-such-program-tarvo", {}).error(), "Setup fehlgeschlagen: No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(OneOffAppsTest, ToolProbe) {
  EXPECT_EQ(list_app_tools("Slack").error(), "State not found");

  auto entry = [&](const std::string& name, Json command, const std::string& mode, Json env = Json::object()) {
    env["FAKE_PID_FILE"] = pid_file_;
    return Json{{"name", name}, {"command", std::move(command)}, {"args", {kFake, mode, 5}}, {"env", env},
                {"enabled", false}};
  };
  write_state(Json{
      {"apps",
       {
           // A switched-off entry is probed all the same; the sealed value reaches it in plain.
           entry("Slack", "node", "ok", {{"API_KEY", core::seal_secret("geheim")}}),
           entry("slack", "node", "tools-error"),
           entry("Fehler", "node", "tools-error"),
           entry("Odd", "node", "tools-not-array"),
           entry("Logs", "node", "logfirst"),
           entry("Exits", "node", "exit3-quiet"),
           entry("Silent", "node", "silent"),
           entry("NoCommand", "", "ok"),
           entry("NumberCommand", 5, "ok"),
           entry("Broken", "node", "ok", {{"API_KEY", "enc:v1:bm90IGEgc2VhbGVkIHZhbHVl"}}),
           entry("Ärger", "node", "ok"),
           entry("Missing", "no-such-program-tarvo", "ok"),
           Json{{"name", "Args"}, {"command", "node"},
                {"args", {kFake, "ok-args", "--api-key=" + core::seal_secret("figd_1234"), "--port=1"}},
                {"env", {{"FAKE_PID_FILE", pid_file_}}}},
           Json{{"name", "NoCommandMember"}},
       }},
  });
  struct Case {
    std::string name;
    std::string tools;  // the answer as compact JSON, or the failure text
    bool ok;
  };
  const Case cases[] = {
      // ASCII letter case ignored; of two such names the first entry. The app's own key
      // comes back masked: only the opened value "geheim" is masked, so it arrived in plain.
      {"slack", R"([{"description":"key=********","inputSchema":{"type":"object"},"name":"echo"}])", true},
      {"SLACK", R"([{"description":"key=********","inputSchema":{"type":"object"},"name":"echo"}])", true},
      // A sealed argument reaches the app opened, and what the app says of it is masked.
      {"Args", R"([{"description":"key=undefined args=--api-key=******** --port=1","inputSchema":{"type":"object"},"name":"echo"}])",
       true},
      // An error reply to tools/list: no tools; another kind than an array passes as it is.
      {"fehler", "[]", true},
      {"Odd", R"({"odd":true})", true},
      // A log line before the reply is read past.
      {"Logs", R"([{"description":"key=undefined","inputSchema":{"type":"object"},"name":"echo"}])", true},
      // A sealed value that cannot be opened arrives empty.
      {"Broken", R"([{"description":"key=","inputSchema":{"type":"object"},"name":"echo"}])", true},
      {"Exits", "App hat sich sofort beendet. Fehlt eine Voraussetzung?", false},
      {"Silent", "Zeitüberschreitung — die App antwortet nicht.", false},
      {"NoCommand", "App hat keinen Befehl", false},
      {"NumberCommand", "App hat keinen Befehl", false},
      {"NoCommandMember", "App hat keinen Befehl", false},
      {"Missing", "Start fehlgeschlagen: No such file or directory", false},
      // Only ASCII letters are folded.
      {"ärger", "App 'ärger' nicht gefunden", false},
      {"Ärger", R"([{"description":"key=undefined","inputSchema":{"type":"object"},"name":"echo"}])", true},
      {"nobody", "App 'nobody' nicht gefunden", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_short_limits(c.name == "Silent");
    Result<Json> tools = list_app_tools(c.name);
    ASSERT_EQ(tools.ok(), c.ok) << (tools.ok() ? tools->dump() : tools.error());
    EXPECT_EQ(tools.ok() ? tools->dump() : tools.error(), c.tools);
    EXPECT_TRUE(child_left_nothing());
  }
}

TEST_F(OneOffAppsTest, SelfTestOutcomeTable) {
  struct Case {
    std::string mode;
    std::string answer;
    bool ok;
    std::string logged;  // the outcome's log line
  };
  const Case cases[] = {
      // The client name and the page's TARVO_SELFTEST reach the app.
      {"ok", "Verbindung erfolgreich! Server: fake for tarvo-test 1", true,
       "[TARVO TEST] OK — connected to fake for tarvo-test 1\n"},
      {"no-server-info", "Verbindung erfolgreich! Server: MCP Server", true,
       "[TARVO TEST] OK — connected to MCP Server\n"},
      {"rpc-error", "Token fehlt", false, "[TARVO TEST] FAILED (JSON-RPC): Token fehlt\n"},
      // An "error" without a text message is no failure by itself.
      {"error-without-message", "Verbindung erfolgreich! Server: odd", true, "[TARVO TEST] OK — connected to odd\n"},
      // A reply, but the connector reported a cause on its error output: that line, redacted.
      {"selftest", "TARVO-SELBSTTEST:auth:Kein Zugang, Authorization: Bearer [REDACTED_BEARER]", false,
       "[TARVO TEST] FAILED (Selbsttest): TARVO-SELBSTTEST:auth:Kein Zugang, Authorization: Bearer "
       "[REDACTED_BEARER]\n"},
      // The first line must be the reply.
      {"logfirst", "Ungueltige Antwort: ", false, "[TARVO TEST] FAILED: Ungueltige Antwort: "},
      {"exit3", "npm error could not determine executable to run", false,
       "[TARVO TEST] FAILED: App hat sich sofort beendet. Fehlt eine Voraussetzung? | stderr: npm error could not "
       "determine executable to run\n"},
      {"exit3-quiet", "App hat sich sofort beendet. Fehlt eine Voraussetzung?", false,
       "[TARVO TEST] FAILED: App hat sich sofort beendet. Fehlt eine Voraussetzung? | stderr: \n"},
      {"signal", "about to crash", false,
       "[TARVO TEST] FAILED: App hat sich sofort beendet. Fehlt eine Voraussetzung? | stderr: about to crash\n"},
      // What the app writes never selects the install text.
      {"notfound-words", "sh: 1: foo: not found", false,
       "[TARVO TEST] FAILED: App hat sich sofort beendet. Fehlt eine Voraussetzung? | stderr: sh: 1: foo: not found\n"},
      {"silent-talking", "noch nicht bereit", false, "[TARVO TEST] TIMEOUT\n"},
      {"silent", "Zeitüberschreitung — die App antwortet nicht. Ist sie geöffnet und bereit?", false,
       "[TARVO TEST] TIMEOUT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    use_short_limits(c.mode.starts_with("silent"));
    ::testing::internal::CaptureStderr();
    Result<std::string> done =
        test_app("node", {kFake, c.mode, "TOKEN=abc"}, {{"TARVO_SELFTEST", "1"}, {"FAKE_PID_FILE", pid_file_}});
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(done.ok(), c.ok) << (done.ok() ? *done : done.error());
    const std::string answer = done.ok() ? *done : done.error();
    if (c.mode == "logfirst") {
      EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
    } else {
      EXPECT_EQ(answer, c.answer);
    }
    const std::string testing_line = fmt::format("[TARVO TEST] Testing: node [\"{}\", \"{}\", \"********\"]\n", kFake, c.mode);
    EXPECT_TRUE(log.starts_with(testing_line + c.logged)) << log;
    EXPECT_TRUE(child_left_nothing());
  }
}

// Real servers echo a rejected key in their errors. Whatever of that reaches the page or
// the log has the app's own secrets masked: its secret env values and secret arguments,
// as given and opened, overlapping ones as one mask; values under four characters stay.
TEST_F(OneOffAppsTest, TheAppsOwnSecretsAreMaskedInWhatItSays) {
  using Env = std::map<std::string, std::string>;
  const std::string sealed = core::seal_secret("sk-sealed-4711");
  struct Case {
    const char* name;
    std::string mode;
    std::vector<std::string> args;
    Env env;
    std::string say;
    std::string answer;
  };
  const Case cases[] = {
      {"an env key", "say", {}, {{"API_KEY", "sk-live-abcdef"}}, "Error: invalid API key sk-live-abcdef (401)",
       "Error: invalid API key ******** (401)"},
      {"secret arguments", "say",
       {"--figma-api-key=figd_abc123", "--access-token", "sbp_456789", "postgresql://u:pa55word@h/db"}, {},
       "rejected figd_abc123, sbp_456789; cannot log in to postgresql://u:pa55word@h",
       "rejected ********, ********; cannot log in to postgresql://u:********@h"},
      {"the whole argument echoed", "say", {"--token", "tok-1234"}, {}, "usage: --token tok-1234",
       "usage: --token ********"},
      // A header's value, and its credentials alone after the scheme.
      {"credential headers", "say", {"--header", "Authorization: Bearer sk-head-4711", "-H", "X-API-Key: key-0815"}, {},
       "sent Authorization: Bearer sk-head-4711; token sk-head-4711 expired; key key-0815 unknown",
       "sent Authorization: ********; token ******** expired; key ******** unknown"},
      // Every spelling of a credential in the arguments: each value and its token alone.
      {"credential spellings", "say",
       {"-HAuthorization: Bearer sk-short-4711", "-H", "Authorization : Token tok-blank-17", "-H", "Bearer tok-alone-23",
        "authorization=Basic dXNlcjpzM2NyM3Q=", "--headers", R"({"headers":{"X-Custom":"Bearer tok-json-29"}})"},
       {},
       "sk-short-4711 tok-blank-17 tok-alone-23 dXNlcjpzM2NyM3Q= tok-json-29; sent Bearer tok-json-29",
       "******** ******** ******** ******** ********; sent ********"},
      // Two secrets that share characters leave no piece of either.
      {"overlapping secrets", "say", {}, {{"API_KEY", "abcdefgh"}, {"DB_PASSWORD", "efghijkl"}}, "seen abcdefghijkl!",
       "seen ********!"},
      {"a short secret stays", "say", {}, {{"TOKEN", "abc"}}, "token abc is wrong", "token abc is wrong"},
      {"a value of a plain name stays", "say", {}, {{"HOST", "db.example.com"}}, "cannot reach db.example.com",
       "cannot reach db.example.com"},
      // Passed sealed (the self-test opens nothing), masked as given.
      {"a sealed value", "say", {}, {{"SECRET", sealed}}, "got " + sealed, "got ********"},
      {"the error message of the reply", "rpc-say", {}, {{"API_KEY", "sk-live-abcdef"}}, "bad key sk-live-abcdef",
       "bad key ********"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{kFake, c.mode};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Env env = c.env;
    // Encoded, so that it is no secret env value of its own when it holds an address
    // with a password.
    env["FAKE_SAY_BASE64"] = core::base64_encode(c.say);
    env["FAKE_PID_FILE"] = pid_file_;
    ::testing::internal::CaptureStderr();
    Result<std::string> done = test_app("node", args, env);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), c.answer);
    const std::string outcome =
        c.mode == "say" ? "[TARVO TEST] FAILED: App hat sich sofort beendet. Fehlt eine Voraussetzung? | stderr: "
                        : "[TARVO TEST] FAILED (JSON-RPC): ";
    EXPECT_NE(log.find(outcome + c.answer + "\n"), std::string::npos) << log;
    EXPECT_TRUE(child_left_nothing());
  }

  // The set-up's error output: its secret arguments masked in the answer and the log.
  ::testing::internal::CaptureStderr();
  Result<std::string> setup =
      run_setup("node", {kFake, "setup-args", "--api-key=abcd-1234", "--token", "tok-5678", "pg://u:pw-9999@h"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(setup.ok());
  EXPECT_EQ(setup.error(), "Setup fehlgeschlagen (Exit exit code: 2): --api-key=********\n--token\n********\n********");
  for (const char* secret : {"abcd-1234", "tok-5678", "pw-9999"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST_F(OneOffAppsTest, SelfTestStartFailures) {
  const std::string marker = make_temp_dir("marker") + "/M";
  struct Case {
    std::string command;
    std::string error;
  };
  const Case cases[] = {
      {"no-such-program-tarvo", "Der Befehl 'no-such-program-tarvo' wurde nicht gefunden. Ist die App installiert?"},
      // No shell reads the command: it is one program name.
      {"node; touch " + marker, "Der Befehl 'node; touch " + marker + "' wurde nicht gefunden. Ist die App installiert?"},
      {"/no/such/folder/app", "Der Befehl '/no/such/folder/app' wurde nicht gefunden. Ist die App installiert?"},
      // A folder exists but cannot be run.
      {make_temp_dir("folder"), "Fehler beim Starten: Permission denied"},
  };
  for (const Case& c : cases) {
    Result<std::string> done = test_app(c.command, {}, {});
    ASSERT_FALSE(done.ok()) << c.command;
    EXPECT_EQ(done.error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// The real reference server as an app: its tools are probed and its self-test passes.
TEST_F(OneOffAppsTest, ReferenceServer) {
  write_state(Json{{"apps", {Json{{"name", "Every Thing"}, {"command", "node"}, {"args", {kEverything}}}}}});
  Result<Json> tools = list_app_tools("every thing");
  ASSERT_OK(tools);
  ASSERT_TRUE(tools->is_array());
  std::vector<std::string> names;
  for (const Json& tool : *tools) names.push_back(tool.at("name").get<std::string>());
  EXPECT_NE(std::find(names.begin(), names.end(), "echo"), names.end());
  EXPECT_GT(names.size(), 5u);

  Result<std::string> tested = test_app("node", {kEverything}, {{"TARVO_SELFTEST", "1"}});
  ASSERT_OK(tested);
  EXPECT_EQ(*tested, "Verbindung erfolgreich! Server: mcp-servers/everything");
}

}  // namespace
}  // namespace tarvo::apps
