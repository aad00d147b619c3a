// The desktop library's command rows of the shared state, called as the shell's handler
// calls them: argument keys and rejections, the state switches, the team-policy
// commands, the activity-log commands (listing with the refused calls marked, pruning,
// clearing, settings, the chain verdict, a policy that forces the log) and the
// knowledge-store commands.
#include "desktop/page_commands.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "core/activity_log.h"
#include "core/knowledge_store.h"
#include "core/text_forms.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shared_log.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/child_processes.h"
#include "tests/support/command_rows.h"
#include "tests/support/result_matchers.h"

namespace tarvo::desktop {
namespace {

using namespace core;

using testing::json;

// Commands run through their table rows, so argument checking, the body and the answer are tested
// as one piece. ok() and error() unwrap the Result, which lets a test compare plain Json or plain
// text. Expected failures inside an answer, such as "success":false, go through ok(), because the
// command itself succeeded.
class DesktopCommandsTest : public testing::DesktopStateTest {
 protected:
  // Hands over the fixture's context_, so whatever a test or a derived SetUp puts there
  // beforehand, such as the knowledge store, is what the command body sees.
  Result<Json> run(std::string_view name, const Json& args = Json::object()) {
    return testing::run_command(page_commands(), name, args, context_);
  }
  // The answer of a command that must succeed.
  Json ok(std::string_view name, const Json& args = Json::object()) {
    auto answer = run(name, args);
    EXPECT_OK(answer) << name << ": " << (answer ? "" : answer.error());
    return answer ? *answer : Json("<failed>");
  }
  // The error text of a command that must fail.
  std::string error(std::string_view name, const Json& args = Json::object()) {
    // Mirror of ok(): a command that succeeds against expectation is reported with its answer, and
    // "<succeeded>" then fails the caller's comparison with the expected error text.
    auto answer = run(name, args);
    EXPECT_FALSE(answer.ok()) << name << " answered " << (answer ? to_compact_json(*answer) : "");
    return answer ? "<succeeded>" : answer.error();
  }

  std::string log_path() const { return app_dir() + "/" + kActivityLogFile; }
  // The rotated log. It holds the older entries, and tests make one by renaming the current file
  // to this path.
  std::string old_log_path() const { return app_dir() + "/" + kActivityLogOldFile; }

  // A policy document in a file named by the state's "policy_source", with `extra` as
  // further state members.
  void put_policy(const std::string& document, Json extra = Json::object()) {
    // Each call makes its own folder, and the path is kept in policy_file_ so that a test can
    // compare it with the "source" the command reports. The document is written before the state
    // that points at it.
    policy_file_ = make_temp_dir("policy") + "/policy.json";
    ASSERT_OK(platform::write_file(policy_file_, document));
    // `extra` is taken by value, so the added member does not reach the caller's object.
    // write_state replaces the whole state: members of an earlier state that are not in `extra`
    // are gone afterwards.
    extra["policy_source"] = policy_file_;
    write_state(extra);
  }
  // The policy document holds this one member, so differences from an unforced run come from the
  // forcing alone. `extra` carries the stored log settings that the policy has to override.
  void force_log(Json extra = Json::object()) { put_policy(R"({"force_activity_log":true})", std::move(extra)); }

