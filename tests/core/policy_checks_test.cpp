// The policy's rules at the moment a client acts: order and wording of the refusals,
// blocked paths in every spelling, extensions, the size of what stands at the path, the
// app tool switches of policy and user, the client list and the forced activity log.
#include "core/policy_checks.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/state_snapshot.h"
#include "core/team_policy_fetch.h"
#include "tests/core/state_fixture.h"

namespace tarvo::core {
namespace {

using testing::StateTest;

TeamPolicy policy_of(const char* text) { return parse_team_policy(text).value(); }

// The reason inside a refusal's message, or "" when the operation may go ahead.
std::string reason_of(const std::optional<RpcFailure>& refusal) {
  if (!refusal) return "";
  EXPECT_EQ(refusal->code, -32005);
  const std::string prefix = "[POLICY] Keine Berechtigung durch deine Firma. ";
  const std::string suffix = " Wende dich an deinen IT-Administrator.";
  EXPECT_TRUE(refusal->message.starts_with(prefix) && refusal->message.ends_with(suffix)) << refusal->message;
  return refusal->message.substr(prefix.size(), refusal->message.size() - prefix.size() - suffix.size());
}

TEST(PolicyChecksTest, RefusalWording) {
  EXPECT_EQ(policy_refusal_text("Loeschen ist deaktiviert."),
            (RpcFailure{-32005, "[POLICY] Keine Berechtigung durch deine Firma. Loeschen ist deaktiviert. "
                                "Wende dich an deinen IT-Administrator."}));
}

TEST(PolicyChecksTest, RulesInOrder) {
  struct Case {
    const char* name;
    const char* policy;
    const char* path;
    const char* operation;
    const char* reason;  // "" for go ahead
  };
  const Case cases[] = {
      {"no keys: everything goes", "{}", "/a/b.exe", "delete", ""},
      {"allow_write null", R"({"allow_write": null})", "/a.txt", "write", ""},
      {"allow_write true", R"({"allow_write": true})", "/a.txt", "create", ""},
      {"allow_write false, create", R"({"allow_write": false})", "/a.txt", "create", "Schreibzugriff ist deaktiviert."},
      {"allow_write false, empty path", R"({"allow_write": false})", "", "write", "Schreibzugriff ist deaktiviert."},
      {"allow_write false does not stop delete", R"({"allow_write": false})", "/a.txt", "delete", ""},
      {"allow_delete false", R"({"allow_delete": false})", "/a.txt", "delete", "Loeschen ist deaktiviert."},
      {"allow_app_proxy false", R"({"allow_app_proxy": false})", "", "app_proxy",
       "App-Proxy ist von deiner Firma deaktiviert."},
      {"app_proxy has no path to block", R"({"allow_app_proxy": true, "blocked_paths": ["*"], "max_file_size_mb": 0})",
       "", "app_proxy", ""},
      // The first rule that refuses names the reason.
      {"flag before path", R"({"allow_write": false, "blocked_paths": ["geheim"]})", "/geheim/a.txt", "write",
       "Schreibzugriff ist deaktiviert."},
      {"path before extension", R"({"blocked_paths": ["geheim"], "allowed_extensions": ["pdf"]})", "/geheim/a.txt",
       "write", "Pfad ist gesperrt durch Firmen-Policy: geheim"},
      {"path rule for delete too", R"({"blocked_paths": ["geheim"]})", "/geheim/a.txt", "delete",
       "Pfad ist gesperrt durch Firmen-Policy: geheim"},
      {"extension only for write and create", R"({"allowed_extensions": ["pdf"]})", "/a.txt", "delete", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reason_of(check_policy_rules(policy_of(c.policy), c.path, c.operation)), c.reason);
  }
}

TEST(PolicyChecksTest, BlockedPathsInEverySpelling) {
  struct Case {
    const char* name;
    const char* entry;
    const char* path;
    bool refused;
  };
  const Case cases[] = {
      {"other separators and case", "C:\\Geheim", "c:/geheim/plan.txt", true},
      // A plain substring test: no regard to component boundaries.
      {"longer name", "C:\\Geheim", "C:\\Geheimnisse\\plan.txt", true},
      {"only stars and separators", "*\\/*", "/a/b.txt", false},
      {"stars dropped", "*.exe", "C:/tools/app.exe.txt", true},
      {"elsewhere", "/data/geheim", "/data/offen/plan.txt", false},
      // The spellings the tool resolves to the same file.
      {"dot-dot climbs into it", "C:\\Geheim", "C:/Docs/../Geheim/x.txt", true},
      {"dot segment", "/data/geheim", "/data/./geheim/x.txt", true},
      {"doubled separator", "/data/geheim", "/data//geheim/x.txt", true},
      {"doubled separator then dot-dot", "/data/geheim", "/data/x//../geheim/a.txt", true},
      {"percent-encoded", "/data/geheim", "/data/%47eheim/x.txt", true},
      {"percent-encoded slash", "/data/geheim", "/data%2Fgeheim/x.txt", true},
      {"file address", "/data/geheim", "file:///data/Geheim/x.txt", true},
      {"decomposed umlaut", "/data/Prüfung", "/data/Pru\xCC\x88" "fung/x.txt", true},
      {"upper case", "/data/geheim", "/DATA/GEHEIM", true},
      {"dot-dot leaving it", "/data/geheim", "/data/offen/x/../y.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TeamPolicy policy;
    policy.blocked_paths = {"nichts-dergleichen", c.entry};
    const std::string expected = c.refused ? std::string("Pfad ist gesperrt durch Firmen-Policy: ") + c.entry : "";
    EXPECT_EQ(reason_of(check_policy_rules(policy, c.path, "write")), expected);
  }
}

TEST(PolicyChecksTest, Extensions) {
  TeamPolicy policy = policy_of(R"({"allowed_extensions": ["PDF", "..docx"]})");
  struct Case {
    const char* path;
    const char* refused_extension;  // "" for go ahead
  };
  const Case cases[] = {
      {"/a/report.Pdf", ""},
      {"C:\\a\\brief.DOCX", ""},
      {"/a/notes.txt", "txt"},
      {"/a/NOTES.TXT", "txt"},
      {"/a/Makefile", ""},
      {"/a/.env", ""},
      {"/a/archive.tar.gz", "gz"},
      {"/a/dir.d/file", ""},
      {"/a/trailing.", ""},
      {"/a/b.pdf/..", ""},
      {"", ""},
      // The spellings the tool resolves: the real target's extension counts.
      {"/a/notes%2Etxt", "txt"},
      {"/a/notes.txt/.", "txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string expected =
        *c.refused_extension ? fmt::format("Dateityp '.{}' ist von deiner Firma nicht erlaubt.", c.refused_extension) : "";
    EXPECT_EQ(reason_of(check_policy_rules(policy, c.path, "create")), expected);
  }
}

class PolicyChecksFileTest : public StateTest {
 protected:
  std::string file_of_size(const std::string& name, uintmax_t size) {
    std::string path = make_temp_dir("size") + "/" + name;
    std::ofstream(path, std::ios::binary).put('x');
    std::filesystem::resize_file(path, size);
    return path;
  }
  void put_state(const Json& state) {
    write_state(state);
    invalidate_state_cache();
  }
  std::string policy_file(const std::string& text) {
    std::string path = make_temp_dir("policy") + "/policy.json";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(PolicyChecksFileTest, SizeOfWhatStandsAtThePath) {
  struct Case {
    const char* name;
    uint64_t max_mb;
    uintmax_t size;  // 0: no file at the path
    const char* operation;
    bool refused;
  };
  const Case cases[] = {
      {"just below 11 MiB", 10, 11'534'335, "write", false},
      {"11 MiB", 10, 11'534'336, "write", true},
      {"delete of a large file", 10, 11'534'336, "delete", true},
      {"limit 0, just below 1 MiB", 0, 1'048'575, "write", false},
      {"limit 0, 1 MiB", 0, 1'048'576, "create", true},
      {"no file yet", 0, 0, "write", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TeamPolicy policy;
    policy.max_file_size_mb = c.max_mb;
    const std::string path = c.size > 0 ? file_of_size("big file.bin", c.size) : root() + "/neu.bin";
    const std::string expected =
        c.refused ? fmt::format("Datei ueberschreitet das erlaubte Maximum von {} MB.", c.max_mb) : "";
    EXPECT_EQ(reason_of(check_policy_rules(policy, path, c.operation)), expected);
  }
  // The file the tool will open, also when the argument is percent-encoded.
  TeamPolicy policy;
  policy.max_file_size_mb = 0;
  std::string path = file_of_size("big file.bin", 1'048'576);
  path.replace(path.find(' '), 1, "%20");
  EXPECT_NE(reason_of(check_policy_rules(policy, path, "write")), "");
  // The extension rule comes before the size rule.
  policy.allowed_extensions = {"txt"};
  EXPECT_THAT(reason_of(check_policy_rules(policy, file_of_size("x.bin", 1'048'576), "write")),
              ::testing::HasSubstr("Dateityp '.bin'"));
}

TEST_F(PolicyChecksFileTest, PolicyInForce) {
  // No policy in force: everything goes, whatever an earlier policy blocked.
  put_state(Json::object());
  EXPECT_EQ(check_team_policy("/geheim/a.txt", "write"), std::nullopt);
  EXPECT_FALSE(policy_forces_activity_log());

  put_state(Json{{"policy_source", policy_file(R"({"blocked_paths": ["geheim"], "force_activity_log": true})")}});
  EXPECT_EQ(reason_of(check_team_policy("/geheim/a.txt", "write")), "Pfad ist gesperrt durch Firmen-Policy: geheim");
  EXPECT_EQ(check_team_policy("/offen/a.txt", "write"), std::nullopt);
  // Several targets of one operation: the first refusal in their order.
  EXPECT_EQ(reason_of(check_team_policy(std::vector<std::string>{"/offen/a.txt", "/geheim/b.txt"}, "write")),
            "Pfad ist gesperrt durch Firmen-Policy: geheim");
  EXPECT_EQ(check_team_policy(std::vector<std::string>{}, "write"), std::nullopt);
  EXPECT_TRUE(policy_forces_activity_log());

  for (const char* flag : {R"({"force_activity_log": false})", "{}"}) {
    put_state(Json{{"policy_source", policy_file(flag)}});
    EXPECT_FALSE(policy_forces_activity_log()) << flag;
  }
}

TEST(PolicyChecksTest, ClientList) {
  struct Case {
    const char* name;
    std::optional<const char*> policy;
    const char* ki_id;
    bool allowed;
  };
  const Case cases[] = {
      {"no policy", std::nullopt, "claude", true},
      {"no policy, no id", std::nullopt, "", true},
      {"no list", "{}", "claude", true},
      {"null list", R"({"allowed_ki": null})", "", true},
      {"empty list admits all", R"({"allowed_ki": []})", "", true},
      {"listed", R"({"allowed_ki": ["claude", "cursor"]})", "cursor", true},
      {"case counts", R"({"allowed_ki": ["claude"]})", "Claude", false},
      {"not listed", R"({"allowed_ki": ["claude"]})", "codex", false},
      // A server started without "--ki=" must not walk around the list.
      {"empty id against a list", R"({"allowed_ki": ["claude"]})", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TeamPolicy> policy;
    if (c.policy) policy = policy_of(*c.policy);
    EXPECT_EQ(is_ki_allowed(policy, c.ki_id), c.allowed);
  }
}

TEST(PolicyChecksTest, AppToolSwitches) {
  struct Case {
    const char* name;
    std::optional<const char*> policy_switches;  // the policy's app_permissions
    std::optional<const char*> user_switches;    // the state's app_permissions
    const char* app;
    const char* tool;
    bool enabled;
  };
  const Case cases[] = {
      // An app without switches of its own is off until the page stores its first map;
      // a social bridge keeps its tools.
      {"nothing anywhere", std::nullopt, std::nullopt, "Mail", "send", false},
      {"nothing anywhere, bridge", std::nullopt, std::nullopt, "Social_Meta", "post", true},
      // Only the bridge families are bridges; a user's app that merely begins "social_" is not.
      {"nothing anywhere, app named social_", std::nullopt, std::nullopt, "social_helper", "post", false},
      {"nothing anywhere, the bare prefix", std::nullopt, std::nullopt, "social_", "post", false},
      {"nothing anywhere, a platform word is no family", std::nullopt, std::nullopt, "social_instagram", "post", false},
      {"policy on without user switches", R"({"mail": {"send": true}})", std::nullopt, "Mail", "send", true},
      {"policy off beats user on", R"({"Mail": {"send": false}})", R"({"mail": {"send": true}})", "mail", "send", false},
      {"policy on beats user off", R"({"mail": {"send": true}})", R"({"mail": {"send": false}})", "Mail", "send", true},
      {"policy text decides nothing", R"({"Mail": {"send": "nein"}})", R"({"mail": {"send": false}})", "mail", "send",
       false},
      // In the policy the search goes on past a matching app without a boolean.
      {"policy: later matching member decides", R"({"MAIL": {"other": true}, "mail": {"send": true}})", std::nullopt,
       "Mail", "send", true},
      {"policy: tool name is exact", R"({"mail": {"Send": false}})", R"({"mail": {}})", "mail", "send", true},
      {"policy not an object", "[1]", R"({"mail": {"send": false}})", "mail", "send", false},
      {"user: empty object means on", std::nullopt, R"({"Mail": {}})", "mail", "send", true},
      {"user: a text means on", std::nullopt, R"({"Mail": {"send": "ask"}})", "mail", "send", true},
      {"user: off", std::nullopt, R"({"Mail": {"send": false}})", "MAIL", "send", false},
      // In the user's switches the first matching app decides alone, even without the tool.
      {"user: first match decides", std::nullopt, R"({"MAIL": {}, "mail": {"send": false}})", "mail", "send", true},
      {"user: value no object", std::nullopt, R"({"mail": false})", "mail", "send", true},
      {"user: other app", std::nullopt, R"({"kalender": {"send": false}})", "mail", "send", false},
      {"user: other app, bridge", std::nullopt, R"({"kalender": {"send": false}})", "social_meta", "send", true},
      {"user: other app, app named social_", std::nullopt, R"({"kalender": {"send": false}})", "social_helper", "send",
       false},
      {"user: not an object", std::nullopt, R"("aus")", "mail", "send", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TeamPolicy> policy;
    if (c.policy_switches) {
      policy.emplace();
      policy->app_permissions = parse_json(*c.policy_switches).value();
    }
    std::optional<Json> user;
    if (c.user_switches) user = parse_json(*c.user_switches).value();
    EXPECT_EQ(app_tool_switch(policy, user, c.app, c.tool), c.enabled);
  }
}

TEST_F(PolicyChecksFileTest, AppToolSwitchesFromPolicyAndState) {
  put_state(Json{{"policy_source", policy_file(R"({"app_permissions": {"Mail": {"send": false}}})")},
                 {"app_permissions", {{"mail", {{"send", true}, {"read", false}}}}}});
  const StateSnapshot snapshot = cached_state_snapshot().value();
  const std::optional<TeamPolicy> policy = effective_team_policy(snapshot);
  EXPECT_FALSE(app_tool_switch(policy, snapshot.app_permissions, "mail", "send"));  // the policy first
  EXPECT_FALSE(app_tool_switch(policy, snapshot.app_permissions, "Mail", "read"));  // then the user's switch
  EXPECT_TRUE(app_tool_switch(policy, snapshot.app_permissions, "Mail", "list"));
}

}  // namespace
}  // namespace tarvo::core
