// The tools/list answer: the whole own list against a golden file written from the
// catalogue's text by a separate route, the published names and flags, the catalogue's
// schema rules, the closed-gate answers, app tools from a fake registry, the gates that
// current_tool_list repeats, and the fingerprint with its hash.
#include "mcp/tool_list.h"
#include "mcp/request_gates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/json.h"
#include "mcp/app_registry.h"
#include "mcp/tool_catalogue.h"
#include "mcp/tool_list_fingerprint.h"
#include "tests/mcp/mcp_fixture.h"

namespace tarvo::mcp {
namespace {

using core::Json;

std::string read_golden(const std::string& name) {
  return testing::file_text((std::filesystem::path(__FILE__).parent_path() / "golden" / name).string());
}

std::vector<std::string> names_of(const Json& result) {
  std::vector<std::string> names;
  for (const auto& tool : result.at("tools")) names.push_back(tool.value("name", std::string("<kein Name>")));
  return names;
}

// Every test starts without apps and with the gates' policy answering "no policy".
class ToolListTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    set_allowed_ki_source_for_testing([] { return std::optional<std::vector<std::string>>(); });
  }
  // Runs `apps`, each with a stored switch map of its own that leaves every tool on (an
  // app without one publishes nothing; see AnAppWithoutSwitchesPublishesNothing).
  void install_apps(std::vector<RunningAppTools> apps, bool with_switches = true) {
    Json switches = Json::object();
    for (const RunningAppTools& app : apps) switches[app.name] = Json::object();
    state(with_switches ? Json{{"app_permissions", switches}} : Json::object());
    AppRegistryHooks hooks;
    hooks.running_app_tools = [apps] { return apps; };
    install_app_registry(std::move(hooks));
  }
  // The app tools of the answer: everything after the 27 own tools.
  static Json app_part(const Json& result) {
    const Json& tools = result.at("tools");
    EXPECT_GE(tools.size(), 27u);
    return Json(std::vector<Json>(tools.begin() + 27, tools.end()));
  }
};

TEST_F(ToolListTest, OwnListMatchesGoldenAnswerByteForByte) {
  EXPECT_EQ(core::to_compact_json(build_tool_list()) + "\n", read_golden("tools_list.json"));
  // What the server answers is written once and shared between answers.
  EXPECT_EQ(*tool_list_text() + "\n", read_golden("tools_list.json"));
  EXPECT_EQ(tool_list_text(), tool_list_text());
}

// Position, published name and the four flags (read-only, destructive, idempotent,
// open world) of every own tool.
TEST_F(ToolListTest, OwnToolsInOrderWithNamesTitlesAndAnnotations) {
  struct Row {
    const char* name;
    bool read_only, destructive, idempotent, open_world;
  };
  const Row rows[] = {
      {"tarvo_hilfe", true, false, true, false},  // published without a second prefix
      {"tarvo_write_file", false, false, false, false},
      {"tarvo_create_directory", false, false, false, false},
      {"tarvo_delete_file", false, true, false, false},
      {"tarvo_copy_file", false, false, false, false},
      {"tarvo_move_file", false, true, false, false},
      {"tarvo_rename_file", false, true, false, false},
      {"tarvo_prepare_for_editing", false, false, false, false},
      {"tarvo_patch_text", false, false, false, false},
      {"tarvo_save_file", false, false, false, false},
      {"tarvo_list_files", true, false, true, false},
      {"tarvo_bild_info", true, false, true, false},
      {"tarvo_bild_zuschneiden", false, false, false, false},
      {"tarvo_bild_skalieren", false, false, false, false},
      {"tarvo_bild_ecken_abrunden", false, false, false, false},
      {"tarvo_bild_konvertieren", false, false, false, false},
      {"tarvo_bild_zusammenfuegen", false, false, false, false},
      {"tarvo_save_file_chunked", false, false, false, false},
      {"tarvo_read_file", true, false, true, false},
      {"tarvo_read_file_base64_chunk", true, false, true, false},
      {"tarvo_get_file_info", true, false, true, false},
      {"tarvo_read_file_lines", true, false, true, false},
      {"tarvo_search_in_files", true, false, true, false},
      {"tarvo_diff_files", true, false, true, false},
      {"tarvo_store_knowledge", false, false, false, false},
      {"tarvo_list_projects", true, false, true, false},
      {"tarvo_list_root_folders", true, false, true, false},
  };
  const Json result = build_tool_list();
  ASSERT_EQ(result.size(), 1u);  // "tools" only: no cursor
  const Json& tools = result.at("tools");
  ASSERT_EQ(tools.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const Json& tool = tools[i];
    EXPECT_EQ(tool.at("name"), rows[i].name);
    const std::string catalogue_name = own_tool_catalogue()[i].name;
    EXPECT_EQ(tool.at("title"), "Tarvo · " + catalogue_name);
    EXPECT_EQ(tool.at("description"), "[Tarvo] " + own_tool_catalogue()[i].description);
    EXPECT_EQ(tool.at("annotations"), tool_annotations(rows[i].read_only, rows[i].destructive,
                                                       rows[i].idempotent, rows[i].open_world));
    EXPECT_EQ(tool.size(), 5u);
  }
  EXPECT_EQ(core::to_compact_json(tools[1].at("annotations")),
            R"({"destructiveHint":false,"idempotentHint":false,"openWorldHint":false,"readOnlyHint":false})");
}

