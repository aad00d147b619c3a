// The tool rows against the catalogue (every published row has an entry, every entry a
// row, in the same order), the activity log's verbs with their fallbacks and the levels
// each tool refuses, the published hints, the gates' facts against the rows' own path
// arguments, and the registration of operations against rows.
#include "mcp/tool_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "mcp/tool_catalogue.h"
#include "mcp/tool_dispatch.h"
#include "tests/mcp/mcp_fixture.h"

namespace tarvo::mcp {
namespace {

using core::Json;

TEST(ToolRows, EveryCatalogueEntryHasARowAndEveryRowAnEntry) {
  std::vector<std::string> catalogue, published;
  for (const ToolDescriptor& tool : own_tool_catalogue()) catalogue.push_back(tool.name);
  std::set<std::string> names;
  for (const ToolRow& row : tool_rows()) {
    EXPECT_TRUE(names.insert(std::string(row.name)).second) << "two rows for " << row.name;
    if (row.published) published.push_back(std::string(row.name));
  }
  // Same names, same order: the rows are the published list's order.
  EXPECT_EQ(published, catalogue);
  // The one unpublished row is in no catalogue entry.
  for (const ToolRow& row : tool_rows()) {
    if (row.published) continue;
    EXPECT_EQ(std::count(catalogue.begin(), catalogue.end(), row.name), 0) << row.name;
  }
}

TEST(ToolRows, PathArgumentsAreInTheSchema) {
  // copy_file publishes only "path" (it copies beside the source), yet a client may send
  // the source as "uri" and a "destination", and the team policy judges both; the
  // changing tools that name one file also take it as an unpublished "uri".
  for (const ToolDescriptor& tool : own_tool_catalogue()) {
    const ToolRow* row = find_tool_row(tool.name);
    ASSERT_NE(row, nullptr) << tool.name;
    for (const PathArgument& argument : row->paths) {
      if (argument.name.empty()) continue;
      if (tool.name == "copy_file" && argument.name == "destination") continue;
      if (argument.name == "uri") continue;
      EXPECT_TRUE(tool.input_schema["properties"].contains(std::string(argument.name)))
          << tool.name << " names " << argument.name;
    }
  }
}

TEST(ToolRows, GatesNameOnlyTheRowsOwnPathArguments) {
  // The dispatcher's gates read the call record, which holds only the row's path
  // arguments sent as texts: a rule, a cloud branch or a need naming any other argument
  // would silently judge nothing.
  for (const ToolRow& row : tool_rows()) {
    auto is_path = [&](std::string_view name) {
      return std::any_of(row.paths.begin(), row.paths.end(),
                         [&](const PathArgument& a) { return !a.list && !name.empty() && a.name == name; });
    };
    EXPECT_EQ(row.cloud == CloudUse::kNone, row.cloud_path.empty()) << row.name;
    if (row.cloud != CloudUse::kNone) {
      EXPECT_TRUE(is_path(row.cloud_path)) << row.name;
    }
    // A cloud path the row changes or files is judged by the team policy too.
    if (row.cloud != CloudUse::kNone && row.cloud != CloudUse::kList && row.cloud != CloudUse::kRead) {
      EXPECT_FALSE(row.policy_rule.empty()) << row.name;
    }

    const std::set<std::string_view> rules{"", "write", "create", "delete"};
    EXPECT_TRUE(rules.contains(row.policy_rule)) << row.name << ": " << row.policy_rule;
    EXPECT_EQ(row.policy_rule.empty(), row.policy_paths[0].argument.empty()) << row.name;
    bool ended = false;
    for (const PolicyPath& judged : row.policy_paths) {
      ended = ended || judged.argument.empty();
      if (ended) {
        EXPECT_TRUE(judged.argument.empty()) << row.name << ": a judged text after the list's end";
        continue;
      }
      if (judged.beside.empty()) {
        EXPECT_TRUE(is_path(judged.argument)) << row.name << " judges " << judged.argument;
        if (!judged.otherwise.empty()) {
          EXPECT_TRUE(is_path(judged.otherwise)) << row.name << " judges " << judged.otherwise;
        }
      } else {
        // A new name is no path of its own: it is judged beside the path it renames.
        EXPECT_TRUE(is_path(judged.beside)) << row.name;
        EXPECT_FALSE(is_path(judged.argument)) << row.name;
        EXPECT_TRUE(judged.otherwise.empty()) << row.name;
      }
    }

    switch (row.needs) {
      case Needs::kPath:
      case Needs::kOpenablePath: EXPECT_TRUE(is_path("path")) << row.name; break;
      case Needs::kSource: EXPECT_TRUE(is_path("uri") && is_path("path")) << row.name; break;
      case Needs::kNothing:
      case Needs::kSnapshot: break;
    }
    // Nothing of a file reaches the operations mcp answers itself.
    if (row.built_in != BuiltIn::kNone) {
      EXPECT_TRUE(row.paths[0].name.empty() && row.policy_rule.empty() && row.cloud == CloudUse::kNone) << row.name;
    }
  }
}

using CallRecordTargets = testing::McpTest;

TEST_F(CallRecordTargets, TheRowsDecideWhatIsDecodedAndHow) {
  // What each tool's handler takes from the record: the row decides which arguments are
  // paths, in which form, and in which order a tool taking "path" or "uri" looks.
  struct Case {
    const char* name;
    Json params;
    std::vector<std::string> targets;  // "argument=decoded path", in row order
  } cases[] = {
      {"file URI in path", {{"name", "delete_file"}, {"arguments", {{"path", "file:///s/a%20b.txt"}}}}, {"path=/s/a b.txt"}},
      {"move: path, uri and destination",
       {{"name", "move_file"},
        {"arguments", {{"path", "/s/a%41"}, {"uri", "file:///s/u"}, {"destination", "file:///s/d"}}}},
       // The destination is no URI: only percent escapes are decoded.
       {"path=/s/aA", "uri=/s/u", "destination=file:///s/d"}},
      {"write_file prefers uri",
       {{"name", "write_file"}, {"arguments", {{"path", "/s/p"}, {"uri", "file:///s/u"}}}},
       {"uri=/s/u", "path=/s/p"}},
      {"read_file keeps file://", {{"name", "read_file"}, {"arguments", {{"path", "file:///s/a"}}}}, {"path=file:///s/a"}},
      {"picture list: text elements in order",
       {{"name", "bild_zusammenfuegen"},
        {"arguments", {{"bilder", Json::array({"/s/1%20.png", 5, " ", "/s/2.png"})}, {"ziel", "/s/z.png"}}}},
       {"bilder=/s/1 .png", "bilder= ", "bilder=/s/2.png", "ziel=/s/z.png"}},
      {"picture list sent as a text names none",
       {{"name", "bild_zusammenfuegen"}, {"arguments", {{"bilder", "/s/1.png"}}}}, {}},
  };
  for (const Case& c : cases) {
    state(Json::object());
    const CallRecord call = build_call_record(c.params);
    std::vector<std::string> got;
    for (const CallTarget& t : call.targets) got.push_back(t.argument + "=" + t.path);
    EXPECT_EQ(got, c.targets) << c.name;
  }
  const CallRecord move = build_call_record({{"name", "move_file"}, {"arguments", {{"uri", "file:///s/u"}}}});
  ASSERT_NE(move.target("path", "uri"), nullptr);
  EXPECT_EQ(move.target("path", "uri")->path, "/s/u");
  EXPECT_EQ(move.target("path", "destination"), nullptr);
}

TEST(ToolRows, VerbsAndFallbacks) {
  struct Case {
    const char* tool;
    const char* verb;
    bool changing;
  } cases[] = {
      {"read_file", "gelesen", false},          {"bild_info", "gelesen", false},
      {"list_root_folders", "gelesen", false},  {"patch_text", "geaendert", true},
      {"prepare_for_editing", "geaendert", true}, {"bild_zusammenfuegen", "erstellt", true},
      {"save_file_chunked", "erstellt", true},  {"copy_file", "kopiert", true},
      {"move_file", "verschoben", true},        {"rename_file", "umbenannt", true},
      {"delete_file", "geloescht", true},       {"store_knowledge", "wissen-gespeichert", false},
      {"app_crm_kontakte_lesen", "app-aktion", false}, {"tarvo_hilfe", "sonstige", false},
      {"run_node_script", "sonstige", false},
      {"?", "sonstige", false},                 {"Read_File", "sonstige", false},  // compared exactly
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool_verb(c.tool), c.verb) << c.tool;
    EXPECT_EQ(core::is_changing_verb(tool_verb(c.tool)), c.changing) << c.tool;
    if (const ToolRow* row = find_tool_row(c.tool)) EXPECT_EQ(row->changes(), c.changing) << c.tool;
  }
}

TEST(ToolRows, RefusalsAtALevelFollowWhatEachToolNeeds) {
  // tool -> the five levels red, yellow, orange, teal, green refused ("x") or not (".").
  struct Case {
    const char* tool;
    const char* refused;
  } cases[] = {
      {"read_file", "x...."},       {"get_file_info", "x...."},
      // The image tools read the picture named by "path" and write elsewhere.
      {"bild_skalieren", "x...."},  {"bild_zusammenfuegen", "x...."},
      // Orange changes a copy beside the file.
      {"write_file", "xx..."},      {"patch_text", "xx..."},       {"save_file", "xx..."},
      {"copy_file", "xx..."},       {"prepare_for_editing", "xx..."},
      {"delete_file", "xxx.."},     {"move_file", "xxx.."},        {"rename_file", "xxx.."},
      {"create_directory", "xxx.."},
      // Listings and searches mark or pass over red files instead of refusing the folder.
      {"list_files", "....."},      {"search_in_files", "....."},  {"diff_files", "....."},
      {"store_knowledge", "....."}, {"app_crm_lesen", "....."},    {"unbekannt", "....."},
  };
  const char* levels[] = {"red", "yellow", "orange", "teal", "green"};
  for (const Case& c : cases) {
    std::string got;
    for (const char* level : levels) got += refused_at_level(c.tool, level) ? 'x' : '.';
    EXPECT_EQ(got, c.refused) << c.tool;
  }
  // No level, no judgement: a call without a path, a state that could not be read, a
  // stored text that is no level.
  for (const char* level : {"-", "?", "", "Red", "rot"}) EXPECT_FALSE(refused_at_level("read_file", level)) << level;
  // A row that judges a level names a path the log records.
  for (const ToolRow& row : tool_rows()) {
    if (row.level_use == LevelUse::kNone) continue;
    const bool logged = std::any_of(row.paths.begin(), row.paths.end(), [](const PathArgument& a) {
      return !a.list && (a.name == "path" || a.name == "folder" || a.name == "destination");
    });
    EXPECT_TRUE(logged) << row.name;
  }
}

TEST(ToolRows, PublishedNamesAndHints) {
  EXPECT_EQ(find_tool_row("tarvo_hilfe")->published_name(), "tarvo_hilfe");
  EXPECT_EQ(find_tool_row("read_file")->published_name(), "tarvo_read_file");
  EXPECT_EQ(find_tool_row("hilfe"), nullptr);
  size_t read_only = 0, destructive = 0;
  for (const ToolRow& row : tool_rows()) {
    read_only += row.read_only;
    destructive += row.destructive;
    // Every reading tool except the help tool logs "gelesen", and none of them changes.
    if (row.read_only && row.name != "tarvo_hilfe") EXPECT_EQ(row.verb, "gelesen") << row.name;
    EXPECT_FALSE(row.read_only && row.destructive) << row.name;
  }
  EXPECT_EQ(read_only, 11u);
  EXPECT_EQ(destructive, 3u);
}

class ToolRowRegistration : public testing::McpTest {};

TEST_F(ToolRowRegistration, OperationsAttachOnlyToRows) {
  EXPECT_FALSE(register_tool_operation("gibt_es_nicht", [](const CallRecord&) { return ToolOutcome(text_result("x")); }));
  EXPECT_EQ(find_tool_operation("gibt_es_nicht"), nullptr);
  // Built in: help, knowledge store, the switched-off script runner.
  EXPECT_NE(find_tool_operation("tarvo_hilfe"), nullptr);
  EXPECT_NE(find_tool_operation("store_knowledge"), nullptr);
  EXPECT_NE(find_tool_operation("run_node_script"), nullptr);
  EXPECT_EQ(find_tool_operation("get_file_info"), nullptr);
  EXPECT_TRUE(register_tool_operation("get_file_info", [](const CallRecord&) { return ToolOutcome(text_result("x")); }));
  EXPECT_NE(find_tool_operation("get_file_info"), nullptr);
}

}  // namespace
}  // namespace tarvo::mcp
