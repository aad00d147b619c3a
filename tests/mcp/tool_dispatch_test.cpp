// The tools/call dispatcher: names and arguments, routing to registered operations, the
// dispatcher's own gates (team policy, cloud levels, local path preamble) and the tools
// it answers itself.
#include "mcp/tool_dispatch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "mcp/call_record.h"
#include "mcp/help_topics.h"
#include "mcp/tool_arguments.h"
#include "tests/mcp/mcp_fixture.h"

namespace tarvo::mcp {
namespace {

using core::Json;

using testing::outcome_text;

class ToolDispatchTest : public testing::McpTest {
 protected:
  // Registers a fake operation that records what reached it: the decoded source ("uri",
  // else "path") from the call record.
  void fake(const std::string& name) {
    ASSERT_TRUE(register_tool_operation(name, [this, name](const CallRecord& call) -> ToolOutcome {
      const CallTarget* source = call.target("uri") != nullptr ? call.target("uri") : call.target("path");
      calls.push_back(name + "|" + (source != nullptr ? source->path : ""));
      return text_result("ran " + name);
    }));
  }
  std::string call(const std::string& name, Json args) {
    return outcome_text(handle_tool_call({{"name", name}, {"arguments", std::move(args)}}));
  }
  // `state` with active cloud shares beside the local one.
  static Json with_cloud_shares(Json state, std::initializer_list<const char*> paths) {
    for (const char* path : paths) state["items"].push_back({{"type", "folder"}, {"name", path}, {"path", path}});
    return state;
  }
  std::vector<std::string> calls;
};

TEST_F(ToolDispatchTest, NamesAndArguments) {
  fake("get_file_info");
  state(Json::object());
  struct Case {
    Json params;
    std::string expected;
  } cases[] = {
      {Json::object(), "-32602 Parameter 'name' fehlt"},
      {{{"name", 42}}, "-32602 Parameter 'name' fehlt"},
      {Json::array(), "-32602 Parameter 'name' fehlt"},
      {{{"name", "hilfe"}}, "-32601 Unbekanntes Tool: hilfe"},
      {{{"name", "tarvo_gibtsnicht"}}, "-32601 Unbekanntes Tool: gibtsnicht"},
      // A tool of a later build answers like an unknown one.
      {{{"name", "tarvo_read_file"}, {"arguments", {{"path", "/x"}}}}, "-32601 Unbekanntes Tool: read_file"},
      {{{"name", "run_node_script"}, {"arguments", {{"script", "x"}}}},
       "-32601 run_node_script ist derzeit deaktiviert. Datei-Operationen laufen ueber die Tarvo-Tools (mit Popup); "
       "App-Build/Skripte werden spaeter neu umgesetzt."},
      {{{"name", "store_knowledge"}}, "-32602 Parameter 'title' fehlt"},
      {{{"name", "store_knowledge"}, {"arguments", {{"title", 5}, {"content", "x"}}}}, "-32602 Parameter 'title' fehlt"},
      {{{"name", "store_knowledge"}, {"arguments", {{"title", "T"}}}}, "-32602 Parameter 'content' fehlt"},
      {{{"name", "store_knowledge"}, {"arguments", {{"title", "T"}, {"content", "x"}}}}, "Gespeichert: 'T' (allgemein)"},
      {{{"name", "tarvo_store_knowledge"}, {"arguments", {{"title", "T"}, {"content", "x"}, {"category", "k"}}}},
       "Gespeichert: 'T' (k)"},
      {{{"name", "get_file_info"}, {"arguments", Json::array()}}, "-32602 Parameter 'path' fehlt"},
      {{{"name", "get_file_info"}, {"arguments", {{"path", 7}}}}, "-32602 Parameter 'path' fehlt"},
      {{{"name", "app_crm_kontakte"}}, "-32002 App nicht verbunden fuer Tool: app_crm_kontakte"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_text(handle_tool_call(c.params)), c.expected) << c.params;
  // Without arguments the help tool answers the overview.
  EXPECT_EQ(outcome_text(handle_tool_call({{"name", "tarvo_hilfe"}})), help_answer(std::nullopt));
}

TEST_F(ToolDispatchTest, WholeNumbersAreNonNegativeIntegers) {
  Json args = Json::parse(R"({"a":3,"b":1.0,"c":-1,"d":"3","e":0})");
  EXPECT_EQ(whole_argument(args, "a"), 3u);
  EXPECT_EQ(whole_argument(args, "b"), std::nullopt);
  EXPECT_EQ(whole_argument(args, "c"), std::nullopt);
  EXPECT_EQ(whole_argument(args, "d"), std::nullopt);
  EXPECT_EQ(whole_argument(args, "e"), 0u);
  EXPECT_EQ(whole_argument(Json::array(), "a"), std::nullopt);
}

TEST_F(ToolDispatchTest, LocalPathPreamble) {
  fake("get_file_info");
  std::string open = shared_file("offen.txt", "x");
  std::string red = shared_file("rot.txt", "x");
  std::string outside = make_temp_dir("outside") + "/x.txt";
  state(items_state({{"permissions", {{red, "red"}}}}));
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {open, "ran get_file_info"},
      {red, "\xE2\x9A\xA0 Zugriff verweigert (rot)."},
      {outside, "\xE2\x9A\xA0 Datei nicht in aktivem Tarvo-Ordner."},
      {".env", "\xE2\x9A\xA0 Zugriff verweigert (rot)."},  // a protected name
  };
  for (const auto& c : cases) EXPECT_EQ(call("tarvo_get_file_info", {{"path", c.path}}), c.expected) << c.path;
  // The operation gets the decoded path.
  calls.clear();
  std::string encoded = shared_folder() + "/offen%2Etxt";
  EXPECT_EQ(call("get_file_info", {{"path", encoded}}), "ran get_file_info");
  EXPECT_EQ(calls, std::vector<std::string>{"get_file_info|" + open});

  write_app_file("tarvo-state.json", "{kaputt");
  core::invalidate_state_cache();
  EXPECT_TRUE(call("get_file_info", {{"path", open}}).starts_with("-32002 JSON-Fehler in tarvo-state.json"));
}

// Two requests in one process that took their snapshots on either side of a change of the
// state: a name protected, a folder excluded and a file recorded as a backup copy in the
// first state only. Each request is judged by its own state, whichever loaded last.
TEST_F(ToolDispatchTest, EachRequestIsJudgedByTheStateItTook) {
  fake("get_file_info");
  const std::string protected_name = shared_file("plan.geheim", "x");
  const std::string copy = shared_file("a_Backup.txt", "x");
  std::filesystem::create_directories(shared_folder() + "/privat");
  const std::string excluded = shared_file("privat/notiz.txt", "x");
  state(items_state({{"protected_files", {{"patterns", {"*.geheim"}}}},
                     {"excluded", {shared_folder() + "/privat"}},
                     {"backups", {{shared_folder() + "/a.txt", copy}}}}));
  const RequestState closed;
  state(items_state());
  const RequestState open;
  const std::string refused = "\xE2\x9A\xA0 Zugriff verweigert (rot).";
  for (const std::string& path : {protected_name, excluded, copy}) {
    const Json params = {{"name", "get_file_info"}, {"arguments", {{"path", path}}}};
    const CallRecord in_closed = build_call_record(params, std::nullopt, closed);
    const CallRecord in_open = build_call_record(params, std::nullopt, open);
    EXPECT_EQ(in_closed.target("path")->level, core::Level::kRed) << path;
    EXPECT_EQ(in_open.target("path")->level, core::Level::kYellow) << path;
    EXPECT_EQ(outcome_text(handle_tool_call(in_closed)), refused) << path;
    EXPECT_EQ(outcome_text(handle_tool_call(in_open)), "ran get_file_info") << path;
  }
}

TEST_F(ToolDispatchTest, TeamPolicyRulesRunBeforeTheOperation) {
  for (const char* tool : {"write_file", "save_file", "save_file_chunked", "copy_file", "move_file", "rename_file",
                           "patch_text", "prepare_for_editing", "create_directory", "delete_file"})
    fake(tool);
  std::string file = shared_file("a.txt", "x");
  state(items_state({{"policy_source", policy(R"({"allow_write": false, "allow_delete": false,
                                                  "allowed_extensions": ["txt"], "allow_app_proxy": false})")}}));
  struct Case {
    const char* tool;
    Json args;
    bool refused;
  } cases[] = {
      {"write_file", {{"path", file}}, true},
      {"patch_text", {{"path", file}}, true},
      {"move_file", {{"path", file}, {"destination", "/tmp/b.txt"}}, true},
      {"delete_file", {{"path", file}}, true},
      // Refused before the source is looked at, with or without a destination.
      {"copy_file", Json::object(), true},
      {"copy_file", {{"path", file}, {"destination", shared_folder() + "/b.txt"}}, true},
      {"app_crm_x", Json::object(), true},
  };
  for (const auto& c : cases) {
    std::string got = call(c.tool, c.args);
    EXPECT_EQ(got.starts_with("-32005 [POLICY] Keine Berechtigung durch deine Firma."), c.refused) << c.tool << ": " << got;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(ToolDispatchTest, RenameIsCheckedUnderItsNewName) {
  fake("rename_file");
  std::string file = shared_file("a.txt", "x");
  state(items_state({{"policy_source", policy(R"({"allowed_extensions": ["txt"]})")}}));
  EXPECT_EQ(call("rename_file", {{"path", file}, {"new_name", "b.txt"}}), "ran rename_file");
  EXPECT_TRUE(call("rename_file", {{"path", file}, {"new_name", "b.exe"}}).starts_with("-32005 [POLICY]"));
  EXPECT_TRUE(call("rename_file", {{"path", "file://" + file}, {"new_name", "b.exe"}}).starts_with("-32005 [POLICY]"));

  // The new name is judged spelled as the old path was sent: a blocked entry written as a
  // file address blocks the rename of a file sent as one, and only that.
  const std::string blocked = fmt::format(R"({{"blocked_paths": ["file://{}/geheim"]}})", shared_folder());
  state(items_state({{"policy_source", policy(blocked)}}));
  EXPECT_TRUE(
      call("rename_file", {{"path", "file://" + file}, {"new_name", "geheim.txt"}}).starts_with("-32005 [POLICY]"));
  EXPECT_EQ(call("rename_file", {{"path", file}, {"new_name", "geheim.txt"}}), "ran rename_file");
}

// Which texts each tool's team policy judges, and in which branch: a blocked word placed
// in one argument at a time is refused exactly where the row judges that argument.
TEST_F(ToolDispatchTest, EachToolsPolicyJudgesItsOwnPaths) {
  for (const ToolRow& row : tool_rows()) {
    if (row.built_in == BuiltIn::kNone) fake(std::string(row.name));
  }
  const std::string a = shared_file("a.txt", "x");
  const std::string secret = shared_file("geheim.txt", "x");
  state(with_cloud_shares(items_state({{"policy_source", policy(R"({"blocked_paths": ["geheim", "ordner/neu"]})")},
                                       {"permissions", {{"dropbox://offen", "green"}}}}),
                          {"dropbox://offen"}));
  const std::string refused = "-32005 [POLICY] Keine Berechtigung durch deine Firma. Pfad ist gesperrt";
  struct Case {
    const char* tool;
    Json args;
    std::string expected;  // the answer's beginning
  } cases[] = {
      {"write_file", {{"path", secret}}, refused},
      {"save_file", {{"path", secret}}, refused},
      {"save_file_chunked", {{"path", secret}}, refused},
      {"prepare_for_editing", {{"path", secret}}, refused},
      {"patch_text", {{"path", secret}}, refused},
      {"create_directory", {{"path", shared_folder() + "/geheim"}}, refused},
      {"delete_file", {{"path", secret}}, refused},
      // A copy judges its destination and its source, taken from "uri" before "path".
      {"copy_file", {{"path", secret}}, refused},
      {"copy_file", {{"uri", "file://" + secret}, {"path", a}}, refused},
      {"copy_file", {{"uri", a}, {"path", secret}}, "ran copy_file"},
      {"copy_file", {{"path", a}, {"destination", shared_folder() + "/geheim/a.txt"}}, refused},
      {"move_file", {{"path", secret}, {"destination", "/tmp/b.txt"}}, refused},
      {"move_file", {{"path", a}, {"destination", shared_folder() + "/geheim/a.txt"}}, refused},
      {"move_file", {{"path", a}, {"destination", "/tmp/b.txt"}}, "ran move_file"},
      {"rename_file", {{"path", secret}, {"new_name", "b.txt"}}, refused},
      {"rename_file", {{"path", a}, {"new_name", "geheim.txt"}}, refused},
      // The new name is judged in the renamed file's folder, not as a name alone.
      {"rename_file", {{"path", shared_folder() + "/ordner/a.txt"}, {"new_name", "neu.txt"}}, refused},
      {"rename_file", {{"path", shared_folder() + "/ordner/a.txt"}, {"new_name", "alt.txt"}}, "ran rename_file"},
      {"rename_file", {{"path", a}, {"new_name", "b.txt"}}, "ran rename_file"},
      // No rule for the reading tools and the pictures.
      {"read_file", {{"path", secret}}, "ran read_file"},
      {"list_files", {{"folder", shared_folder() + "/geheim"}}, "ran list_files"},
      {"search_in_files", {{"folder", shared_folder() + "/geheim"}}, "ran search_in_files"},
      {"get_file_info", {{"path", secret}}, "ran get_file_info"},
      {"bild_info", {{"path", secret}}, "ran bild_info"},
      {"bild_skalieren", {{"path", a}, {"ziel", secret}}, "ran bild_skalieren"},
      {"diff_files", {{"path_a", secret}, {"path_b", a}}, "ran diff_files"},
      // A cloud path: its level first, then the rule of a tool that changes it.
      {"write_file", {{"path", "dropbox://offen/geheim.txt"}}, refused},
      {"save_file", {{"path", "dropbox://offen/geheim.txt"}}, refused},
      {"create_directory", {{"path", "dropbox://offen/geheim"}}, refused},
      {"delete_file", {{"path", "dropbox://offen/geheim.txt"}}, refused},
      {"patch_text", {{"path", "dropbox://offen/geheim.txt"}}, refused},
      {"write_file", {{"path", "dropbox://zu/geheim.txt"}}, "-32003 Kein Zugriff: Cloud-Pfad nicht"},
      {"read_file", {{"path", "dropbox://offen/geheim.txt"}}, "-32004 Cloud-Konten sind"},
      {"list_files", {{"folder", "dropbox://offen/geheim"}}, "-32004 Cloud-Konten sind"},
  };
  for (const Case& c : cases) {
    const std::string got = call(c.tool, c.args);
    EXPECT_TRUE(got.starts_with(c.expected)) << c.tool << " " << c.args << "\n  got: " << got;
  }
}

TEST_F(ToolDispatchTest, CloudPathsNeverReachLocalOperations) {
  for (const char* tool : {"read_file", "write_file", "save_file", "patch_text", "delete_file", "list_files",
                           "create_directory", "get_file_info", "copy_file"})
    fake(tool);
  state(with_cloud_shares(items_state({{"permissions", {{"dropbox://offen", "green"}, {"dropbox://lesen", "orange"}}}}),
                          {"dropbox://offen", "dropbox://lesen"}));
  struct Case {
    const char* tool;
    Json args;
    std::string expected;
  };
  const std::string not_here = " arbeitet hier nicht mit Adressen dieser Art: ";
  const Case before[] = {
      // No level for these cloud paths: red, refused by the cloud level gate; listing too.
      {"write_file", {{"path", "dropbox://zu/x.txt"}, {"content", "x"}}, "-32003 Kein Zugriff: Cloud-Pfad nicht"},
      {"read_file", {{"path", "dropbox://zu/x.txt"}}, "-32003 Kein Zugriff: Cloud-Pfad nicht"},
      {"list_files", {{"folder", "gdrive://x"}}, "-32003 Kein Zugriff: Cloud-Pfad nicht"},
      {"list_files", {{"folder", "dropbox://"}}, "-32003 Kein Zugriff: Cloud-Pfad nicht"},
      {"create_directory", {{"path", "dropbox://lesen/neu"}}, "-32003 Nur-Lesen."},
      // A share's name in other case: as written, another folder that nothing grants.
      {"list_files", {{"folder", "dropbox://OFFEN/"}}, "-32003 Kein Zugriff: Cloud-Pfad nicht"},
      // Allowed by level, but cloud accounts are not part of this build.
      {"write_file", {{"path", "dropbox://offen"}}, "-32004 Cloud-Konten sind"},
      {"list_files", {{"folder", "dropbox:///offen/"}}, "-32004 Cloud-Konten sind"},
      {"patch_text", {{"path", "dropbox://offen"}}, "-32004 patch_text kann Cloud-Dateien nicht bearbeiten"},
      // Appending or replacing lines would replace the whole cloud file by the part.
      {"write_file", {{"path", "dropbox://offen/a"}, {"mode", "append"}}, "-32004 Cloud-Dateien koennen nur ganz"},
      {"write_file", {{"path", "dropbox://offen/a"}, {"mode", "replace_lines"}}, "-32004 Cloud-Dateien koennen nur ganz"},
      {"save_file", {{"path", "dropbox://offen/a"}, {"append", true}}, "-32004 Cloud-Dateien koennen nur ganz"},
      // Base64 content is read as for a local write: five characters lack one.
      {"write_file", {{"path", "dropbox://offen/a"}, {"content", "QUJDR"}, {"content_encoding", "base64"}},
       "-32602 Base64-Laenge ungueltig: 5 Zeichen"},
      // Any other scheme, a cloud scheme spelled otherwise, or a cloud path where the tool
      // has no cloud branch: never handed to a local operation as a relative name.
      {"read_file", {{"path", "Dropbox://offen/a"}}, "-32602 read_file" + not_here + "Dropbox://offen/a"},
      {"delete_file", {{"uri", "dropbox://offen/a"}}, "-32602 delete_file" + not_here + "dropbox://offen/a"},
      {"get_file_info", {{"path", "dropbox://offen/a"}}, "-32602 get_file_info" + not_here + "dropbox://offen/a"},
      {"copy_file", {{"path", "/x"}, {"destination", "https://h/x"}}, "-32602 copy_file" + not_here + "https://h/x"},
  };
  for (const Case& c : before) EXPECT_TRUE(call(c.tool, c.args).starts_with(c.expected)) << c.tool << " " << c.args;
  EXPECT_TRUE(calls.empty());

  // A cloud delete that passes its gates is filed by the delete tool, like a local one.
  EXPECT_EQ(call("delete_file", {{"path", "dropbox://offen/a"}}), "ran delete_file");
  EXPECT_EQ(calls, std::vector<std::string>{"delete_file|dropbox://offen/a"});

  CloudOperations clouds;
  clouds.write_file = [](const std::string& path, const std::string& content) -> Result<ToolResult> {
    return text_result("cloud " + path + " " + content);
  };
  clouds.list_files = [](const std::string& folder, const ShownEntry&) -> Result<ToolResult> {
    return Error("kaputt " + folder);
  };
  install_cloud_operations(clouds);
  EXPECT_EQ(call("write_file", {{"path", "dropbox://offen"}, {"content", "hi"}}), "cloud dropbox://offen hi");
  EXPECT_EQ(call("write_file", {{"path", "dropbox://offen"}, {"content", "aGk="}, {"content_encoding", "base64"}}),
            "cloud dropbox://offen hi");
  EXPECT_EQ(call("list_files", {{"folder", "dropbox://offen"}}), "-32004 kaputt dropbox://offen");
  install_cloud_operations({});
}

// A cloud path that its level allows but no active share holds (the share switched off, or
// no longer shared) gets the answer a local path outside the shares gets from that tool,
// and no cloud operation runs: a listing is the local listing's, which judges text only.
TEST_F(ToolDispatchTest, ACloudPathOutsideTheActiveSharesIsAnsweredAsALocalOne) {
  for (const char* tool : {"read_file", "write_file", "save_file", "patch_text", "delete_file", "list_files",
                           "create_directory"})
    fake(tool);
  std::vector<std::string> sent;
  CloudOperations clouds;
  auto record = [&sent](const std::string& what) -> Result<ToolResult> {
    sent.push_back(what);
    return text_result("cloud " + what);
  };
  clouds.list_files = [&](const std::string& folder, const ShownEntry&) { return record("list " + folder); };
  clouds.read_file = [&](const std::string& path) { return record("read " + path); };
  clouds.write_file = [&](const std::string& path, const std::string&) { return record("write " + path); };
  clouds.create_directory = [&](const std::string& path) { return record("mkdir " + path); };
  install_cloud_operations(clouds);
  Json shares = items_state({{"permissions", {{"onedrive://An", "green"}, {"onedrive://Aus", "green"},
                                              {"onedrive://Weg", "green"}}}});
  shares["items"].push_back({{"type", "folder"}, {"name", "An"}, {"path", "onedrive://An"}, {"kiActive", true}});
  shares["items"].push_back({{"type", "folder"}, {"name", "Aus"}, {"path", "onedrive://Aus"}, {"kiActive", false}});
  state(shares);

  const std::string warn = "\xE2\x9A\xA0 ";
  const std::string outside_target = warn + "Pfad liegt nicht in einem aktiven Tarvo-Ordner: ";
  for (const char* folder : {"onedrive://Aus", "onedrive://AUS\\", "onedrive:///aus/", "onedrive://Weg"}) {
    const std::string path = std::string(folder) + "/x.txt";
    const struct {
      const char* tool;
      Json args;
      std::string expected;
    } cases[] = {
        {"read_file", {{"path", path}}, warn + "Datei nicht in aktivem Tarvo-Ordner."},
        {"patch_text", {{"path", path}}, warn + "Datei nicht in aktivem Tarvo-Ordner."},
        {"write_file", {{"path", path}, {"content", "x"}}, outside_target + path},
        {"save_file", {{"path", path}, {"content", "x"}}, outside_target + path},
        {"create_directory", {{"path", path}}, outside_target + path},
        {"delete_file", {{"path", path}}, "-32003 Datei nicht in aktivem Tarvo-Ordner."},
        {"list_files", {{"folder", folder}}, "ran list_files"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.tool, c.args), c.expected) << c.tool << " " << c.args;
  }
  EXPECT_EQ(calls, std::vector<std::string>(4, "list_files|"));
  EXPECT_TRUE(sent.empty());

  // The same calls in the active share reach the cloud.
  EXPECT_EQ(call("read_file", {{"path", "onedrive://An/x.txt"}}), "cloud read onedrive://An/x.txt");
  EXPECT_EQ(call("write_file", {{"path", "onedrive://An/x.txt"}, {"content", "x"}}), "cloud write onedrive://An/x.txt");
  EXPECT_EQ(call("list_files", {{"folder", "onedrive://An"}}), "cloud list onedrive://An");
  EXPECT_EQ(call("delete_file", {{"path", "onedrive://An/x.txt"}}), "ran delete_file");
  install_cloud_operations({});
}

}  // namespace
}  // namespace tarvo::mcp