// The rules every own schema keeps, so that an edit of the catalogue file cannot slip in
// a default, a range or a required argument that does not exist.
TEST_F(ToolListTest, CatalogueSchemasKeepTheirShape) {
  const std::set<std::string> allowed_members = {"type", "description", "enum", "items"};
  const std::set<std::string> allowed_types = {"string", "integer", "boolean", "array"};
  std::set<std::string> names;
  for (const ToolDescriptor& tool : own_tool_catalogue()) {
    SCOPED_TRACE(tool.name);
    EXPECT_TRUE(names.insert(tool.name).second) << "doppelt";
    EXPECT_FALSE(tool.description.empty());
    const Json& schema = tool.input_schema;
    for (const auto& [member, value] : schema.items()) {
      EXPECT_TRUE(member == "type" || member == "properties" || member == "required") << member;
    }
    for (const auto& [argument, property] : schema.at("properties").items()) {
      SCOPED_TRACE(argument);
      for (const auto& [member, value] : property.items()) EXPECT_TRUE(allowed_members.count(member)) << member;
      ASSERT_TRUE(property.at("type").is_string());
      EXPECT_TRUE(allowed_types.count(property.at("type").get<std::string>()));
      EXPECT_EQ(property.contains("items"), property.at("type") == "array");
      if (property.contains("items")) {
        EXPECT_EQ(property.at("items"), Json({{"type", "string"}}));
      }
      if (property.contains("enum")) {
        for (const auto& value : property.at("enum")) EXPECT_TRUE(value.is_string());
      }
    }
    if (schema.contains("required")) {
      ASSERT_TRUE(schema.at("required").is_array());
      EXPECT_FALSE(schema.at("required").empty());
      for (const auto& argument : schema.at("required")) {
        EXPECT_TRUE(schema.at("properties").contains(argument.get<std::string>())) << argument;
      }
    }
  }
  EXPECT_EQ(names.size(), 27u);
  EXPECT_FALSE(names.count("run_node_script"));  // callable, never listed
}

