// The app commands as the desktop shell runs them, over a temporary state file: a table of
// calls on a stored state with the answer and the file afterwards, the byte form of a
// written entry, sealed and masked env values, and the files that cannot be read.
#include "apps/app_entries.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

#include "apps/page_commands.h"
#include "core/app_secrets.h"
#include "core/sealing.h"
#include "core/state_snapshot.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/command_rows.h"
#include "tests/support/result_matchers.h"

namespace tarvo::apps {
namespace {

using core::Json;

Json parsed(const std::string& text) {
  auto value = core::parse_json(text);
  EXPECT_OK(value) << text;
  return value ? *value : Json();
}

class AppEntriesTest : public testing::AppDataTest {
 protected:
  Result<Json> run(std::string_view name, const Json& args = Json::object()) {
    return testing::run_command(page_commands(), name, args, env_);
  }
  // The state file parsed, or nothing when there is none.
  std::optional<Json> stored() const {
    if (!std::filesystem::exists(state_path())) return std::nullopt;
    return parsed(read_text(state_path()));
  }

  core::CommandEnv env_;
};

const Json kApp = {{"name", "Mail"}, {"command", "node"}, {"args", {"server.js"}}, {"enabled", true}, {"env", Json::object()}};

TEST_F(AppEntriesTest, CommandsOnAStoredState) {
  struct Case {
    const char* what;
    std::optional<Json> before;  // nothing: no state file
    const char* command;
    Json args;
    Result<Json> answer;
    std::optional<Json> after;  // nothing: still no state file
  };
  const Json mail_and_foo = {{"apps", {kApp, {{"name", "foo"}, {"command", "x"}}}}, {"items", Json::array()}};
  const Case cases[] = {
      {"a second add of one name replaces the entry and moves it to the end", Json{{"apps", {kApp, {{"name", "B"}, {"command", "b"}}}}},
       "add_app", {{"name", "Mail"}, {"command", "npx"}, {"args", {"-y", "mail"}}}, Json(nullptr),
       Json{{"apps", {{{"name", "B"}, {"command", "b"}},
                      {{"name", "Mail"}, {"command", "npx"}, {"args", {"-y", "mail"}}, {"enabled", true}, {"env", Json::object()}}}}}},
      // Names are compared exactly: "Foo" beside "foo" is a second app.
      {"add keeps an entry whose name differs in case", mail_and_foo, "add_app",
       {{"name", "Foo"}, {"command", "y"}, {"args", Json::array()}, {"env", nullptr}}, Json(nullptr),
       Json{{"apps", {kApp, {{"name", "foo"}, {"command", "x"}},
                      {{"name", "Foo"}, {"command", "y"}, {"args", Json::array()}, {"enabled", true}, {"env", Json::object()}}}},
            {"items", Json::array()}}},
      {"add on a missing file creates it with the entry alone", std::nullopt, "add_app",
       {{"name", "Mail"}, {"command", "node"}, {"args", {"server.js"}}}, Json(nullptr), Json{{"apps", {kApp}}}},
      {"add while apps holds an object stores nothing", Json{{"apps", {{"x", 1}}}}, "add_app",
       {{"name", "Mail"}, {"command", "node"}, {"args", Json::array()}}, Json(nullptr), Json{{"apps", {{"x", 1}}}}},
      {"add on a top level that is no object", Json::array({1}), "add_app",
       {{"name", "Mail"}, {"command", "node"}, {"args", Json::array()}}, Error("Invalid state"), Json::array({1})},
      {"toggle on a missing file", std::nullopt, "toggle_app", {{"name", "Mail"}, {"enabled", false}},
       Error("State not found"), std::nullopt},
      {"toggle of an unknown name changes nothing", mail_and_foo, "toggle_app", {{"name", "mail"}, {"enabled", false}},
       Json(nullptr), mail_and_foo},
      {"toggle adds a missing member", Json{{"apps", {{{"name", "foo"}, {"command", "x"}}}}}, "toggle_app",
       {{"name", "foo"}, {"enabled", true}}, Json(nullptr), Json{{"apps", {{{"name", "foo"}, {"command", "x"}, {"enabled", true}}}}}},
      {"remove on a missing file succeeds and creates nothing", std::nullopt, "remove_app", {{"name", "Mail"}},
       Json(nullptr), std::nullopt},
      {"remove leaves the app's switches", Json{{"apps", {kApp}}, {"app_permissions", {{"Mail", {{"send", false}}}}}},
       "remove_app", {{"name", "Mail"}}, Json(nullptr),
       Json{{"apps", Json::array()}, {"app_permissions", {{"Mail", {{"send", false}}}}}}},
      {"remove on a top level that is no object writes it back", Json::array({1}), "remove_app", {{"name", "Mail"}},
       Json(nullptr), Json::array({1})},
      {"get_apps without a file", std::nullopt, "get_apps", Json::object(), Json::array(), std::nullopt},
      {"get_apps when apps is no array", Json{{"apps", "x"}}, "get_apps", Json::object(), Json::array(), Json{{"apps", "x"}}},
      {"get_apps answers further members and odd elements as stored", Json{{"apps", {1, {{"name", "A"}, {"extra", true}}}}},
       "get_apps", Json::object(), Json::array({1, {{"name", "A"}, {"extra", true}}}),
       Json{{"apps", {1, {{"name", "A"}, {"extra", true}}}}}},
      {"get_app_permissions without a file", std::nullopt, "get_app_permissions", Json::object(), Json::object(), std::nullopt},
      {"get_app_permissions answers the settings beside the apps",
       Json{{"app_permissions", {{"Mail", {{"__ask_first", true}}}, {"__settings", {{"notify_blocked", true}}}}}},
       "get_app_permissions", Json::object(),
       Json{{"Mail", {{"__ask_first", true}}}, {"__settings", {{"notify_blocked", true}}}},
       Json{{"app_permissions", {{"Mail", {{"__ask_first", true}}}, {"__settings", {{"notify_blocked", true}}}}}}},
      {"get_app_permissions of another kind as stored", Json{{"app_permissions", 7}}, "get_app_permissions",
       Json::object(), Json(7), Json{{"app_permissions", 7}}},
      {"set with empty perms allows every tool", Json{{"app_permissions", {{"Mail", {{"send", false}}}}}},
       "set_app_permissions", {{"name", "Mail"}, {"perms", Json::object()}}, Json(nullptr),
       Json{{"app_permissions", {{"Mail", Json::object()}}}}},
      {"set replaces what the name held, no merging", Json{{"app_permissions", {{"Mail", {{"send", false}, {"read", false}}}}}},
       "set_app_permissions", {{"name", "Mail"}, {"perms", {{"read", true}, {"__ask_first", true}}}}, Json(nullptr),
       Json{{"app_permissions", {{"Mail", {{"read", true}, {"__ask_first", true}}}}}}},
      {"set when app_permissions holds an array", Json{{"app_permissions", Json::array()}}, "set_app_permissions",
       {{"name", "__settings"}, {"perms", {{"notify_blocked", true}}}}, Json(nullptr),
       Json{{"app_permissions", {{"__settings", {{"notify_blocked", true}}}}}}},
      {"set on a missing file creates it", std::nullopt, "set_app_permissions", {{"name", "A"}, {"perms", {{"t", false}}}},
       Json(nullptr), Json{{"app_permissions", {{"A", {{"t", false}}}}}}},
      {"set on a top level that is no object", Json("x"), "set_app_permissions", {{"name", "A"}, {"perms", Json::object()}},
       Error("Invalid state"), Json("x")},
      // Arguments are read before the body runs: nothing is written.
      {"an env value that is no text", std::nullopt, "add_app",
       {{"name", "A"}, {"command", "c"}, {"args", Json::array()}, {"env", {{"X", 1}}}},
       Error("invalid args `env` for command `add_app`: invalid type: integer `1`, expected a string"), std::nullopt},
      {"perms that are no object", std::nullopt, "set_app_permissions", {{"name", "A"}, {"perms", Json::array()}},
       Error("invalid args `perms` for command `set_app_permissions`: invalid type: sequence, expected a map"), std::nullopt},
      {"a switch that is no boolean", std::nullopt, "set_app_permissions", {{"name", "A"}, {"perms", {{"t", "no"}}}},
       Error("invalid args `perms` for command `set_app_permissions`: invalid type: string \"no\", expected a boolean"),
       std::nullopt},
      {"a missing name", std::nullopt, "remove_app", Json::object(),
       Error("invalid args `name` for command `remove_app`: command remove_app missing required key name"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(state_path());
    if (c.before) write_state(*c.before);
    Result<Json> answer = run(c.command, c.args);
    ASSERT_EQ(answer.ok(), c.answer.ok()) << (answer ? core::to_compact_json(*answer) : answer.error());
    if (answer) {
      EXPECT_EQ(*answer, *c.answer);
    } else {
      EXPECT_EQ(answer.error(), c.answer.error());
    }
    EXPECT_EQ(stored(), c.after);
  }
}

// Every object's members in ascending byte order, two-space indentation.
TEST_F(AppEntriesTest, AnEntryIsWrittenWithItsMembersInByteOrder) {
  ASSERT_OK(run("add_app", {{"name", "Mail"}, {"command", "node"}, {"args", {"a", "b"}}, {"env", {{"Z", "1"}, {"B", "2"}}}}));
  EXPECT_EQ(read_text(state_path()),
            "{\n"
            "  \"apps\": [\n"
            "    {\n"
            "      \"args\": [\n"
            "        \"a\",\n"
            "        \"b\"\n"
            "      ],\n"
            "      \"command\": \"node\",\n"
            "      \"enabled\": true,\n"
            "      \"env\": {\n"
            "        \"B\": \"2\",\n"
            "        \"Z\": \"1\"\n"
            "      },\n"
            "      \"name\": \"Mail\"\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST_F(AppEntriesTest, SecretValuesAreSealedAndNeverReachThePages) {
  const std::string already = core::seal_secret("earlier");
  ASSERT_TRUE(already.starts_with("enc:v1:"));
  ASSERT_OK(run("add_app", {{"name", "Mail"},
                              {"command", "node"},
                              {"args", Json::array()},
                              {"env",
                               {{"API_KEY", "k-123"}, {"PATH", "/usr/bin"}, {"github_token", already},
                                {"Passphrase", ""}, {"MONKEY_MODE", "on"}}}}));
  Json env = (*stored())["apps"][0]["env"];
  EXPECT_TRUE(env["API_KEY"].get<std::string>().starts_with("enc:v1:"));
  EXPECT_EQ(core::unseal_secret(env["API_KEY"].get<std::string>()), "k-123");
  EXPECT_EQ(env["github_token"], already);  // sealed once, never twice
  EXPECT_EQ(env["Passphrase"], "");         // nothing to seal
  EXPECT_TRUE(env["MONKEY_MODE"].get<std::string>().starts_with("enc:v1:"));  // holds KEY
  EXPECT_EQ(env["PATH"], "/usr/bin");

  Json listed = *run("get_apps");
  EXPECT_EQ(listed[0]["env"], (Json{{"API_KEY", "********"}, {"PATH", "/usr/bin"}, {"github_token", "********"},
                                   {"Passphrase", ""}, {"MONKEY_MODE", "********"}}));

  // The page stores the app again with what it read: the masked values keep the stored
  // secrets, a new value replaces one.
  ASSERT_OK(run("add_app", {{"name", "Mail"},
                              {"command", "node"},
                              {"args", Json::array()},
                              {"env", {{"API_KEY", "********"}, {"github_token", "new"}, {"PATH", "/bin"}}}}));
  env = (*stored())["apps"][0]["env"];
  EXPECT_EQ(core::unseal_secret(env["API_KEY"].get<std::string>()), "k-123");
  EXPECT_EQ(core::unseal_secret(env["github_token"].get<std::string>()), "new");
  EXPECT_EQ(env["PATH"], "/bin");

  // A stored plain value of a secret name (written before sealing existed) is masked too,
  // and a sealed value of a plain name is opened.
  write_state({{"apps", {{{"name", "A"}, {"env", {{"TOKEN", "plain"}, {"HOST", core::seal_secret("h")}, {"N", 3}}}}}}});
  EXPECT_EQ((*run("get_apps"))[0]["env"], (Json{{"TOKEN", "********"}, {"HOST", "h"}, {"N", 3}}));
}

// Secret arguments (the catalog's "--figma-api-key={v}", the value after
// "--access-token", a database address with a password) are stored sealed like env
// values, shown as the mask, and survive the pages storing the app again unchanged.
TEST_F(AppEntriesTest, SecretArgumentsAreSealedAndNeverReachThePages) {
  struct Arg {
    const char* given;
    const char* shown;  // what get_apps answers; the stored form is sealed exactly where it says "********"
  };
  const Arg rows[] = {
      {"-y", "-y"},
      {"figma-developer-mcp@0.13.2", "figma-developer-mcp@0.13.2"},
      {"--figma-api-key=figd_abc123", "********"},
      {"--access-token", "--access-token"},
      {"sbp_token_456", "********"},
      {"postgresql://alice:pa55word@db.example/mydb", "********"},
      {"postgresql://localhost/mydb", "postgresql://localhost/mydb"},
      {"--port=8080", "--port=8080"},
      {"API_KEY=", "API_KEY="},  // nothing to seal
  };
  std::vector<std::string> given, shown;
  for (const Arg& row : rows) {
    given.push_back(row.given);
    shown.push_back(row.shown);
  }
  const Json figma = {{"name", "Figma"}, {"command", "npx"}, {"args", given}, {"env", {{"FIGMA_TOKEN", "t-789"}}}};
  ASSERT_OK(run("add_app", figma));
  const std::string file = read_text(state_path());
  for (const char* secret : {"figd_abc123", "sbp_token_456", "pa55word", "t-789"}) {
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  }
  const Json stored_args = (*stored())["apps"][0]["args"];
  ASSERT_EQ(stored_args.size(), given.size());
  EXPECT_TRUE(stored_args[2].get<std::string>().starts_with("--figma-api-key=enc:v1:")) << stored_args[2];
  EXPECT_EQ(core::unsealed_arguments(stored_args.get<std::vector<std::string>>()), given);

  Json listed = *run("get_apps");
  EXPECT_EQ(listed[0]["args"], Json(shown));
  EXPECT_EQ(listed[0]["env"], (Json{{"FIGMA_TOKEN", "********"}}));

  // Load, change something else, store: nothing lost, nothing sealed twice.
  const Json again = {{"name", "Figma"}, {"command", "npx2"}, {"args", listed[0]["args"]}, {"env", listed[0]["env"]}};
  ASSERT_OK(run("add_app", again));
  EXPECT_EQ((*stored())["apps"][0]["args"], stored_args);
  EXPECT_EQ((*stored())["apps"][0]["command"], "npx2");
  EXPECT_EQ(core::unseal_secret((*stored())["apps"][0]["env"]["FIGMA_TOKEN"].get<std::string>()), "t-789");
  // A new value in place of the mask replaces the stored one.
  Json changed = listed[0]["args"];
  changed[4] = "sbp_new";
  ASSERT_OK(run("add_app", {{"name", "Figma"}, {"command", "npx"}, {"args", changed}}));
  const Json after = (*stored())["apps"][0]["args"];
  EXPECT_EQ(core::unseal_secret(after[4].get<std::string>()), "sbp_new");
  EXPECT_EQ(after[2], stored_args[2]);
  EXPECT_EQ(after[5], stored_args[5]);
}

// The text with every sealed value in it ("enc:v1:" and its Base64) as the mask.
std::string sealed_as_masks(std::string text) {
  static const std::regex sealed("enc:v1:[A-Za-z0-9+/=]*");
  return std::regex_replace(text, sealed, std::string(kMaskedSecret));
}

// Headers that carry a credential in every spelling remote-server bridges take ("--header"
// "Authorization: Bearer …", "-H", joined to "--header=" or to "-H", blanks around the
// name, "authorization=…", a scheme after any name or alone, a JSON argument of headers):
// sealed in the file where get_apps shows the mask, the header's name and the JSON
// around it kept, kept when the pages store what they were shown, and opened for the
// app's start. Plain headers stay as they are.
TEST_F(AppEntriesTest, CredentialHeadersAreSealedAfterTheirNames) {
  struct Arg {
    const char* given;
    const char* shown;  // what get_apps answers; the stored form is sealed exactly where it says "********"
  };
  const Arg rows[] = {
      {"https://mcp.example.com/sse", "https://mcp.example.com/sse"},
      {"--header", "--header"},
      {"Authorization: Bearer tok-bearer-4711", "Authorization: ********"},
      {"-H", "-H"},
      {"Authorization: Basic dXNlcjpzM2NyM3Q=", "Authorization: ********"},
      {"--header", "--header"},
      {"x-api-key:key-plain-0815", "x-api-key:********"},
      {"--header=X-Auth-Token: tok-joined-42", "--header=X-Auth-Token: ********"},
      {"-HAuthorization: Bearer tok-short-17", "-HAuthorization: ********"},
      {"-H", "-H"},
      {"Authorization : Bearer tok-blank-23", "Authorization : ********"},
      {"-H", "-H"},
      {" cookie: session=tok-name-29", " cookie: ********"},
      {"-H", "-H"},
      {"X-Custom: Token tok-custom-31", "X-Custom: ********"},
      {"-H", "-H"},
      {"Bearer tok-alone-37", "********"},
      {"authorization=Bearer tok-equals-41", "********"},
      {"--headers", "--headers"},
      {R"({"Authorization": "Bearer tok-json-43", "Accept": "text/plain"})",
       R"({"Authorization": "********", "Accept": "text/plain"})"},
      {R"({"url":"https://mcp.example.com","headers":{"X-API-Key":"tok-nested-47"}})",
       R"({"url":"https://mcp.example.com","headers":{"X-API-Key":"********"}})"},
      {"--header", "--header"},
      {"Accept: text/plain", "Accept: text/plain"},
      {"-H", "-H"},
      {"Content-Type: application/json", "Content-Type: application/json"},
      {"--header=User-Agent: tarvo/1", "--header=User-Agent: tarvo/1"},
  };
  const char* const secrets[] = {"tok-bearer-4711", "dXNlcjpzM2NyM3Q=", "key-plain-0815", "tok-joined-42",
                                 "tok-short-17",    "tok-blank-23",     "tok-name-29",    "tok-custom-31",
                                 "tok-alone-37",    "tok-equals-41",    "tok-json-43",    "tok-nested-47"};
  std::vector<std::string> given, shown;
  for (const Arg& row : rows) {
    given.push_back(row.given);
    shown.push_back(row.shown);
  }
  ASSERT_OK(run("add_app", {{"name", "Remote"}, {"command", "npx"}, {"args", given}}));
  const std::string file = read_text(state_path());
  for (const char* secret : secrets) EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  const Json stored_args = (*stored())["apps"][0]["args"];
  ASSERT_EQ(stored_args.size(), given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    SCOPED_TRACE(given[i]);
    const std::string stored_arg = stored_args[i].get<std::string>();
    // A value shown whole as the mask is sealed whole or after its "="; any other is
    // sealed exactly where the mask stands.
    if (shown[i] == kMaskedSecret) {
      EXPECT_NE(stored_arg.find("enc:v1:"), std::string::npos) << stored_arg;
    } else {
      EXPECT_EQ(sealed_as_masks(stored_arg), shown[i]);
    }
  }

  Json listed = *run("get_apps");
  EXPECT_EQ(listed[0]["args"], Json(shown));

  // Stored again as the pages were shown it: nothing lost, nothing sealed twice; the app
  // is started with the clear values, the JSON byte for byte.
  ASSERT_OK(run("add_app", {{"name", "Remote"}, {"command", "npx"}, {"args", listed[0]["args"]}}));
  EXPECT_EQ((*stored())["apps"][0]["args"], stored_args);
  auto snapshot = core::load_state_snapshot();
  ASSERT_OK(snapshot);
  ASSERT_EQ(snapshot->apps.size(), 1u);
  EXPECT_EQ(snapshot->apps[0].args, given);
}

// The secrets inside an argument (curl's user's password or a token as its user, a
// parameter of an address or a connection string, a variable passed through an option, a
// JSON header list) and inside an env value that is secret by its name or its content
// (JSON or a header in it, a scheme, an argument list): sealed in the file exactly where
// get_apps shows the mask, every other byte kept, kept when the pages store what they
// were shown, and opened for the app's start. A name that only begins with a credential
// word ("--tokenizer", TOKENIZER) keeps its value in the clear.
TEST_F(AppEntriesTest, SecretsInsideArgumentsAndEnvValuesAreSealedWhereTheyStand) {
  struct Row {
    const char* given;
    const char* shown;             // what get_apps answers; the stored form is sealed exactly where it says
    const char* stored = nullptr;  // "********", or where this says it
  };
  const Row args[] = {
      {"-u", "-u"},
      {"alice:pw-user-1", "alice:********"},
      {"-ubob:pw-joined-2", "-ubob:********"},
      {"--user=carol:pw-equals-3", "--user=carol:********"},
      {"https://h/mcp?v=1&token=tok-query-4", "https://h/mcp?v=1&token=********"},
      {"jdbc:postgresql://db/x?user=u&password=pw-jdbc-5", "jdbc:postgresql://db/x?user=u&password=********"},
      {"Server=db;User Id=sa;Password=pw-conn-6;", "Server=db;User Id=sa;Password=********;"},
      {"--env=GITHUB_TOKEN=tok-env-7", "--env=GITHUB_TOKEN=********"},
      {"--set=auth.token=tok-set-8", "--set=auth.token=********"},
      {R"({"headers":[{"name":"Authorization","value":"tok-list-9"}]})",
       R"({"headers":[{"name":"Authorization","value":"********"}]})"},
      {R"([["Authorization","tok-pair-10"]])", R"([["Authorization","********"]])"},
      {"--user", "--user"},
      {"1000:1000", "1000:1000"},
      {"https://h/mcp?v=1", "https://h/mcp?v=1"},
      {"-u", "-u"},
      {"sk_live_user-14:", "********"},
      {R"({"headers":[{"header":"X-API-Key","value":"tok-header-15"}]})",
       R"({"headers":[{"header":"X-API-Key","value":"********"}]})"},
      {"--tokenizer", "--tokenizer"},
      {"cl100k_base", "cl100k_base"},
      // A short password word and AUTH as options apart from their values; a service's
      // token under a name that says nothing.
      {"--pw", "--pw"},
      {"pw-short-24", "********"},
      {"--auth", "--auth"},
      {"tok-auth-25", "********"},
      {"X-Session: ghp_aB3dE5gH7kM9pQ2sT4wX6zY8aB3dE5gH7kM9", "X-Session: ********"},
      {"--max-tokens", "--max-tokens"},
      {"4096", "4096"},
      // A value joined to its option by ":", as by "="; the word after it is its own.
      {"--api-key:tok-colon-28", "********", "--api-key:********"},
      {"--verbose", "--verbose"},
      {"--auth:alice:pw-colon-29", "--auth:alice:********"},
      {"--port:8080", "--port:8080"},
      {"--header:X-Trace", "--header:X-Trace"},
      // A Windows program's "/" option joined by ":"; an option whose ":" ends it, with
      // its value apart; docker's path pair.
      {"/password:pw-slash-30", "********", "/password:********"},
      {"--password:", "--password:"},
      {"pw-apart-31", "********"},
      {"/keys:/keys:ro", "/keys:/keys:ro"},
      // A ":" standing alone between an option and its value, and blanks before one.
      {"--secret", "--secret"},
      {":", ":"},
      {"pw-lone-colon-32", "********"},
      {"--secret : pw-spaced-33", "********", "--secret :********"},
  };
  const std::map<std::string, Row> env = {
      {"MCP_HEADERS", {R"({"Authorization":"Bearer tok-env-json-11"})", R"({"Authorization":"********"})"}},
      {"GH_PAT", {"tok-env-pat-26", "********"}},
      {"CREDENTIALS", {"user:pw-env-27", "********"}},
      {"SESSION", {"xoxb-1234567890-1234567890123-aB3dE5gH7kM9pQ2sT4wX6zY8", "********"}},
      {"AUTHOR", {"Ann", "Ann"}},
      {"HEADERS", {"Authorization: Bearer tok-env-header-12", "Authorization: ********"}},
      {"AUTHORIZATION", {"Bearer tok-env-13", "********"}},
      {"HOST", {"db.example", "db.example"}},
      {"DB_PW", {"pw-env-17", "********"}},
      {"ARGS", {"--api-key tok-env-list-18 --verbose", "--api-key ******** --verbose"}},
      {"CMD", {"npx s --api-key 'tok-env-list-16' -v", "npx s --api-key '********' -v"}},
      {"TOKENIZER", {"cl100k_base", "cl100k_base"}},
      // Go's single-dash flags, not curl's joined user: sealed, the ":" of "enc:v1:" would
      // have parted a user from a password.
      {"GO_ARGS", {"-upstream-token=tok-go-19 -UDB_PW=pw-go-20", "-upstream-token=******** -UDB_PW=********"}},
      {"ADMIN", {"-u admin Server=db;Password=pw-admin-21", "-u admin Server=db;Password=********"}},
      // No shell reads the first (a lone quote); a shell takes the second's JSON quotes.
      {"GREETING", {"--greeting Don't --api-key tok-quote-22", "--greeting Don't --api-key ********"}},
      {"JSON_ARGS", {R"(--headers={"Authorization":"Bearer tok-json-23"} --verbose)",
                     R"(--headers={"Authorization":"********"} --verbose)"}},
  };
  const char* const secrets[] = {
      "pw-user-1",       "pw-joined-2",       "pw-equals-3",     "tok-query-4",     "pw-jdbc-5",
      "pw-conn-6",       "tok-env-7",         "tok-set-8",       "tok-list-9",      "tok-pair-10",
      "tok-env-json-11", "tok-env-header-12", "tok-env-13",      "sk_live_user-14", "tok-header-15",
      "tok-env-list-16", "pw-env-17",         "tok-env-list-18", "tok-go-19",       "pw-go-20",
      "pw-admin-21",     "tok-quote-22",      "tok-json-23",     "pw-short-24",     "tok-auth-25",
      "tok-env-pat-26",  "pw-env-27",         "tok-colon-28",    "pw-colon-29",
      "pw-slash-30",     "pw-apart-31",       "pw-lone-colon-32", "pw-spaced-33",
      "ghp_aB3dE5gH7kM9pQ2sT4wX6zY8aB3dE5gH7kM9",
      "xoxb-1234567890-1234567890123-aB3dE5gH7kM9pQ2sT4wX6zY8"};
  std::vector<std::string> given, shown, stored_form;
  for (const Row& row : args) {
    given.push_back(row.given);
    shown.push_back(row.shown);
    stored_form.push_back(row.stored != nullptr ? row.stored : row.shown);
  }
  Json given_env = Json::object(), shown_env = Json::object();
  std::map<std::string, std::string> clear_env;
  for (const auto& [name, row] : env) {
    given_env[name] = row.given;
    shown_env[name] = row.shown;
    clear_env[name] = row.given;
  }
  ASSERT_OK(run("add_app", {{"name", "Remote"}, {"command", "npx"}, {"args", given}, {"env", given_env}}));
  const std::string file = read_text(state_path());
  for (const char* secret : secrets) EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  const Json stored_app = (*stored())["apps"][0];
  for (size_t i = 0; i < given.size(); ++i) {
    EXPECT_EQ(sealed_as_masks(stored_app["args"][i].get<std::string>()), stored_form[i]) << given[i];
  }
  for (const auto& [name, row] : env) {
    EXPECT_EQ(sealed_as_masks(stored_app["env"][name].get<std::string>()), row.shown) << name;
  }

  Json listed = *run("get_apps");
  EXPECT_EQ(listed[0]["args"], Json(shown));
  EXPECT_EQ(listed[0]["env"], shown_env);

  ASSERT_OK(run("add_app", {{"name", "Remote"}, {"command", "npx"}, {"args", listed[0]["args"]},
                            {"env", listed[0]["env"]}}));
  EXPECT_EQ((*stored())["apps"][0], stored_app);
  auto snapshot = core::load_state_snapshot();
  ASSERT_OK(snapshot);
  ASSERT_EQ(snapshot->apps.size(), 1u);
  EXPECT_EQ(snapshot->apps[0].args, given);
  EXPECT_EQ(snapshot->apps[0].env, clear_env);
}

// A masked value sent back under a changed header name, or anywhere it stood for nothing
// stored, is refused with a text that asks for the value: the file stays as it was, so
// the mask is neither stored nor passed to the app, which still starts with the value
// stored before. Sent back where it stood, it keeps that value.
TEST_F(AppEntriesTest, AMaskSentBackElsewhereIsRefused) {
  const std::vector<std::string> given = {"-H", "Authorization: Bearer tok-4711", "--headers",
                                          R"({"headers":{"Cookie":"s=tok-0815"}})"};
  ASSERT_OK(run("add_app", {{"name", "Remote"},
                            {"command", "npx"},
                            {"args", given},
                            {"env", {{"API_KEY", "k-17"}, {"EXTRA", "-u sk_live_tok-31: -v"}}}}));
  const std::string file = read_text(state_path());
  const Json listed = (*run("get_apps"))[0];
  ASSERT_EQ(listed["args"], (Json{"-H", "Authorization: ********", "--headers", R"({"headers":{"Cookie":"********"}})"}));
  ASSERT_EQ(listed["env"]["EXTRA"], "-u ******** -v");  // the mask took the token's ":"

  struct Case {
    const char* what;
    Json args;
    Json env;
    const char* shown;  // the argument or env name the refusal names
  };
  const Case cases[] = {
      {"a changed header name", {"-H", "X-Api-Key: ********", "--headers", listed["args"][3]}, listed["env"],
       "X-Api-Key: ********"},
      {"joined to -H", {"-HAuthorization: ********", "--headers", listed["args"][3]}, listed["env"],
       "-HAuthorization: ********"},
      {"a JSON argument changed around its mask", {"-H", listed["args"][1], "--headers", R"({"Cookie":"********"})"},
       listed["env"], R"({"Cookie":"********"})"},
      {"an env value under another name", listed["args"], {{"API_TOKEN", "********"}}, "API_TOKEN"},
      {"a token as the joined user, without its colon", {"-u********"}, listed["env"], "-u********"},
      {"a token as the user in a changed env list", listed["args"],
       {{"API_KEY", "********"}, {"EXTRA", "-u ******** -vv"}}, "EXTRA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Json> answer = run("add_app", {{"name", "Remote"}, {"command", "npx"}, {"args", c.args}, {"env", c.env}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), fmt::format("Bitte gib den Wert für „{}“ ein: ******** steht nur für einen schon "
                                          "gespeicherten Wert.",
                                          c.shown));
    EXPECT_EQ(read_text(state_path()), file);
  }
  // Under another app's name the mask stands for nothing either.
  ASSERT_FALSE(run("add_app", {{"name", "Other"}, {"command", "npx"}, {"args", listed["args"]}}).ok());
  EXPECT_EQ(read_text(state_path()), file);

  auto snapshot = core::load_state_snapshot();
  ASSERT_OK(snapshot);
  ASSERT_EQ(snapshot->apps.size(), 1u);
  EXPECT_EQ(snapshot->apps[0].args, given);

  // Where it stood, the mask keeps the stored value; a new value beside it is taken.
  ASSERT_OK(run("add_app", {{"name", "Remote"},
                            {"command", "npx"},
                            {"args", {"-H", "Authorization: ********", "-H", "X-Api-Key: key-new-29"}},
                            {"env", listed["env"]}}));
  snapshot = core::load_state_snapshot();
  ASSERT_OK(snapshot);
  ASSERT_EQ(snapshot->apps.size(), 1u);
  EXPECT_EQ(snapshot->apps[0].args,
            (std::vector<std::string>{"-H", "Authorization: Bearer tok-4711", "-H", "X-Api-Key: key-new-29"}));
  EXPECT_EQ(read_text(state_path()).find("********"), std::string::npos);
}

TEST_F(AppEntriesTest, AFileThatCannotBeReadIsLeftAlone) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"not JSON", "{\"apps\": [", "EOF while parsing a list at line 1 column 10"},
      {"not UTF-8", "{\"apps\": \"\xff\"}", "stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_app_file("tarvo-state.json", c.bytes);
    for (const char* command : {"get_apps", "get_app_permissions"}) {
      auto answer = run(command);
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error(), c.error);
    }
    auto added = run("add_app", {{"name", "A"}, {"command", "c"}, {"args", Json::array()}});
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error(), c.error);
    EXPECT_FALSE(run("remove_app", {{"name", "A"}}).ok());
    EXPECT_EQ(read_text(state_path()), c.bytes);
  }
  // A folder where the file belongs: the system's text.
  std::filesystem::remove(state_path());
  std::filesystem::create_directory(state_path());
  auto answer = run("toggle_app", {{"name", "A"}, {"enabled", true}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Is a directory");
}

// A link in the file's place is never read through in the app-data folder (another user
// may have left it there): the command fails with the refusal, and neither the link nor
// what it leads to changes.
TEST_F(AppEntriesTest, AStateFileThatIsALink) {
  const std::string target = make_temp_dir("target") + "/elsewhere.json";
  {
    std::ofstream(target) << R"({"apps": []})";
  }
  std::filesystem::create_symlink(target, state_path());
  auto added = run("add_app", {{"name", "A"}, {"command", "c"}, {"args", Json::array()}});
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error().find(state_path() + " ist ein symbolischer Link"), std::string::npos) << added.error();
  EXPECT_TRUE(std::filesystem::is_symlink(state_path()));
  EXPECT_EQ(read_text(target), R"({"apps": []})");
}

}  // namespace
}  // namespace tarvo::apps