  CommandEnv context_;
  std::string policy_file_;
};

// Gives a time in the log's own form, counted back from the present in days of 86,400 seconds:
// ts_days_ago(5) lies 432,000 seconds back. Pruning tests need such moving times, because a fixed
// date would grow older with each run.
std::string ts_days_ago(int64_t days) {
  return format_log_timestamp(
      std::chrono::sys_seconds(std::chrono::seconds(platform::unix_seconds() - days * 86'400)));
}

// The number goes into the path, so tests recognise an entry in a listing: entry(3, ts) has the
// path "/p3". There is no "h" member here; append_activity_entry adds the hash, while an entry
// written to the file directly stays without one.
Json entry(int n, const std::string& ts) {
  return {{"ts", ts}, {"ki", "k"}, {"tool", "read_file"}, {"art", "gelesen"},
          {"path", "/p" + std::to_string(n)}, {"level", "yellow"}, {"status", "ok"}};
}

// ---------------------------------------------------------------------------------
// The table and the arguments.

// A name is matched exactly: a case change, a leading space, another library's command or
// nothing at all finds no row.
TEST_F(DesktopCommandsTest, RowsAreFoundByExactName) {
  // The error repeats the name as it was sent, without trimming. The empty name therefore gives
  // "Command  not found" with two blanks in a row.
  for (const char* name : {"Toggle_terminal_enabled", " knowledge_stats", "get_pending_deletes", ""}) {
    EXPECT_EQ(error(name), fmt::format("Command {} not found", name));
  }
}

// Three kinds of rejection are told apart: a missing key, a value of the wrong JSON type, and a
// number of the right type outside the range (-1 for u64, 18446744073709551615 for i64). The text
// names the argument and the command in each case.
TEST_F(DesktopCommandsTest, MissingOrMistypedArgumentsRejectTheCallBeforeItsBody) {
  struct Case {
    const char* command;
    const char* args;
    const char* expected;
  } cases[] = {
      {"toggle_terminal_enabled", "{}",
       "invalid args `enabled` for command `toggle_terminal_enabled`: command toggle_terminal_enabled missing "
       "required key enabled"},
      // Not an object: every key is missing.
      {"toggle_terminal_enabled", "[true]",
       "invalid args `enabled` for command `toggle_terminal_enabled`: command toggle_terminal_enabled missing "
       "required key enabled"},
      {"toggle_terminal_enabled", R"({"enabled":"true"})",
       "invalid args `enabled` for command `toggle_terminal_enabled`: invalid type: string \"true\", expected a "
       "boolean"},
      // null is a wrong kind for a required argument.
      {"toggle_terminal_enabled", R"({"enabled":null})",
       "invalid args `enabled` for command `toggle_terminal_enabled`: invalid type: null, expected a boolean"},
      // The first declared argument is named, not the later mistyped one.
      {"set_protected_files_config", R"({"useDefaults":"x","ignored":[]})",
       "invalid args `patterns` for command `set_protected_files_config`: command set_protected_files_config "
       "missing required key patterns"},
      {"set_protected_files_config", R"({"patterns":["*.key",1],"useDefaults":true,"ignored":[]})",
       "invalid args `patterns` for command `set_protected_files_config`: invalid type: integer `1`, expected a "
       "string"},
      {"set_protected_files_config", R"({"patterns":[],"usedefaults":true,"ignored":[]})",
       "invalid args `useDefaults` for command `set_protected_files_config`: command set_protected_files_config "
       "missing required key useDefaults"},
      {"set_activity_log_config", R"({"keepdays":-1})",
       "invalid args `keepdays` for command `set_activity_log_config`: invalid value: integer `-1`, expected u64"},
      {"set_activity_log_config", R"({"keepdays":1.5})",
       "invalid args `keepdays` for command `set_activity_log_config`: invalid type: floating point `1.5`, "
       "expected u64"},
      {"set_activity_log_config", R"({"loglang":{}})",
       "invalid args `loglang` for command `set_activity_log_config`: invalid type: map, expected a string"},
      {"get_activity_log", R"({"limit":"5"})",
       "invalid args `limit` for command `get_activity_log`: invalid type: string \"5\", expected u64"},
      // A snake_case key is not a synonym of the camelCase one.
      {"write_team_policy", R"({"path":"/tmp/x","Content":"{}"})",
       "invalid args `content` for command `write_team_policy`: command write_team_policy missing required key "
       "content"},
      {"knowledge_store", R"({"category":"a","title":"t","content":"c","sourceFile":7,"tags":""})",
       "invalid args `sourceFile` for command `knowledge_store`: invalid type: integer `7`, expected a string"},
      {"knowledge_query", R"({"category":null})",
       "invalid args `search` for command `knowledge_query`: command knowledge_query missing required key search"},
      {"knowledge_delete", R"({"id":18446744073709551615})",
       "invalid args `id` for command `knowledge_delete`: invalid value: integer `18446744073709551615`, expected "
       "i64"},
      {"knowledge_delete", R"({"id":[1]})",
       "invalid args `id` for command `knowledge_delete`: invalid type: sequence, expected i64"},
  };
  // The arguments are kept as JSON text and parsed here, so a row can hold what a page might send,
  // including values that are no object.
  for (const auto& c : cases) {
    EXPECT_EQ(error(c.command, json(c.args)), c.expected) << c.command << " " << c.args;
  }
  // toggle_terminal_enabled creates a missing state file when its body runs, so a file that is
  // still missing shows that its rejected calls stopped at the arguments.
  EXPECT_EQ(state_text(), "<missing>");  // no body ran
}

TEST_F(DesktopCommandsTest, CommandsWithoutArgumentsIgnoreWhateverIsSent) {
  // Sends an object with an unknown key, null and an array as well as the empty object. Without a
  // state and a log the answers are known: no active policy, and an intact chain because nothing
  // can break it.
  for (const char* args : {"{}", R"({"unused":1})", "null", "[]"}) {
    EXPECT_EQ(ok("get_team_policy_info", json(args)), json(R"({"active":false})")) << args;
    EXPECT_TRUE(ok("verify_activity_log", json(args))["intact"].get<bool>()) << args;
  }
}

// ---------------------------------------------------------------------------------
// The state switches.

TEST_F(DesktopCommandsTest, StateSwitchesChangeOnlyTheirMember) {
  // A missing file is created holding the one member.
  EXPECT_EQ(ok("toggle_terminal_enabled", json(R"({"enabled":true})")), Json(nullptr));
  // Compares the whole document, so a default written along with the switch would fail here.
  EXPECT_EQ(state_json(), json(R"({"terminal_enabled":true})"));

  // "items" stands for members that belong to other parts of the program and must survive. The
  // switch starts as true, so the false written below is a visible change.
  write_state(json(R"({"items":[{"type":"folder","name":"A","path":"/a"}],"terminal_enabled":true})"));
  ::testing::internal::CaptureStderr();
  // Both calls run under one capture, which checks the order of the log lines as well as their
  // text. The second line counts the patterns, here 2, and not the one ignored name.
  ok("toggle_terminal_enabled", json(R"({"enabled":false})"));
  ok("set_protected_files_config", json(R"({"patterns":["*.pem","geheim*"],"useDefaults":false,"ignored":["a.pem"]})"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[TARVO] toggle_terminal_enabled → false\n"
            "[TARVO] set_protected_files_config: 2 Muster, defaults=false\n");
  // This comparison is between parsed values and does not see layout; the text comparison after it
  // covers indentation and member order.
  EXPECT_EQ(state_json(), json(R"({"items":[{"type":"folder","name":"A","path":"/a"}],
      "protected_files":{"ignored":["a.pem"],"patterns":["*.pem","geheim*"],"useDefaults":false},
      "terminal_enabled":false})"));
  EXPECT_EQ(state_text(), to_pretty_json(state_json()));  // the one writer's form
}

// A state that cannot be read or parsed must not be replaced by a fresh one, since that would lose
// the user's data. Each way of failing is tried with three commands that write the state, and the
// bytes are compared afterwards.
TEST_F(DesktopCommandsTest, StateSwitchFailuresLeaveTheFileAlone) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: a valid state
    // Names the operation for fail_io. With "read" the command fails before it has the state; with
    // "replace" it has read and changed the state and fails while putting the new file in place.
    const char* fault;   // I/O operation made to fail on the state file
    const char* prefix;
  } cases[] = {
      {"not json", "{\"terminal_enabled\":", nullptr, "JSON-Fehler: "},
      {"not an object", "[1]", nullptr, "JSON-Fehler: "},
      {"unreadable", nullptr, "read", "Lesefehler: simulated I/O failure"},
      {"unwritable", nullptr, "replace", "Schreibfehler: simulated I/O failure"},
  };
  for (const auto& c : cases) {
    // A broken text is written byte for byte through write_app_file, because write_state takes a
    // Json value and could not produce it.
    if (c.stored) write_app_file("tarvo-state.json", c.stored); else write_state(json(R"({"x":1})"));
    const std::string before = state_text();
    // The fault stays armed through the inner loop, so all three commands meet it, not just the
    // first.
    if (c.fault) fail_io(c.fault, "tarvo-state.json");
    // std::pair deduces const char* from the literals, whatever their lengths, so the three
    // elements share one type, as the braced list requires.
    for (auto [command, args] : {std::pair{"toggle_terminal_enabled", R"({"enabled":true})"},
                                 std::pair{"set_protected_files_config",
                                           R"({"patterns":[],"useDefaults":true,"ignored":[]})"},
                                 std::pair{"set_activity_log_config", R"({"enabled":true})"}}) {
      // Compares the beginning only: for the JSON cases the parser's own message follows the
      // prefix.
      EXPECT_TRUE(error(command, json(args)).starts_with(c.prefix)) << c.name << " " << command;
    }
    // Disarms the fault so that it does not reach into the next case.
    platform::set_io_fault_for_testing(nullptr);
    EXPECT_EQ(state_text(), before) << c.name;
  }
}

// ---------------------------------------------------------------------------------
// The team policy.

TEST_F(DesktopCommandsTest, PolicyInfoIsInactiveWithoutASource) {
  // The null pointer must stay first. The loop never removes the state file, so "no file" can be
  // tested only before another row has written one. The last row has a cached policy with a time
  // far ahead but an empty source: a cache without a source does not count.
  const char* states[] = {nullptr, "{}", R"({"policy_source":""})", R"({"policy_source":7})", "{broken",
                          R"({"policy_source":"","policy_cache":"{\"team_name\":\"Alt\"}","policy_cache_time":"9999999999"})"};
  for (const char* stored : states) {
    if (stored) write_app_file("tarvo-state.json", stored);
    EXPECT_EQ(to_compact_json(ok("get_team_policy_info")), R"({"active":false})") << (stored ? stored : "no file");
  }
}

TEST_F(DesktopCommandsTest, PolicyInfoShowsThePolicyInForce) {
  // The document sets a few members and adds an unknown one, "comment", to show below how gaps and
  // extras are treated.
  put_policy(R"({"team_name":"Acme","allow_write":false,"apps":[{"name":"crm","command":"crm.exe"}],"comment":"x"})");
  Json info = ok("get_team_policy_info");
  EXPECT_EQ(info["active"], true);
  EXPECT_EQ(info["source"], policy_file_);
  EXPECT_EQ(info["team_name"], "Acme");
  EXPECT_EQ(info["cache_age_days"], 0);  // fetched just now
  EXPECT_FALSE(info.contains("error"));
  // The answer lists the known members even where the document is silent: null for a setting that
  // was not made, an empty list or 0 for others. The app gains empty "args" and "env" and a null
  // description, and the unknown "comment" is dropped.
  EXPECT_EQ(info["policy"], json(R"({"activity_log_lang":null,"admins":[],"allow_app_proxy":null,
      "allow_delete":null,"allow_write":false,"allowed_extensions":[],"allowed_ki":null,"app_permissions":null,
      "apps":[{"args":[],"command":"crm.exe","description":null,"env":{},"name":"crm"}],"blocked_paths":[],
      "force_activity_log":null,"max_file_size_mb":null,"policy_version":0,"team_name":"Acme",
      "user_can_add_folders":null,"user_can_change_permissions":null})"));
}

TEST_F(DesktopCommandsTest, PolicyInfoCacheAgeAndUnreachableSource) {
  // Lies 259,205 seconds back. Divided by 86,400 that is 3 whole days, and the remainder is
  // dropped. Seconds that pass while the test runs only add to the remainder, so the result stays
  // 3.
  const std::string three_days_ago = std::to_string(platform::unix_seconds() - 3 * 86'400 - 5);
  const std::string cache = R"({"team_name":"Cache"})";
  struct Case {
    const char* name;
    std::string cache_time;
    // The age is never negative: a cache time ten days ahead gives 0, and so does a time that is
    // no number.
    uint64_t age;
  } cases[] = {
      {"three days", three_days_ago, 3},
      {"with plus sign", "+" + three_days_ago, 3},
      {"in the future", std::to_string(platform::unix_seconds() + 86'400 * 10), 0},
      // Not a time: the source is asked, fails, and the stored text of any age serves.
      {"not a number", "gestern", 0},
  };
  for (const auto& c : cases) {
    // The source path does not exist, so the team name "Cache" can come only from the stored text.
    write_state({{"policy_source", "/nicht/da/policy.json"}, {"policy_cache", cache}, {"policy_cache_time", c.cache_time}});
    Json info = ok("get_team_policy_info");
    EXPECT_EQ(info["team_name"], "Cache") << c.name;
    EXPECT_EQ(info["cache_age_days"], c.age) << c.name;
  }

  // Without a cache nothing can stand in for the source. The policy still counts as active, with
  // an error text, a null "policy" and an empty team name, so the page can tell "configured but
  // unreachable" from "not configured", which answers just "active":false.
  write_state({{"policy_source", "/nicht/da/policy.json"}});
  EXPECT_EQ(ok("get_team_policy_info"),
            json(R"j({"active":true,"error":"Policy konnte nicht geladen werden (Quelle nicht erreichbar)",
                "policy":null,"source":"/nicht/da/policy.json","team_name":""})j"));
}

TEST_F(DesktopCommandsTest, SetPolicySourceEmptiesTheCacheInOneWrite) {
  // Unlike the state switches, this command does not create a missing state file. The failure is
  // part of the answer, with "success":false, which is why ok() is used here.
  EXPECT_EQ(ok("set_policy_source", json(R"({"source":"https://example.invalid/p.json"})")),
            json(R"({"error":"state nicht gefunden","success":false})"));
  EXPECT_EQ(state_text(), "<missing>");

  // The state starts with a filled cache from the old source. If that stayed, the old team's
  // policy could go on being served under the new source.
  write_state(json(R"({"policy_source":"alt","policy_cache":"{}","policy_cache_time":"123","x":1})"));
  EXPECT_EQ(ok("set_policy_source", json(R"({"source":" neu "})")), json(R"({"success":true})"));
  // The source is stored with its blanks, the cache becomes an empty text and its time the text
  // "0", while the unrelated "x" remains. The time is a string in the state, not a number.
  EXPECT_EQ(state_json(), json(R"({"policy_cache":"","policy_cache_time":"0","policy_source":" neu ","x":1})"));

  write_app_file("tarvo-state.json", "{kaputt");
  Json failed = ok("set_policy_source", json(R"({"source":"x"})"));
  EXPECT_EQ(failed["success"], false);
  // The JSON parser's message is passed on unchanged. In "{kaputt" the brace is column 1, and the
  // k in column 2 is where a quoted key had to begin.
  EXPECT_EQ(failed["error"], "key must be a string at line 1 column 2");
  EXPECT_EQ(state_text(), "{kaputt");
}

TEST_F(DesktopCommandsTest, ReloadAndWriteTeamPolicy) {
  // Reloading has three failures with texts of their own, met here in the order in which they can
  // be repaired: no state file, no source in it, and a source that cannot be loaded.
  EXPECT_EQ(ok("reload_team_policy"), json(R"({"error":"state nicht gefunden","success":false})"));
  write_state(json(R"({"policy_source":""})"));
  EXPECT_EQ(ok("reload_team_policy"), json(R"({"error":"Keine Policy-Quelle konfiguriert","success":false})"));

  // Neither "neu" nor "tief" exists yet. The first reload therefore fails, and the write that
  // follows has to create two levels of folders.
  const std::string path = make_temp_dir("admin") + "/neu/tief/policy.json";
  write_state({{"policy_source", path}});
  EXPECT_EQ(ok("reload_team_policy"), json(R"({"error":"Policy konnte nicht geladen werden","success":false})"));

  // The administrator's page writes the document; the parent folders are created.
  const std::string document = "{\"team_name\": \"Acme\"}\n";
  // Writing the document does not touch the state; the cache is filled by the reload afterwards.
  EXPECT_EQ(ok("write_team_policy", {{"path", path}, {"content", document}}), json(R"({"success":true})"));
  EXPECT_EQ(read_text(path), document);
  EXPECT_EQ(ok("reload_team_policy"), json(R"({"success":true,"team_name":"Acme"})"));
  EXPECT_EQ(state_json()["policy_cache"], document);  // exactly as read
  // The time is stored as decimal text, so it is parsed before the comparison. Five seconds leave
  // room for a slow machine.
  const int64_t stored_at = std::stoll(state_json()["policy_cache_time"].get<std::string>());
  EXPECT_LE(platform::unix_seconds() - stored_at, 5);

  // Replacing an existing document; a "folder" that is a file fails with the system's text.
  EXPECT_EQ(ok("write_team_policy", {{"path", path}, {"content", "{}"}})["success"], true);
  EXPECT_EQ(read_text(path), "{}");
  // Puts the finished policy.json in the place of a parent folder, so the folder cannot be
  // created. Only a non-empty error is required, since the wording is the system's.
  Json failed = ok("write_team_policy", {{"path", path + "/drin.json"}, {"content", "{}"}});
  EXPECT_EQ(failed["success"], false);
  EXPECT_FALSE(failed["error"].get<std::string>().empty());
}

// ---------------------------------------------------------------------------------
// The activity log: settings.

TEST_F(DesktopCommandsTest, LogConfigDefaultsAndChanges) {
  // Read without a state file. A keep_days of 0 means that entries are never dropped for their
  // age, and an empty log_lang means the automatic choice.
  EXPECT_EQ(ok("get_activity_log_config"),
            json(R"({"enabled":true,"forced":false,"keep_days":0,"log_lang":"","log_reads":true})"));

  write_state(json(R"({"terminal_enabled":true})"));
  // One setting has three spellings: "keepdays" as the argument, "keep_days" in the answer and
  // "activity_log_keep_days" in the state. Renaming one of them does not rename the others.
  EXPECT_EQ(ok("set_activity_log_config", json(R"({"keepdays":30,"logreads":false,"enabled":false,"loglang":"en"})")),
            Json(nullptr));
  EXPECT_EQ(ok("get_activity_log_config"),
            json(R"({"enabled":false,"forced":false,"keep_days":30,"log_lang":"en","log_reads":false})"));
  // Only what is given changes; "" (the automatic choice) is stored as given; null is not given.
  ok("set_activity_log_config", json(R"({"loglang":"","keepdays":null})"));
  // The empty language replaces the stored "en", while the null "keepdays" leaves the 30 in place.
  // An empty text is thus a value, and null is not.
  EXPECT_EQ(state_json(), json(R"({"activity_log_enabled":false,"activity_log_keep_days":30,
      "activity_log_lang":"","activity_log_log_reads":false,"terminal_enabled":true})"));
}

// Under a policy that forces the log, a call is refused if it would switch the log off, leave out
// reads or shorten the time kept. A keepdays of 0 passes because it keeps everything, while 7
// would drop older entries.
TEST_F(DesktopCommandsTest, ForcingPolicyRefusesOnlyLooseningChanges) {
  struct Case {
    const char* args;
    bool refused;
  } cases[] = {
      {R"({"loglang":"fr"})", false},
      {R"({"keepdays":0})", false},
      {R"({"enabled":true,"logreads":true})", false},
      {R"({"keepdays":7})", true},
      {R"({"logreads":false})", true},
      {R"({"enabled":false,"loglang":"de"})", true},
  };
  for (const auto& c : cases) {
    // Rebuilt for each row, as an accepted call changes the state. The stored settings are already
    // loose, which shows that a call is judged by what it asks for and not by what is stored.
    force_log(json(R"({"activity_log_keep_days":5,"activity_log_log_reads":false,"activity_log_enabled":false})"));
    Json before = state_json();
    // Uses run() and not ok() or error(), because the rows differ in whether the call succeeds.
    auto answer = run("set_activity_log_config", json(c.args));
    if (c.refused) {
      ASSERT_FALSE(answer.ok()) << c.args;
      EXPECT_EQ(answer.error(), "forced");
      // The fetch may have stored the policy as cache; the log settings stay.
      Json after = state_json();
      for (const char* key : {"activity_log_keep_days", "activity_log_log_reads", "activity_log_enabled"})
        EXPECT_EQ(after[key], before[key]) << c.args;
      // Matters for the last row, which mixes a refused change with a permitted language. The call
      // is refused as a whole, so "de" must not have been stored.
      EXPECT_FALSE(after.contains("activity_log_lang")) << c.args;
    } else {
      EXPECT_OK(answer) << c.args;
    }
  }
  // A language change alone under the policy changes only the language.
  force_log(json(R"({"activity_log_keep_days":5})"));
  ok("set_activity_log_config", json(R"({"loglang":"fr"})"));
  EXPECT_EQ(state_json()["activity_log_lang"], "fr");
  // The stored 5 survives while the policy is in force, although the answer below reports 0. The
  // override happens on reading, so the user's own setting is still there if the policy goes away.
  EXPECT_EQ(state_json()["activity_log_keep_days"], 5);

  // While forced the stored settings do not show.
  EXPECT_EQ(ok("get_activity_log_config"),
            json(R"({"enabled":true,"forced":true,"keep_days":0,"log_lang":"fr","log_reads":true})"));
}

// ---------------------------------------------------------------------------------
// The activity log: listing, pruning and clearing.

TEST_F(DesktopCommandsTest, ListingIsNewestFirstAcrossBothFiles) {
  // Entries 1 to 3 are appended and their file is renamed to the older name, as a rotation would
  // leave it. Entries 4 and 5 then start a new current file.
  for (int n = 1; n <= 3; ++n) append_activity_entry(app_dir(), entry(n, "2026-01-0" + std::to_string(n) + " 10:00:00"));
  ASSERT_OK(platform::rename_file(log_path(), old_log_path()));
  for (int n = 4; n <= 5; ++n) append_activity_entry(app_dir(), entry(n, "2026-01-0" + std::to_string(n) + " 10:00:00"));

  // Joins the paths in listing order, so one text comparison checks both the choice of entries and
  // their order.
  auto paths = [](const Json& list) {
    std::string out;
    for (const Json& e : list) out += e["path"].get<std::string>();
    return out;
  };
  Json all = ok("get_activity_log");
  EXPECT_EQ(paths(all), "/p5/p4/p3/p2/p1");
  EXPECT_TRUE(all[0].contains("h"));  // the stored objects, hash included
  // The limit counts from the newest entry. 0 is a real limit and gives an empty list, whereas
  // null counts as not given.
  EXPECT_EQ(paths(ok("get_activity_log", json(R"({"limit":2})"))), "/p5/p4");
  EXPECT_EQ(paths(ok("get_activity_log", json(R"({"limit":0})"))), "");
  EXPECT_EQ(paths(ok("get_activity_log", json(R"({"limit":null})"))), "/p5/p4/p3/p2/p1");
}

TEST_F(DesktopCommandsTest, ListingSaysWhichCallsWereRefused) {
  // A tool refuses with a "⚠ " text, which the log records as "ok" with the level. An entry
  // that says how its call ended ("ausgang") is listed as it says; one written before is
  // judged from its status, tool and level. The stored entries stay as they are.
  struct Case {
    const char* tool;
    const char* level;
    const char* status;
    // A null pointer leaves the member out of the entry. The empty text of the last row is stored
    // as a member, and it too switches off the judgement by tool and level.
    const char* ausgang;  // null: an entry written before the member
    // Expected marks in the listing. At most one of the two is true: a call was refused, it
    // failed, or it carries neither mark.
    bool refused;
    bool failed;
  } cases[] = {
      {"read_file", "green", "ok", nullptr, false, false},
      {"read_file", "red", "ok", nullptr, true, false},         // a protected file: red whatever is stored
      {"delete_file", "yellow", "ok", nullptr, true, false},
      {"delete_file", "green", "ok", nullptr, false, false},    // asks the user; not refused
      {"write_file", "orange", "ok", nullptr, false, false},    // writes the orange copy
      {"write_file", "yellow", "ok", nullptr, true, false},
      {"move_file", "orange", "ok", nullptr, true, false},
      {"read_file", "green", "blockiert", nullptr, true, false},  // the team policy's error
      {"read_file", "red", "fehler", nullptr, false, true},     // failed, not refused
      {"list_files", "red", "ok", nullptr, false, false},
      {"read_file", "?", "ok", nullptr, false, false},
      {"app_crm_lesen", "-", "ok", nullptr, false, false},
      // The member decides, whatever the tool and level would say.
      {"read_file", "yellow", "ok", "verweigert", true, false},   // outside every share
      {"read_file", "green", "ok", "fehlgeschlagen", false, true},  // nothing there
      {"read_file", "red", "fehler", "verweigert", true, false},  // a cloud path's "..": -32602
      {"app_crm_lesen", "-", "blockiert", "fehlgeschlagen", false, true},  // the app failed: -32003
      {"delete_file", "yellow", "ok", "", false, false},          // none of its texts: no mark
  };
  std::string text;
  for (const Case& c : cases) {
    // The entry is built by hand, since the helper entry(), hidden here by the local name, has a
    // fixed tool, level and status. The lines go straight into the file, without a hash.
    Json entry{{"ts", "2026-01-01 10:00:00"}, {"ki", "custom_other2"}, {"tool", c.tool},
               {"art", "x"}, {"path", "/p"}, {"level", c.level}, {"status", c.status}};
    if (c.ausgang != nullptr) entry["ausgang"] = c.ausgang;
    text += to_compact_json(entry) + "\n";
  }
  // A line that is no object is listed as it stands.
  text += "[1]\n";
  write_app_file(kActivityLogFile, text);
  const Json list = ok("get_activity_log");
  // One more than the cases, for the line "[1]". It was written last, so it comes first in the
  // list.
  ASSERT_EQ(list.size(), std::size(cases) + 1);
  EXPECT_EQ(list[0], json("[1]"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Reverses the index. With 17 cases, i = 0 pairs cases[16] with list[1], and i = 16 pairs
    // cases[0] with list[17].
    const Case& c = cases[std::size(cases) - 1 - i];  // newest first
    const Json& listed = list[i + 1];
    // "refused" and "failed" exist in the answer only. The stored "status" and "level" pass
    // through unchanged, and the comparison of the file below shows that nothing was written back.
    EXPECT_EQ(listed["refused"], c.refused) << c.tool << " " << c.level << " " << c.status;
    EXPECT_EQ(listed["failed"], c.failed) << c.tool << " " << c.level << " " << c.status;
    EXPECT_EQ(listed["status"], c.status) << c.tool;
    EXPECT_EQ(listed["level"], c.level) << c.tool;
  }
  EXPECT_EQ(read_text(log_path()), text);
}

TEST_F(DesktopCommandsTest, ListingReturnsAtMostFiveHundredByDefault) {
  std::string text;
  // Written as one text rather than appended 600 times. With no limit given, the newest 500 are
  // returned, so /p0 to /p99 drop out.
  for (int n = 0; n < 600; ++n) text += to_compact_json(entry(n, "2026-01-01 10:00:00")) + "\n";
  write_app_file(kActivityLogFile, text);
  Json list = ok("get_activity_log");
  ASSERT_EQ(list.size(), 500u);
  EXPECT_EQ(list[0]["path"], "/p599");
}

TEST_F(DesktopCommandsTest, ListingPrunesByKeepDaysUnlessForced) {
  // Must run again for each case, because listing prunes the files on disk. The older file holds
  // ages of 10 and 5 days, the current one 4 days, 1 day and a line without "ts", which has no age
  // and is kept.
  auto write_logs = [&] {
    write_app_file(kActivityLogOldFile, to_compact_json(entry(1, ts_days_ago(10))) + "\n" +
                                            to_compact_json(entry(2, ts_days_ago(5))) + "\n");
    write_app_file(kActivityLogFile, to_compact_json(entry(3, ts_days_ago(4))) + "\n" +
                                         to_compact_json(entry(4, ts_days_ago(1))) + "\n{\"ohne\":\"ts\"}\n");
  };
  struct Case {
    const char* name;
    Json state;
    bool forced;
    // `listed` is the sum of the two line counts. With three days kept, the entries aged 10, 5 and
    // 4 days go, leaving 0 old and 2 current lines. With seven days only the one aged 10 goes,
    // leaving 1 and 3.
    size_t listed, old_lines, current_lines;
  } cases[] = {
      {"keep everything", json(R"({"activity_log_keep_days":0})"), false, 5, 2, 3},
      {"keep three days", json(R"({"activity_log_keep_days":3})"), false, 2, 0, 2},
      {"keep seven days", json(R"({"activity_log_keep_days":7})"), false, 4, 1, 3},
      {"forced keeps all", json(R"({"activity_log_keep_days":3})"), true, 5, 2, 3},
      // Days reaching back before 1970 cannot drop anything (and must not overflow).
      {"huge keep_days", json(R"({"activity_log_keep_days":18446744073709551615})"), false, 5, 2, 3},
  };
  // A missing file counts as 0 lines, so the test accepts both an older file that was emptied and
  // one that was deleted.
  auto lines = [](const std::string& path) {
    std::string text = read_text(path);
    return text == "<missing>" ? size_t{0} : static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  for (const auto& c : cases) {
    write_logs();
    if (c.forced) force_log(c.state); else write_state(c.state);
    // The listing has to come before the two counts, since it is the call that prunes.
    EXPECT_EQ(ok("get_activity_log").size(), c.listed) << c.name;
    EXPECT_EQ(lines(old_log_path()), c.old_lines) << c.name;
    EXPECT_EQ(lines(log_path()), c.current_lines) << c.name;
  }
}

TEST_F(DesktopCommandsTest, ClearingDeletesBothFilesAndANewChainStarts) {
  // Puts one entry into each of the two files, so that clearing has both to delete.
  append_activity_entry(app_dir(), entry(1, "2026-01-01 10:00:00"));
  ASSERT_OK(platform::rename_file(log_path(), old_log_path()));
  append_activity_entry(app_dir(), entry(2, "2026-01-02 10:00:00"));

  EXPECT_EQ(ok("clear_activity_log"), Json(nullptr));
  EXPECT_FALSE(platform::path_exists(log_path()));
  EXPECT_FALSE(platform::path_exists(old_log_path()));
  EXPECT_EQ(ok("clear_activity_log"), Json(nullptr));  // nothing left to clear is no error

  // An entry after clearing chains to what stands in the file, not to a forgotten hash.
  append_activity_entry(app_dir(), entry(3, "2026-01-03 10:00:00"));
  append_activity_entry(app_dir(), entry(4, "2026-01-04 10:00:00"));
  // Of the two new entries the first has nothing before it to be tested against, so one check is
  // counted.
  EXPECT_EQ(ok("verify_activity_log"), json(R"({"break_ts":null,"checked":1,"intact":true,"unchained":0})"));
}

TEST_F(DesktopCommandsTest, ClearingRefusals) {
  write_app_file(kActivityLogFile, "{}\n");
  write_app_file(kActivityLogOldFile, "{}\n");

  // The current file is deleted first, and a failure there is reported and ends the command.
  fail_io("remove", kActivityLogFile);
  EXPECT_EQ(error("clear_activity_log"), "Protokoll loeschen: simulated I/O failure");
  EXPECT_TRUE(platform::path_exists(old_log_path()));  // stopped before the older file

  // Replaces the fault on the current file, which can now be deleted. The order decides the
  // outcome: a leftover older file does not turn the call into an error.
  fail_io("remove", kActivityLogOldFile);  // a failure with the older file is ignored
  EXPECT_EQ(ok("clear_activity_log"), Json(nullptr));
  EXPECT_FALSE(platform::path_exists(log_path()));
  platform::set_io_fault_for_testing(nullptr);

  // The file was deleted just above and must exist again, otherwise the check after the refusal
  // would prove nothing.
  write_app_file(kActivityLogFile, "{}\n");
  force_log();
  EXPECT_EQ(error("clear_activity_log"), "forced");
  EXPECT_TRUE(platform::path_exists(log_path()));
}

TEST_F(DesktopCommandsTest, LogCommandsNeedTheAppDataFolder) {
  // Takes the folder away for as long as this object lives, here until the end of the test.
  testing::ScopedNoAppDataDir no_folder;
  for (const char* command : {"get_activity_log", "clear_activity_log", "verify_activity_log"}) {
    EXPECT_EQ(error(command), "APPDATA nicht gefunden") << command;
  }
  // The settings never fail: the defaults stand in.
  EXPECT_EQ(ok("get_activity_log_config")["enabled"], true);
}

// ---------------------------------------------------------------------------------
// The activity log: the chain verdict.

class VerifyTest : public DesktopCommandsTest {
 protected:
  // Five chained entries, ts 2026-01-01 ... 2026-01-05; returns the file's lines.
  std::vector<std::string> write_chain() {
    for (int n = 1; n <= 5; ++n) append_activity_entry(app_dir(), entry(n, "2026-01-0" + std::to_string(n) + " 10:00:00"));
    std::vector<std::string> lines;
    std::string text = read_text(log_path());
    // Splits at the line feeds and drops them. A last line without one would be left out, so a
    // result of five lines also relies on each entry having been written with its line end.
    for (size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
      lines.push_back(text.substr(pos, nl - pos));
    return lines;
  }
  // The reverse of the split in write_chain(): joined(write_chain()) gives the file's text back,
  // as long as no line was changed.
  static std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
  }
  // Compares as compact text, so the expected verdicts also fix the member order.
  std::string verdict() { return to_compact_json(ok("verify_activity_log")); }
};

TEST_F(VerifyTest, VerdictsOfIntactAndDamagedLogs) {
  const std::vector<std::string> chain = write_chain();
  // Takes the lines by value, so the shared chain stays intact for the other cases. `from` must
  // occur in the line: if it did not, replace() would throw on the position npos. The first
  // occurrence is replaced.
  auto edit = [](std::vector<std::string> lines, size_t index, const std::string& from, const std::string& to) {
    lines[index].replace(lines[index].find(from), from.size(), to);
    return lines;
  };
  auto changed = [&](size_t index, const std::string& from, const std::string& to) {
    return joined(edit(chain, index, from, to));
  };
  // Inserts before the entry at `index`. With_line(2, ...) puts the line between the second and
  // the third entry and moves nothing out of the chain.
  auto with_line = [&](size_t index, const std::string& line) {
    std::vector<std::string> lines = chain;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), line);
    return joined(lines);
  };
  struct Case {
    const char* name;
    std::string old_text;  // "" : no file
    std::string text;      // "" : no file
    // "checked" counts hashed entries that had a predecessor, broken ones included: five entries
    // give 4. An added unreadable line leaves it at 4, an entry made unreadable brings it to 3. In
    // the gap case entries 1, 2, 4 and 5 give 3 checks, and the break is at entry 4, which does
    // not follow entry 2.
    const char* expected;
  } cases[] = {
      {"no log", "", "", R"({"break_ts":null,"checked":0,"intact":true,"unchained":0})"},
      {"blank lines only", "", "\n  \n\r\n", R"({"break_ts":null,"checked":0,"intact":true,"unchained":0})"},
      // The first hashed line has no predecessor to be tested against.
      {"one entry", "", chain[0] + "\n", R"({"break_ts":null,"checked":0,"intact":true,"unchained":0})"},
      {"intact", "", joined(chain), R"({"break_ts":null,"checked":4,"intact":true,"unchained":0})"},
      {"crlf line ends", "", chain[0] + "\r\n" + chain[1] + "\r\n",
       R"({"break_ts":null,"checked":1,"intact":true,"unchained":0})"},
      // One byte of the third entry changed: that entry breaks; the later ones are still
      // checked against their own predecessors (and hold).
      {"one changed byte", "", changed(2, "/p3", "/p8"),
       R"({"break_ts":"2026-01-03 10:00:00","checked":4,"intact":false,"unchained":0})"},
      {"changed hash", "", changed(3, "\"h\":\"", "\"h\":\"0"),
       R"({"break_ts":"2026-01-04 10:00:00","checked":4,"intact":false,"unchained":0})"},
      {"first break wins", "", joined(edit(edit(chain, 4, "/p5", "/p9"), 1, "/p2", "/p7")),
       R"({"break_ts":"2026-01-02 10:00:00","checked":4,"intact":false,"unchained":0})"},
      {"unreadable line", "", with_line(2, "{\"ts\":\"2026-01-02 11:00:00\""),
       R"j({"break_ts":"(unlesbare Zeile)","checked":4,"intact":false,"unchained":0})j"},
      {"not an object", "", with_line(2, "[1,2]"),
       R"j({"break_ts":"(unlesbare Zeile)","checked":4,"intact":false,"unchained":0})j"},
      // A byte that is not UTF-8 is a finding about its line, not a failure of the command.
      {"invalid utf-8", "", changed(2, "yellow", "yell\xffw"),
       R"j({"break_ts":"(unlesbare Zeile)","checked":3,"intact":false,"unchained":0})j"},
      // A line without a text "h" leaves the chain where it was.
      {"unchained lines", "", with_line(2, R"({"ts":"x"})") + R"({"h":5,"ts":"y"})" + "\n",
       R"({"break_ts":null,"checked":4,"intact":true,"unchained":2})"},
      {"no ts at the break", "", chain[0] + "\n" + R"({"h":"00"})" + "\n",
       R"({"break_ts":"?","checked":1,"intact":false,"unchained":0})"},
      // The chain runs on from the rotated file into the current one.
      {"across both files", joined({chain[0], chain[1]}), joined({chain[2], chain[3], chain[4]}),
       R"({"break_ts":null,"checked":4,"intact":true,"unchained":0})"},
      {"gap between the files", joined({chain[0], chain[1]}), joined({chain[3], chain[4]}),
       R"({"break_ts":"2026-01-04 10:00:00","checked":3,"intact":false,"unchained":0})"},
  };
  for (const auto& c : cases) {
    (void)platform::remove_file(log_path());
    (void)platform::remove_file(old_log_path());
    // An empty text leaves the file missing rather than creating an empty one.
    if (!c.old_text.empty()) write_app_file(kActivityLogOldFile, c.old_text);
    if (!c.text.empty()) write_app_file(kActivityLogFile, c.text);
    EXPECT_EQ(verdict(), c.expected) << c.name;
  }
}

TEST_F(VerifyTest, UnreadableFileFailsTheCommand) {
  write_chain();
  // A file that cannot be read fails the command, whereas an unreadable line inside a file is part
  // of the verdict. A page can thus tell "could not check" from "checked and broken".
  fail_io("read", kActivityLogFile);
  EXPECT_EQ(error("verify_activity_log"), "Protokoll lesen: simulated I/O failure");
}

TEST_F(VerifyTest, LogWrittenByTwoProcessesAtOnceIsIntact) {
  constexpr int kProcesses = 2, kEntries = 100;
  // Real processes are used because the log must hold together between programs, where a lock
  // inside one process would not help. The factor 1000 keeps the entries apart: 0 to 99 from one
  // process, 1000 to 1099 from the other.
  testing::run_in_child_processes(kProcesses, [&](int p) {
    for (int i = 0; i < kEntries; ++i) append_activity_entry(app_dir(), entry(p * 1000 + i, "2026-01-01 10:00:00"));
  });
  // 200 entries form one chain, so 199 have a predecessor. If two writers had built on the same
  // last line, one of their entries would not fit the line before it and the verdict would show a
  // break.
  EXPECT_EQ(verdict(), fmt::format(R"({{"break_ts":null,"checked":{},"intact":true,"unchained":0}})",
                                   kProcesses * kEntries - 1));
  // Both processes' lines are there, interleaved or not.
  EXPECT_EQ(ok("get_activity_log", json(R"({"limit":1000})")).size(), static_cast<size_t>(kProcesses * kEntries));
}

// ---------------------------------------------------------------------------------
// The knowledge store.

class KnowledgeCommandsTest : public DesktopCommandsTest {
 protected:
  void SetUp() override {
    DesktopCommandsTest::SetUp();
    // Opens the store at the program's own path, which lies in app_dir(), so the base class has to
    // be set up first.
    auto opened = open_knowledge_db(knowledge_db_path().value());
    ASSERT_OK(opened);
    store_.connection.emplace(std::move(*opened));
    // The context holds a pointer to the fixture's store_ and does not own it. A test can point it
    // elsewhere to see the commands without a store.
    context_.knowledge = &store_;
  }
  // Returns the new entry's id, or -1 if the answer is no integer, as with the "<failed>" that
  // ok() gives. The content is made from the title, so a search for a word in the title can match
  // in both places.
  int64_t store(const std::string& category, const std::string& title, const std::string& tags = "",
                const Json& source_file = nullptr) {
    Json id = ok("knowledge_store", {{"category", category}, {"title", title}, {"content", "Inhalt " + title},
                                     {"sourceFile", source_file}, {"tags", tags}});
    return id.is_number_integer() ? id.get<int64_t>() : -1;
  }
  // Joins the titles with commas in the order of the answer. No result gives an empty text.
  std::string titles(const Json& args) {
    std::string out;
    for (const Json& e : ok("knowledge_query", args)) out += (out.empty() ? "" : ",") + e["title"].get<std::string>();
    return out;
  }
  // The raw handle of the connection the commands use, for tests that damage the tables behind
  // their back.
  sqlite3* db() { return store_.connection->get(); }

  KnowledgeDb store_;
};

TEST_F(KnowledgeCommandsTest, StoreQueryDeleteAndStats) {
  EXPECT_EQ(store("allgemein", "Notiz", "alpha", "/home/u/a.txt"), 1);
  EXPECT_EQ(store("O'Brien", "Ire", "beta"), 2);
  EXPECT_EQ(store("O'Brien", "Zweiter"), 3);

  Json first = ok("knowledge_query", json(R"({"search":"alpha","category":null,"limit":null})"));
  // Fatal, because the lines below index the first entry.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["id"], 1);
  EXPECT_EQ(first[0]["source_file"], "/home/u/a.txt");
  EXPECT_TRUE(first[0]["created_at"].is_string());

  struct Case {
    const char* args;
    // Has three forms: a plain list must match exactly, two lists separated by "|" allow either
    // order, and "*3" asks for three titles in any order.
    const char* titles;
  } cases[] = {
      {R"({"search":"beta"})", "Ire"},
      // The category is a value, never SQL: an apostrophe finds its entries, an injection nothing.
      {R"({"search":"","category":"O'Brien"})", "Ire,Zweiter|Zweiter,Ire"},
      {R"({"search":"","category":"x' OR '1'='1"})", ""},
      {R"({"search":"","limit":0})", ""},
      {R"({"search":"","limit":18446744073709551615})", "*3"},
  };
  for (const auto& c : cases) {
    std::string got = titles(json(c.args));
    std::string expected = c.titles;
    if (expected == "*3") {
      // Three titles are joined by two commas, so the commas are counted and not the titles. The
      // largest u64 as limit must work like "no limit" and not turn into a negative number or an
      // error.
      EXPECT_EQ(std::count(got.begin(), got.end(), ','), 2) << c.args;
    } else if (auto bar = expected.find('|'); bar != std::string::npos) {  // same second: SQLite's order
      EXPECT_TRUE(got == expected.substr(0, bar) || got == expected.substr(bar + 1)) << c.args << ": " << got;
    } else {
      EXPECT_EQ(got, expected) << c.args;
    }
  }
  // The search text reaches SQLite's full-text syntax, where an unclosed quote is an error. The
  // command fails with that message instead of answering an empty list.
  EXPECT_FALSE(error("knowledge_query", json(R"({"search":"\"offen"})")).empty());  // SQLite's own text

  // Categories come with the larger count first, so "O'Brien" with 2 stands before "allgemein"
  // with 1. The size is compared with the file on disk, since it depends on SQLite's page layout.
  EXPECT_EQ(ok("knowledge_stats"), Json({{"categories", json(R"([["O'Brien",2],["allgemein",1]])")},
                                         {"db_size_bytes", *platform::file_size(app_dir() + "/knowledge.db")},
                                         {"total_entries", 3}}));

  EXPECT_EQ(ok("knowledge_delete", json(R"({"id":2})")), Json(nullptr));
  EXPECT_EQ(ok("knowledge_delete", json(R"({"id":2})")), Json(nullptr));  // gone already: no error
  EXPECT_EQ(titles(json(R"({"search":"beta"})")), "");                    // the index followed
  EXPECT_EQ(ok("knowledge_stats")["total_entries"], 2);
  EXPECT_EQ(store("neu", "Danach"), 4);  // ids are never reused
}

TEST_F(KnowledgeCommandsTest, StatementFailuresAnswerSqliteText) {
  // Drops the table through the same connection, so the commands find an open store whose
  // statements fail. The opposite case, a store that is not open, is tested separately below.
  ASSERT_EQ(sqlite3_exec(db(), "DROP TABLE knowledge", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(error("knowledge_delete", json(R"({"id":1})")), "no such table: knowledge");
  EXPECT_EQ(error("knowledge_stats"), "no such table: knowledge");
  // Storing puts its own text before SQLite's message, while deleting and the statistics pass that
  // message on bare.
  EXPECT_TRUE(error("knowledge_store", json(R"({"category":"a","title":"t","content":"c","tags":""})"))
                  .starts_with("Konnte Eintrag nicht speichern: "));
}

TEST_F(KnowledgeCommandsTest, EveryCommandNeedsTheOpenStore) {
  // The arguments are valid for each command, so the error can come only from the store and not
  // from the argument check.
  const std::pair<const char*, const char*> calls[] = {
      {"knowledge_store", R"({"category":"a","title":"t","content":"c","tags":""})"},
      {"knowledge_query", R"({"search":""})"},
      {"knowledge_delete", R"({"id":1})"},
      {"knowledge_stats", "{}"},
  };
  KnowledgeDb unopened;
  // A null pointer and a store without a connection must give the same error. The cast is needed
  // because the braced list must deduce one type, and a bare nullptr beside a KnowledgeDb* would
  // not.
  for (KnowledgeDb* db : {static_cast<KnowledgeDb*>(nullptr), &unopened}) {
    context_.knowledge = db;
    for (const auto& [command, args] : calls) {
      EXPECT_EQ(error(command, json(args)), "Datenbank nicht initialisiert") << command;
    }
  }
}

}  // namespace
}  // namespace tarvo::desktop