TEST_F(ToolListTest, CatalogueReaderNamesTheFaultyEntry) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"name":"x"})", "Werkzeugkatalog: keine Liste"},
      {R"([{"name":"x","description":"d","inputSchema":{"type":"object","properties":{}}},
          {"name":"y","inputSchema":{"type":"object","properties":{}}}])",
       "Werkzeugkatalog: Eintrag 2: 'description' fehlt oder ist kein Text"},
      {R"([{"name":"","description":"d","inputSchema":{"type":"object","properties":{}}}])",
       "Werkzeugkatalog: Eintrag 1: 'name' fehlt oder ist kein Text"},
      {R"([{"name":"x","description":"d","inputSchema":{"type":"array","properties":{}}}])",
       "Werkzeugkatalog: Eintrag 1: 'inputSchema.type' ist nicht \"object\""},
      {R"([{"name":"x","description":"d","inputSchema":{"type":"object"}}])",
       "Werkzeugkatalog: Eintrag 1: 'inputSchema.properties' fehlt oder ist kein Objekt"},
      {R"([7])", "Werkzeugkatalog: Eintrag 1: kein Objekt"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_tool_catalogue(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error);
  }
  auto broken = parse_tool_catalogue("[");
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().starts_with("Werkzeugkatalog: ")) << broken.error();
}

TEST_F(ToolListTest, ClosedGateAnswersHoldOneBareTool) {
  EXPECT_EQ(core::to_compact_json(paused_tool_list()),
            R"({"tools":[{"description":"Tarvo ist aktuell pausiert. Bitte oeffne die Tarvo-App und klicke auf )"
            R"(den Power-Knopf, um Tarvo wieder zu aktivieren. Danach starte diese KI-App neu.",)"
            R"("inputSchema":{"properties":{},"type":"object"},"name":"tarvo_pausiert"}]})");
  EXPECT_EQ(core::to_compact_json(ki_paused_tool_list()),
            R"({"tools":[{"description":"Tarvo hat den Zugriff fuer diese KI-App pausiert. Oeffne Tarvo -> KI )"
            R"(verbinden und schalte diese App dort wieder auf Ein.",)"
            R"("inputSchema":{"properties":{},"type":"object"},"name":"tarvo_ki_pausiert"}]})");
  EXPECT_EQ(core::to_compact_json(ki_blocked_tool_list("claude, cursor")),
            R"({"tools":[{"description":"[POLICY] Diese KI-App ist von deiner Firma nicht erlaubt. Erlaubte )"
            R"(KI-Apps: claude, cursor. Bitte wende dich an deinen IT-Administrator.",)"
            R"("inputSchema":{"properties":{},"type":"object"},"name":"tarvo_ki_gesperrt"}]})");
}

TEST_F(ToolListTest, AppToolsAreRenamedSortedAndPublishedAfterOwnTools) {
  install_apps({{"Mein CRM",
                 {{{"name", "kunden_lesen"}, {"description", "Liest Kunden"}, {"inputSchema", {{"type", "object"}}}},
                  {{"name", "kunde_anlegen"}, {"description", "Legt an"}, {"x-extra", 1}}}}});
  const Json apps = app_part(build_tool_list());
  const Json expected = Json::parse(R"([
    {"annotations":{"destructiveHint":false,"idempotentHint":false,"openWorldHint":true,"readOnlyHint":false},
     "description":"[Tarvo · Mein CRM] Legt an","name":"tarvo_app_mein_crm_kunde_anlegen",
     "title":"Tarvo · app_mein_crm_kunde_anlegen","x-extra":1},
    {"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":true,"readOnlyHint":true},
     "description":"[Tarvo · Mein CRM] Liest Kunden","inputSchema":{"type":"object"},
     "name":"tarvo_app_mein_crm_kunden_lesen","title":"Tarvo · app_mein_crm_kunden_lesen"}])");
  EXPECT_EQ(apps, expected);
  // The answered text (own tools written once, app tools per call) is the tree's text.
  EXPECT_EQ(*tool_list_text(), core::to_compact_json(build_tool_list()));
}

