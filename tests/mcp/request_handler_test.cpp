// Request handling: the gates against every kind of method, tools/call with its forced
// log and logging, resources/read of knowledge entries and files.
#include "mcp/request_handler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/activity_log.h"
#include "core/knowledge_store.h"
#include "mcp/tool_list.h"
#include "platform/files.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::mcp {
namespace {

using core::Json;

// Drives the request handler in-process, one request at a time: answer() passes a request through
// the guarded entry and serializes the response, and error_of() shortens that line to a verdict
// that tables can compare. The outcome depends on process-wide settings made beforehand, such as
// the state file, the AI id, the policy source, registered tool operations and injected I/O
// faults. A test therefore sets these first and asks afterwards, and the base fixture puts most of
// them back between tests. Error texts are compared exactly, so a reworded message or a changed
// order of checks shows up here.
class RequestHandlerTest : public testing::McpTest {
 protected:
  // The answer line as the server would write it ("" for no answer).
  static std::string answer(const std::string& method, Json params = nullptr, std::optional<Json> id = Json(1)) {
    // The default id is 1; passing std::nullopt makes a request without an id, which is a
    // different case from any id value.
    JsonRpcRequest request{"2.0", std::move(id), method, std::move(params)};
    auto response = handle_request_guarded(request);
    return response ? *serialize_jsonrpc_response(*response) : "";
  }
  static std::string error_of(const std::string& line) {
    // An empty line is not JSON, so "no answer" has to be told apart before parsing.
    if (line.empty()) return "<none>";
    Json j = Json::parse(line);
    if (!j.contains("error")) return "<result>";
    return std::to_string(j["error"]["code"].get<int64_t>()) + " " + j["error"]["message"].get<std::string>();
  }
};

// The rows pin the order of the gates as well as their effect: where two would refuse, the switch
// and the pause each win over the policy. Ping, initialize and tools/list still answer while Tarvo
// is off, and a notification stays unanswered instead of getting the error.
TEST_F(RequestHandlerTest, GatesAgainstMethods) {
  const std::string off = "-32001 Tarvo ist deaktiviert. Bitte Tarvo öffnen und aktivieren.";
  const std::string paused = "-32001 Tarvo hat den Zugriff für diese KI-App pausiert.";
  const std::string blocked = "-32005 [POLICY] Diese KI-App ist nicht erlaubt. Erlaubte Apps: claude, cursor.";
  struct Case {
    const char* label;
    Json state;
    std::string ki;
    // No value means the policy names no list; a present but empty list admits every app too, so
    // only a list with entries can block.
    std::optional<std::vector<std::string>> allowed;
    std::string method;
    std::string expected;  // "<result>", "<none>" or "code message"
  } cases[] = {
      {"open: resources/list", Json::object(), "claude", std::nullopt, "resources/list", "<result>"},
      {"open: unknown method", Json::object(), "claude", std::nullopt, "foo/bar", "-32601 Unbekannte Methode: foo/bar"},
      {"off: resources/list", {{"tarvo_enabled", false}}, "claude", std::nullopt, "resources/list", off},
      {"off: tools/call", {{"tarvo_enabled", false}}, "", std::nullopt, "tools/call", off},
      {"off: ping still answers", {{"tarvo_enabled", false}}, "claude", std::nullopt, "ping", "<result>"},
      {"off: initialize still answers", {{"tarvo_enabled", false}}, "claude", std::nullopt, "initialize", "<result>"},
      {"off: notification unanswered", {{"tarvo_enabled", false}}, "claude", std::nullopt, "notifications/x", "<none>"},
      {"off: tools/list answers", {{"tarvo_enabled", false}}, "claude", std::nullopt, "tools/list", "<result>"},
      {"text false is no switch", {{"tarvo_enabled", "false"}}, "claude", std::nullopt, "prompts/list", "<result>"},
      {"paused", {{"disabled_ki", {"claude"}}}, "claude", std::nullopt, "resources/list", paused},
      {"pause compares case", {{"disabled_ki", {"Claude"}}}, "claude", std::nullopt, "resources/list", "<result>"},
      {"no id is never paused", {{"disabled_ki", {""}}}, "", std::nullopt, "resources/list", "<result>"},
      {"not allowed", Json::object(), "chatgpt", std::vector<std::string>{"claude", "cursor"}, "resources/read", blocked},
      {"empty id not allowed", Json::object(), "", std::vector<std::string>{"claude", "cursor"}, "prompts/list", blocked},
      {"empty list admits all", Json::object(), "chatgpt", std::vector<std::string>{}, "prompts/list", "<result>"},
      {"off wins over policy", {{"tarvo_enabled", false}}, "chatgpt", std::vector<std::string>{"claude"}, "prompts/list", off},
      {"paused wins over policy", {{"disabled_ki", {"chatgpt"}}}, "chatgpt", std::vector<std::string>{"claude"},
       "prompts/list", paused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Writes this row's state and drops the cached snapshot, so that the row is not judged by the
    // state of the one before.
    state(c.state);
    core::set_current_ki_id_for_testing(c.ki);
    auto allowed = c.allowed;
    // The source outlives this pass of the loop, so the lambda holds its own copy of the list.
    set_allowed_ki_source_for_testing([allowed] { return allowed; });
    // Params are null in every row. The tools/call row still gets the "off" text, so the gate
    // answers before a missing tool name could matter.
    EXPECT_EQ(error_of(answer(c.method)), c.expected);
  }
}

TEST_F(RequestHandlerTest, ClosedGatesListOneTool) {
  state({{"tarvo_enabled", false}});
  EXPECT_EQ(answer("tools/list"), *serialize_jsonrpc_response(result_response(Json(1), paused_tool_list())));
  // This state has no tarvo_enabled, so the switch counts as on again and only the pause is left
  // to shape the list.
  state({{"disabled_ki", {"claude"}}});
  core::set_current_ki_id_for_testing("claude");
  EXPECT_EQ(answer("tools/list"), *serialize_jsonrpc_response(result_response(Json(1), ki_paused_tool_list())));
}

TEST_F(RequestHandlerTest, VersionAndIdRules) {
  // Calls the handler without the guard. With no id in the request, the answer leaves the member
  // out rather than sending null.
  EXPECT_EQ(*serialize_jsonrpc_response(*handle_request({"1.0", std::nullopt, "ping", nullptr})),
            R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Ungueltige JSON-RPC Version: '1.0'. Erwartet: '2.0'."}})");
  EXPECT_EQ(answer("ping", nullptr, std::nullopt), R"({"jsonrpc":"2.0","result":{}})");
  // The method name makes it a notification, not the absence of an id: id 5 changes nothing, while
  // the ping above is answered without one.
  EXPECT_EQ(answer("notifications/cancelled", nullptr, Json(5)), "");
}

TEST_F(RequestHandlerTest, ToolsCallIsLoggedAndForcedLogMustBeWritable) {
  state(Json::object());
  // The "tarvo_" prefix is taken off before the lookup, so both the message and the log entry
  // carry the bare name.
  EXPECT_EQ(error_of(answer("tools/call", {{"name", "tarvo_gibtsnicht"}})), "-32601 Unbekanntes Tool: gibtsnicht");
  std::string log = read_text(app_dir() + "/tarvo-activity-log.jsonl");
  EXPECT_NE(log.find("\"status\":\"fehler\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"tool\":\"gibtsnicht\""), std::string::npos) << log;

  // A policy forces the log, and the log cannot be opened: refused before dispatch.
  std::filesystem::remove(app_dir() + "/tarvo-activity-log.jsonl");
  // A directory in the log's place makes opening it for append fail. The file written by the first
  // call has to go first, as both need the same path.
  std::filesystem::create_directory(app_dir() + "/tarvo-activity-log.jsonl");
  state({{"policy_source", policy(R"({"force_activity_log": true})")}});
  EXPECT_EQ(error_of(answer("tools/call", {{"name", "tarvo_hilfe"}})),
            "-32003 Blockiert: Das Aktivitaetenprotokoll ist vom Administrator vorgegeben, laesst sich gerade aber "
            "nicht schreiben.");
  // Only tools/call depends on the forced log; listing the tools still works while it cannot be
  // written.
  EXPECT_EQ(error_of(answer("tools/list")), "<result>");
}

TEST_F(RequestHandlerTest, ForcedLogCheckGoesThroughThePlatformSeam) {
  state({{"policy_source", policy(R"({"force_activity_log": true})")}});
  // Only appends to the activity log fail; other file operations, such as reading the state and
  // policy, go through.
  platform::set_io_fault_for_testing([](std::string_view op, const std::string& path) {
    return op == "append" && path.ends_with("/tarvo-activity-log.jsonl");
  });
  EXPECT_EQ(error_of(answer("tools/call", {{"name", "tarvo_hilfe"}})),
            "-32003 Blockiert: Das Aktivitaetenprotokoll ist vom Administrator vorgegeben, laesst sich gerade aber "
            "nicht schreiben.");
  // With the fault gone and the policy unchanged, the same call succeeds, so the refusal came from
  // the failed append alone.
  platform::set_io_fault_for_testing(nullptr);
  EXPECT_EQ(error_of(answer("tools/call", {{"name", "tarvo_hilfe"}})), "<result>");
}

TEST_F(RequestHandlerTest, ReadsKnowledgeEntries) {
  auto db = core::open_knowledge_db(core::knowledge_db_path().value());
  ASSERT_OK(db);
  // The first entry of the fresh database gets id 1, which the addresses below rely on; id 2 stays
  // free.
  ASSERT_TRUE(core::insert_knowledge_entry(db->get(), {std::nullopt, "rezepte", "Suppe", "Wasser", std::nullopt, "warm", {}, {}}));
  // A leading plus and leading zeros are accepted, and a miss reports the parsed number: "+02"
  // gives "Eintrag 2". Text that is no number, such as "+-1", is echoed as it came.
  const struct {
    std::string uri;
    std::string expected;
  } cases[] = {
      {"knowledge://tarvo/1", "<result>"},
      {"knowledge://tarvo/+1", "<result>"},
      {"knowledge://tarvo/001", "<result>"},
      {"knowledge://tarvo/2", "-32001 Eintrag 2 nicht gefunden"},
      {"knowledge://tarvo/+02", "-32001 Eintrag 2 nicht gefunden"},
      {"knowledge://tarvo/abc", "-32602 Ungueltige ID: abc"},
      {"knowledge://tarvo/+-1", "-32602 Ungueltige ID: +-1"},
      // Not a knowledge address but a path, outside every share: whether it exists is not told.
      {"KNOWLEDGE://tarvo/1", "-32003 Datei nicht in aktivem Tarvo-Ordner."},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(answer("resources/read", {{"uri", c.uri}})), c.expected) << c.uri;
  Json text = Json::parse(answer("resources/read", {{"uri", "knowledge://tarvo/1"}}))["result"]["contents"][0];
  EXPECT_EQ(text["mimeType"], "text/plain");
  // The creation time after "Erstellt: " differs from run to run, so only the text before and
  // after it is compared.
  EXPECT_TRUE(text["text"].get<std::string>().starts_with("# Suppe\n\nKategorie: rezepte\nTags: warm\nErstellt: "));
  EXPECT_TRUE(text["text"].get<std::string>().ends_with("\n\nWasser"));
  EXPECT_EQ(error_of(answer("resources/read", Json::object())), "-32602 Parameter 'uri' fehlt");
}

TEST_F(RequestHandlerTest, ReadsFilesOnlyFromActiveItems) {
  std::string text = shared_file("a.txt", "hallo");
  std::string picture = shared_file("b.png", "\x89PNG");
  // Neither byte can occur in UTF-8. As a .txt file it is read as text, so it ends in a read error
  // instead of coming back as a blob.
  std::string broken = shared_file("c.txt", "\xff\xfe");
  std::string secret = shared_file("d.txt", "x");
  std::string outside = make_temp_dir("outside") + "/e.txt";
  std::ofstream(outside) << "x";
  // The file marked red lies in the active folder, so its refusal comes from its own level and not
  // from the folder check.
  state(items_state({{"permissions", {{secret, "red"}}}}));

  Json got = Json::parse(answer("resources/read", {{"uri", "file://" + text}}))["result"]["contents"][0];
  EXPECT_EQ(got, Json({{"uri", "file://" + text}, {"mimeType", "text/plain"}, {"text", "hallo"}}));
  got = Json::parse(answer("resources/read", {{"uri", picture}}))["result"]["contents"][0];
  EXPECT_EQ(got["blob"], "iVBORw==");
  EXPECT_EQ(error_of(answer("resources/read", {{"uri", broken}})), "-32004 Lesefehler: stream did not contain valid UTF-8");
  EXPECT_EQ(error_of(answer("resources/read", {{"uri", secret}})), "-32003 Zugriff verweigert (rot)");
  EXPECT_EQ(error_of(answer("resources/read", {{"uri", outside}})), "-32003 Datei nicht in aktivem Tarvo-Ordner.");
  // Inside a share a missing file is reported as missing, unlike a path outside, which gets the
  // same refusal either way.
  EXPECT_EQ(error_of(answer("resources/read", {{"uri", shared_folder() + "/nichts.txt"}})),
            "-32001 Datei nicht gefunden: " + shared_folder() + "/nichts.txt");
  // The same folder with its AI switch off serves nothing.
  state({{"items", Json::array({{{"type", "folder"}, {"name", "G"}, {"path", shared_folder()}, {"kiActive", false}}})}});
  EXPECT_EQ(error_of(answer("resources/read", {{"uri", text}})), "-32003 Datei nicht in aktivem Tarvo-Ordner.");
}

TEST_F(RequestHandlerTest, FaultsBecomeInternalErrors) {
  ASSERT_TRUE(register_tool_operation("list_projects", [](const CallRecord&) -> ToolOutcome {
    throw std::runtime_error("kaputt");
  }));
  state(Json::object());
  ::testing::internal::CaptureStderr();
  // The client sees a general message naming the method; the exception's own text, "kaputt", goes
  // to stderr only.
  EXPECT_EQ(error_of(answer("tools/call", {{"name", "list_projects"}})),
            "-32603 Interner Fehler im Handler 'tools/call' abgefangen - Tarvo laeuft weiter.");
  // A tool call without an id gets no answer even when its handler throws.
  EXPECT_EQ(answer("tools/call", {{"name", "list_projects"}}, std::nullopt), "");
  EXPECT_EQ(answer("ping"), R"({"jsonrpc":"2.0","id":1,"result":{}})");  // the server goes on
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[TARVO MCP] Panic im Handler 'tools/call' abgefangen: kaputt\n"), std::string::npos);
}

// The gates, the forced-log check, the tool's policy rule and the log all read the one
// policy the request evaluated: a slow source is waited for once per request at most.
TEST_F(RequestHandlerTest, OnePolicyEvaluationPerRequest) {
  int evaluations = 0;
  // Counts how often the policy source is asked; the list it returns admits the id set below, so
  // calls pass the gate and reach the later users of the policy.
  set_allowed_ki_source_for_testing([&evaluations]() -> std::optional<std::vector<std::string>> {
    ++evaluations;
    return std::vector<std::string>{"claude"};
  });
  core::set_current_ki_id_for_testing("claude");
  ASSERT_TRUE(register_tool_operation("list_projects", [](const CallRecord& call) -> ToolOutcome {
    // The record carries the request's policy.
    return text_result(call.policy && call.policy->allowed_ki ? "mit Policy" : "ohne");
  }));
  state(Json::object());
  EXPECT_EQ(error_of(answer("tools/call", {{"name", "tarvo_list_projects"}})), "<result>");
  EXPECT_EQ(evaluations, 1);
  EXPECT_EQ(error_of(answer("tools/call", {{"name", "app_x_y"}})), "-32002 App nicht verbunden fuer Tool: app_x_y");
  // The count runs on across both calls: 1 after the first, 2 after this one, so a call refused
  // for an unconnected app also costs exactly one evaluation.
  EXPECT_EQ(evaluations, 2);
}

}  // namespace
}  // namespace tarvo::mcp