// Each row: the tools of one app "A" and the names that come out, in order.
TEST_F(ToolListTest, AppToolSortingIsByBytesAndKeepsTheFirstOfEqualNames) {
  const struct {
    const char* label;
    std::vector<Json> tools;
    std::vector<std::string> names;
  } cases[] = {
      // Upper case sorts before lower case, and a UTF-8 lead byte after every ASCII letter.
      {"bytes",
       {{{"name", "zeta"}}, {{"name", "älter"}}, {{"name", "alpha"}}, {{"name", "Alpha"}}},
       {"tarvo_app_a_Alpha", "tarvo_app_a_alpha", "tarvo_app_a_zeta", "tarvo_app_a_älter"}},
      // A prefix sorts first; "_" (0x5F) sorts before "n".
      {"prefix", {{{"name", "ab_c"}}, {{"name", "ab"}}, {{"name", "abn"}}},
       {"tarvo_app_a_ab", "tarvo_app_a_ab_c", "tarvo_app_a_abn"}},
      // A tool without a text name counts as the empty name.
      {"no name", {{{"name", "b"}}, {{"name", 5}}}, {"tarvo_app_a_", "tarvo_app_a_b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    install_apps({{"A", c.tools}});
    EXPECT_EQ(names_of(Json{{"tools", app_part(build_tool_list())}}), c.names);
  }

  install_apps({{"A", {{{"name", "x"}, {"description", "eins"}}, {{"name", "x"}, {"description", "zwei"}}}}});
  const Json same_app = app_part(build_tool_list());
  ASSERT_EQ(same_app.size(), 1u);
  EXPECT_EQ(same_app[0].at("description"), "[Tarvo · A] eins");

  // Two entries whose keys meet: the earlier entry's tool stays.
  install_apps({{"My App", {{{"name", "x"}, {"description", "erste"}}}},
                {"my app", {{{"name", "x"}, {"description", "zweite"}}}}});
  const Json two_apps = app_part(build_tool_list());
  ASSERT_EQ(two_apps.size(), 1u);
  EXPECT_EQ(two_apps[0].at("name"), "tarvo_app_my_app_x");
  EXPECT_EQ(two_apps[0].at("description"), "[Tarvo · My App] erste");
}

TEST_F(ToolListTest, AppToolPublishingEdgeCases) {
  const Json own_title = {{"name", "t"}, {"title", "Eigener Titel"}, {"annotations", {{"readOnlyHint", true}}}};
  install_apps({{"Büro Ärger",
                 {own_title,
                  {{"name", "ohne_text"}, {"description", 42}},
                  {{"name", "daten_info"}},
                  {{"name", "daten_infos"}},
                  "kein objekt"}}});
  const Json apps = app_part(build_tool_list());
  ASSERT_EQ(apps.size(), 5u);
  // The non-object element sorts as the empty name, so first, and passes unchanged.
  EXPECT_EQ(apps[0], "kein objekt");
  EXPECT_EQ(apps[1].at("name"), "tarvo_app_büro_ärger_daten_info");
  EXPECT_EQ(apps[1].at("annotations"), tool_annotations(true, false, true, true));
  EXPECT_EQ(apps[2].at("name"), "tarvo_app_büro_ärger_daten_infos");
  EXPECT_EQ(apps[2].at("annotations"), tool_annotations(false, false, false, true));
  EXPECT_EQ(apps[3].at("name"), "tarvo_app_büro_ärger_ohne_text");
  EXPECT_EQ(apps[3].at("description"), "[Tarvo · Büro Ärger] ");  // ends in a space
  // Title and annotations the app gave are kept; name and description are still rewritten.
  EXPECT_EQ(apps[4].at("name"), "tarvo_app_büro_ärger_t");
  EXPECT_EQ(apps[4].at("description"), "[Tarvo · Büro Ärger] ");
  EXPECT_EQ(apps[4].at("title"), "Eigener Titel");
  EXPECT_EQ(apps[4].at("annotations"), Json({{"readOnlyHint", true}}));
}

TEST_F(ToolListTest, SwitchedOffAppToolsAreLeftOutAndChangeTheFingerprint) {
  install_apps({{"Mail", {{{"name", "senden"}}, {{"name", "postfach_lesen"}}}}});
  std::vector<std::pair<std::string, std::string>> asked;
  bool senden_on = false;
  install_app_tool_switch_for_testing([&](const std::string& app, const std::string& tool) {
    asked.emplace_back(app, tool);
    return tool != "senden" || senden_on;
  });
  const Json off = build_tool_list();
  EXPECT_EQ(names_of(Json{{"tools", app_part(off)}}), std::vector<std::string>{"tarvo_app_mail_postfach_lesen"});
  // Asked with the name as registered and the tool's own name.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"Mail", "senden"}, {"Mail", "postfach_lesen"}}));
  const uint64_t before = current_tool_list_for("");
  senden_on = true;
  EXPECT_EQ(app_part(build_tool_list()).size(), 2u);
  EXPECT_NE(current_tool_list_for(""), before);
}

// A newly added app runs within seconds of being stored, before the page has written its
// first switches: until then none of its tools is published. A social bridge is switched
// on by its account and publishes without a map.
TEST_F(ToolListTest, AnAppWithoutSwitchesPublishesNothing) {
  install_apps({{"Neu", {{{"name", "liste_lesen"}}, {{"name", "alles_loeschen"}}}},
                {"social_meta", {{{"name", "whoami"}}}}},
               false);
  EXPECT_EQ(names_of(Json{{"tools", app_part(build_tool_list())}}),
            std::vector<std::string>{"tarvo_app_social_meta_whoami"});
  state(Json{{"app_permissions", {{"neu", {{"alles_loeschen", false}}}}}});
  EXPECT_EQ(names_of(Json{{"tools", app_part(build_tool_list())}}),
            (std::vector<std::string>{"tarvo_app_neu_liste_lesen", "tarvo_app_social_meta_whoami"}));
}

// What current_tool_list answers for a state file, an AI id and a policy client list.
TEST_F(ToolListTest, CurrentToolListRepeatsTheGates) {
  enum class Answer { kFull, kPaused, kKiPaused, kBlocked };
  const struct {
    const char* label;
    std::optional<std::string> state;  // nothing: no state file
    std::string ki_id;
    std::vector<std::string> allowed_ki;
    Answer answer;
    std::string blocked_ids = {};
  } cases[] = {
      {"no state file", std::nullopt, "claude", {}, Answer::kFull},
      {"switched off", R"({"tarvo_enabled":false})", "", {}, Answer::kPaused},
      {"switched off wins over the other gates", R"({"tarvo_enabled":false,"disabled_ki":["claude"]})", "claude",
       {"cursor"}, Answer::kPaused},
      {"the text false is no switch", R"({"tarvo_enabled":"false"})", "", {}, Answer::kFull},
      {"switched on", R"({"tarvo_enabled":true})", "", {}, Answer::kFull},
      {"top level not an object", R"([false])", "", {}, Answer::kFull},
      {"client paused", R"({"disabled_ki":[1,"claude"]})", "claude", {}, Answer::kKiPaused},
      {"pause compares case", R"({"disabled_ki":["Claude"]})", "claude", {}, Answer::kFull},
      // No AI id: the pause does not apply, but an empty id is not among allowed clients.
      {"no AI id is never paused", R"({"disabled_ki":[""]})", "", {}, Answer::kFull},
      {"no AI id is not an allowed client", R"({})", "", {"cursor"}, Answer::kBlocked, "cursor"},
      {"not allowed", R"({})", "claude", {"chatgpt", "cursor"}, Answer::kBlocked, "chatgpt, cursor"},
      {"allowed compares case", R"({})", "Claude", {"claude"}, Answer::kBlocked, "claude"},
      {"allowed", R"({})", "claude", {"cursor", "claude"}, Answer::kFull},
      {"empty client list", R"({})", "claude", {}, Answer::kFull},
      // A state that cannot be read opens the switch and the pause, not the policy.
      {"state not JSON", R"({"tarvo_enabled":false,)", "claude", {}, Answer::kFull},
      {"state not JSON, policy still applies", R"({"disabled_ki":["claude"],)", "claude", {"cursor"},
       Answer::kBlocked, "cursor"},
      {"state not UTF-8", "{\"tarvo_enabled\":false,\"x\":\"\xff\"}", "", {}, Answer::kFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(state_path());
    if (c.state) write_app_file("tarvo-state.json", *c.state);
    const std::vector<std::string> allowed = c.allowed_ki;
    set_allowed_ki_source_for_testing([allowed] { return std::optional<std::vector<std::string>>(allowed); });
    Json expected;
    switch (c.answer) {
      case Answer::kFull: expected = build_tool_list(); break;
      case Answer::kPaused: expected = paused_tool_list(); break;
      case Answer::kKiPaused: expected = ki_paused_tool_list(); break;
      case Answer::kBlocked: expected = ki_blocked_tool_list(c.blocked_ids); break;
    }
    EXPECT_EQ(current_tool_list_for(c.ki_id), tool_list_fingerprint(expected));
  }
}

TEST_F(ToolListTest, FingerprintIgnoresOrderAndSeesContent) {
  const Json list = build_tool_list();
  Json reversed = list;
  std::reverse(reversed["tools"].begin(), reversed["tools"].end());
  EXPECT_EQ(tool_list_fingerprint(list), tool_list_fingerprint(build_tool_list()));
  EXPECT_EQ(tool_list_fingerprint(list), tool_list_fingerprint(reversed));
  EXPECT_EQ(current_tool_list_for(""), tool_list_fingerprint(list));

  Json changed = list;
  changed["tools"][5]["description"] = "anders";
  EXPECT_NE(tool_list_fingerprint(changed), tool_list_fingerprint(list));
  EXPECT_NE(tool_list_fingerprint(paused_tool_list()), tool_list_fingerprint(ki_paused_tool_list()));

  install_apps({{"A", {{{"name", "x"}}}}});
  EXPECT_NE(current_tool_list_for(""), tool_list_fingerprint(list));
}

// The hashed message: the count as 8 little-endian bytes, then each compact text, sorted
// by bytes, followed by 0xFF.
TEST_F(ToolListTest, FingerprintHashesCountAndSortedTexts) {
  EXPECT_EQ(tool_list_fingerprint(Json{{"tools", Json::array()}}), siphash_1_3(std::string(8, '\0')));
  EXPECT_EQ(tool_list_fingerprint(Json::object()), siphash_1_3(std::string(8, '\0')));
  const Json list = {{"tools", Json::array({Json{{"b", 1}, {"a", "ü"}}, 2})}};
  const std::string message = std::string("\x02\0\0\0\0\0\0\0", 8) + "2\xff" + "{\"a\":\"ü\",\"b\":1}\xff";
  EXPECT_EQ(tool_list_fingerprint(list), siphash_1_3(message));
}

// SipHash-1-3 with both keys 0 over the bytes 0, 1, ..., n-1, as the reference
// implementation computes it.
TEST(SipHash13Test, MatchesReferenceVectors) {
  const struct {
    size_t length;
    uint64_t hash;
  } vectors[] = {
      {0, 0xd1fba762150c532cULL},  {1, 0x68a914128e01e473ULL},  {2, 0x010bac45c41e3669ULL},
      {7, 0x2f098ab0c751325aULL},  {8, 0xead411e67ebe2eeaULL},  {15, 0xf30eb725bb91c9eaULL},
      {16, 0x8972188433a5c5b7ULL}, {36, 0xac77921fcc642bd3ULL},
  };
  for (const auto& v : vectors) {
    std::string message;
    for (size_t i = 0; i < v.length; ++i) message.push_back(static_cast<char>(i));
    EXPECT_EQ(siphash_1_3(message), v.hash) << "length " << v.length;
  }
  EXPECT_EQ(siphash_1_3("siphash"), 0x8264ceeccb16bcbeULL);
}

}  // namespace
}  // namespace tarvo::mcp
