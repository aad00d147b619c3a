// The pages' command handler over the real command table: names, argument keys and
// kinds, the rejection texts, the body kinds and the threads they answer on, and a reply
// that is answered exactly once.
#include "shell/invoke_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/desktop_hooks.h"
#include "core/knowledge_store.h"
#include "core/sealing.h"
#include "mcp/request_handler.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"
#include "tests/support/state_write_faults.h"

namespace tarvo::shell {
namespace {

using core::Json;

struct Answer {
  bool handled = false;
  bool ok = false;
  Json value;             // when ok
  std::string error;      // when not ok
  Json failed;            // when not ok: the bridge's answer (failure_answer)
  std::thread::id thread;  // where the answer was given
};

class InvokeHandlerTest : public testing::AppDataTest {
 protected:
  // One call through the handler; waits up to 20 s for its answer.
  Answer call(const std::string& name, const Json& args = Json::object()) {
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> future = promise->get_future();
    Call call{name, args, Reply(name, [promise](Result<Json> answer) {
                Answer out;
                out.handled = true;
                out.ok = answer.ok();
                if (answer) {
                  out.value = *answer;
                } else {
                  out.error = answer.error();
                  out.failed = failure_answer(answer.failure());
                }
                out.thread = std::this_thread::get_id();
                promise->set_value(out);
              })};
    if (!invoke_handler(call, env_)) {
      EXPECT_FALSE(call.reply.answered()) << name;
      return Answer{};
    }
    if (future.wait_for(std::chrono::duration<double>(testing::patience(20))) != std::future_status::ready) {
      ADD_FAILURE() << name << " was never answered";
      Answer unanswered;
      unanswered.handled = true;
      return unanswered;
    }
    return future.get();
  }

  core::KnowledgeDb knowledge_;
  CommandEnv env_{&knowledge_};
};

TEST_F(InvokeHandlerTest, NamesAreComparedExactly) {
  struct Case {
    const char* name;
    bool handled;
  };
  const Case cases[] = {
      {"get_activity_log_config", true},
      {"Get_activity_log_config", false},   // case counts
      {"GET_ACTIVITY_LOG_CONFIG", false},
      {" get_activity_log_config", false},  // spaces are part of the name
      {"get_activity_log_config ", false},
      {"get-activity-log-config", false},
      {"", false},
      {"nope", false},
      {"get_social_token", false},  // a name that has no row: no page may read a token
  };
  for (const Case& c : cases) {
    Answer answer = call(c.name, Json{{"path", "/tmp"}, {"originalPath", "/tmp/x"}});
    EXPECT_EQ(answer.handled, c.handled) << "'" << c.name << "'";
  }
  EXPECT_EQ(command_not_found("Get_x"), "Command Get_x not found");
}

// The page names the program by this path's last part (the settings panel's MCP lines), so
// it is the running executable's own, links resolved.
TEST_F(InvokeHandlerTest, TheExecutableIsTheRunningOne) {
  Answer answer = call("get_tarvo_exe", Json::object());
  ASSERT_TRUE(answer.handled);
  ASSERT_TRUE(answer.ok) << answer.error;
  const std::string path = answer.value.get<std::string>();
  EXPECT_EQ(std::filesystem::weakly_canonical("/proc/self/exe"), std::filesystem::path(path));
}

TEST_F(InvokeHandlerTest, ArgumentsAreRejectedBeforeTheBodyRuns) {
  struct Case {
    const char* name;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"toggle_terminal_enabled", Json::object(),
       "invalid args `enabled` for command `toggle_terminal_enabled`: command toggle_terminal_enabled missing "
       "required key enabled"},
      // Null is a wrong type for a required argument.
      {"toggle_terminal_enabled", Json{{"enabled", nullptr}},
       "invalid args `enabled` for command `toggle_terminal_enabled`: invalid type: null, expected a boolean"},
      {"toggle_terminal_enabled", Json{{"enabled", "yes"}},
       "invalid args `enabled` for command `toggle_terminal_enabled`: invalid type: string \"yes\", expected a "
       "boolean"},
      // Anything but an object has no keys.
      {"toggle_terminal_enabled", Json::array({true}),
       "invalid args `enabled` for command `toggle_terminal_enabled`: command toggle_terminal_enabled missing "
       "required key enabled"},
      // A snake_case key is a missing key, not a synonym.
      {"set_protected_files_config", Json{{"patterns", Json::array()}, {"use_defaults", true}, {"ignored", Json::array()}},
       "invalid args `useDefaults` for command `set_protected_files_config`: command set_protected_files_config "
       "missing required key useDefaults"},
      // The first declared argument that fails is the one named.
      {"set_protected_files_config", Json{{"ignored", 5}},
       "invalid args `patterns` for command `set_protected_files_config`: command set_protected_files_config missing "
       "required key patterns"},
      {"set_protected_files_config", Json{{"patterns", Json::array({"a", 1})}, {"useDefaults", true}, {"ignored", Json::array()}},
       "invalid args `patterns` for command `set_protected_files_config`: invalid type: integer `1`, expected a "
       "string"},
      {"knowledge_query", Json{{"search", nullptr}},
       "invalid args `search` for command `knowledge_query`: invalid type: null, expected a string"},
      {"knowledge_query", Json{{"search", ""}, {"limit", -1}},
       "invalid args `limit` for command `knowledge_query`: invalid value: integer `-1`, expected u64"},
      {"knowledge_delete", Json{{"id", 1.5}},
       "invalid args `id` for command `knowledge_delete`: invalid type: floating point `1.5`, expected i64"},
      {"set_activity_log_config", Json{{"keepDays", 3}, {"keepdays", "3"}},
       "invalid args `keepdays` for command `set_activity_log_config`: invalid type: string \"3\", expected u64"},
      // Task kinds take their arguments at the start of the task, with the same texts.
      {"save_state", Json{{"state_json", "{}"}},
       "invalid args `stateJson` for command `save_state`: command save_state missing required key stateJson"},
      {"reload_team_policy", Json::object(), nullptr},
      // The self-test's env is required (the page always sends it, TARVO_SELFTEST inside).
      {"test_app", Json{{"command", "node"}, {"args", Json::array()}},
       "invalid args `env` for command `test_app`: command test_app missing required key env"},
      {"test_app", Json{{"command", "node"}, {"args", Json::array()}, {"env", Json{{"A", 1}}}},
       "invalid args `env` for command `test_app`: invalid type: integer `1`, expected a string"},
      {"run_setup", Json{{"command", "node"}},
       "invalid args `args` for command `run_setup`: command run_setup missing required key args"},
  };
  for (const Case& c : cases) {
    Answer answer = call(c.name, c.args);
    ASSERT_TRUE(answer.handled) << c.name;
    if (c.error == nullptr) continue;
    EXPECT_FALSE(answer.ok) << c.name << " " << c.args.dump();
    EXPECT_EQ(answer.error, c.error) << c.args.dump();
  }
  // Nothing ran: the state file was never written.
  EXPECT_EQ(read_text(state_path()), "<missing>");
}

TEST_F(InvokeHandlerTest, NullForAnOptionalArgumentMeansNotGiven) {
  Answer answer = call("knowledge_query", Json{{"search", ""}, {"category", nullptr}, {"limit", nullptr}});
  ASSERT_TRUE(answer.handled);
  EXPECT_EQ(answer.error, "Datenbank nicht initialisiert");  // the body ran
  // Extra keys are ignored; a command without arguments takes any.
  answer = call("get_activity_log_config", Json{{"x", 1}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value.dump(), R"({"enabled":true,"forced":false,"keep_days":0,"log_lang":"","log_reads":true})");
  answer = call("get_activity_log_config", Json("not an object"));
  EXPECT_TRUE(answer.ok);
}

TEST_F(InvokeHandlerTest, AnswersOfTheWiredBodies) {
  auto opened = core::open_knowledge_db(app_dir() + "/knowledge.db");
  ASSERT_OK(opened);
  knowledge_.connection.emplace(std::move(*opened));

  Answer stored = call("knowledge_store", Json{{"category", "notiz"}, {"title", "T"}, {"content", "Kaffeebohnen"},
                                               {"sourceFile", nullptr}, {"tags", ""}});
  ASSERT_TRUE(stored.ok) << stored.error;
  EXPECT_TRUE(stored.value.is_number_integer());
  Answer found = call("knowledge_query", Json{{"search", "Kaffeebohnen"}});
  ASSERT_TRUE(found.ok) << found.error;
  ASSERT_EQ(found.value.size(), 1u);
  EXPECT_EQ(found.value[0]["title"], "T");

  // The switch: the new value, the state file, and the event to the pages.
  std::vector<std::pair<std::string, Json>> events;
  desktop::DesktopShellHooks hooks;
  hooks.emit_event = [&events](const std::string& event, const Json& payload) { events.emplace_back(event, payload); };
  desktop::install_desktop_shell_hooks(std::move(hooks));
  Answer toggled = call("toggle_tarvo_enabled", Json{{"enabled", false}});
  desktop::install_desktop_shell_hooks({});
  ASSERT_TRUE(toggled.ok) << toggled.error;
  EXPECT_EQ(toggled.value, Json(false));
  EXPECT_NE(read_text(state_path()).find("\"tarvo_enabled\": false"), std::string::npos);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "tarvo-enabled-changed");
  EXPECT_EQ(events[0].second, Json(false));

  Answer loaded = call("load_state");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.value, Json(read_text(state_path())));  // the text, which the page parses
  Answer saved = call("save_state", Json{{"stateJson", "{kein json"}});
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.error.rfind("Ungültiges JSON: ", 0), 0u) << saved.error;
  Answer policy = call("get_team_policy_info");
  ASSERT_TRUE(policy.ok);
  EXPECT_EQ(policy.value.dump(), R"({"active":false})");
  Answer outcome = call("reload_team_policy");
  EXPECT_EQ(outcome.value.dump(), R"({"error":"Keine Policy-Quelle konfiguriert","success":false})");
  EXPECT_EQ(call("get_popup_lang").value, Json("de"));
}

// Another program cut the state file while the window was open, or left JSON in it that
// is no object. The next change of the pages is saved over it with what they do not own
// kept from what the window last read: the pause (an AI is still refused), the app with
// its secret sealed and its ask-first switch, the own connection's id; the damaged text
// is kept and the answer names its copy.
TEST_F(InvokeHandlerTest, ASaveOverACutStateFileKeepsThePauseAndTheApps) {
  const std::string shared = make_temp_dir("geteilt");
  std::ofstream(shared + "/notiz.txt") << "inhalt";
  const Json items = Json::array({{{"type", "folder"}, {"name", "geteilt"}, {"path", shared}, {"kiActive", true}}});
  const Json perms = {{"__ask_first", true}, {"lesen", true}};
  const std::string copy = app_dir() + "/tarvo-state.json.corrupt";
  struct Case {
    const char* name;
    std::function<std::string(const std::string& whole)> damage;
  };
  const Case cases[] = {
      {"cut in half", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
      {"a list", [](const std::string&) { return std::string("[]"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(copy);
    write_app_file("tarvo-state.json", Json{{"items", items}, {"permissions", {{shared, "yellow"}}}}.dump());
    for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
             {"toggle_tarvo_enabled", {{"enabled", false}}},
             {"add_app", {{"name", "Notizen"}, {"command", "node"}, {"args", {"server.js"}}, {"env", {{"API_TOKEN", "tok-geheim-1"}}}}},
             {"set_app_permissions", {{"name", "Notizen"}, {"perms", perms}}},
             {"remember_custom_ki", {{"kiId", "custom_7f3a"}, {"name", "Meine KI"}}},
             {"load_state", Json::object()}}) {
      Answer answer = call(name, args);
      ASSERT_TRUE(answer.ok) << name << ": " << answer.error;
    }
    const std::string damaged = c.damage(read_text(state_path()));
    write_app_file("tarvo-state.json", damaged);
    // The window's passes go on reading the file meanwhile.
    call("load_state");

    const Json page = {{"items", items}, {"permissions", {{shared, "green"}}}, {"firstStart", false}};
    Answer saved = call("save_state", Json{{"stateJson", page.dump()}});
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.value, (Json{{"corrupt_copy", copy}}));
    EXPECT_EQ(read_text(copy), damaged);

    const Json stored = core::parse_json(read_text(state_path())).value();
    EXPECT_EQ(stored["permissions"], (Json{{shared, "green"}}));
    EXPECT_EQ(stored["tarvo_enabled"], Json(false));
    EXPECT_EQ(stored["app_permissions"], (Json{{"Notizen", perms}}));
    EXPECT_EQ(stored["custom_ki_names"], (Json{{"custom_7f3a", "Meine KI"}}));
    ASSERT_EQ(stored["apps"].size(), 1u);
    const std::string token = stored["apps"][0]["env"]["API_TOKEN"].get<std::string>();
    EXPECT_EQ(core::unseal_secret(token), "tok-geheim-1");
    EXPECT_EQ(read_text(state_path()).find("tok-geheim-1"), std::string::npos);
    Answer apps = call("get_apps");
    ASSERT_TRUE(apps.ok) << apps.error;
    EXPECT_NE(apps.value.dump().find("Notizen"), std::string::npos);
    EXPECT_EQ(call("custom_ki_names").value, (Json{{"custom_7f3a", "Meine KI"}}));

    auto read = mcp::handle_request({"2.0", Json(1), "tools/call",
                                     Json{{"name", "tarvo_read_file"}, {"arguments", {{"path", shared + "/notiz.txt"}}}}});
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->error.has_value());
    EXPECT_EQ(read->error->code, -32001);
    EXPECT_EQ(read->error->message, "Tarvo ist deaktiviert. Bitte Tarvo öffnen und aktivieren.");
  }
}

TEST_F(InvokeHandlerTest, TheDeleteCommandsAnswerFromThePendingList) {
  write_app_file("pending-deletes.json",
                 R"([{"id":"del_1","path":"/nirgends/a.txt","file_name":"a.txt","file_size":"--",)"
                 R"("requested_at":"01.01.2026 00:00:00","requester":"KI-App","extra":1}])");
  Answer list = call("get_pending_deletes");
  ASSERT_TRUE(list.ok) << list.error;
  // The text, which the page parses, in the members' own order.
  EXPECT_EQ(list.value, Json(R"([{"id":"del_1","path":"/nirgends/a.txt","file_name":"a.txt","file_size":"--",)"
                             R"("requested_at":"01.01.2026 00:00:00","requester":"KI-App"}])"));
  EXPECT_EQ(call("confirm_delete").error,
            "invalid args `id` for command `confirm_delete`: command confirm_delete missing required key id");
  EXPECT_EQ(call("reject_delete", Json{{"id", 1}}).error,
            "invalid args `id` for command `reject_delete`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(call("confirm_delete", Json{{"id", "del_2"}}).error, "Loesch-Antrag nicht gefunden");
  Answer rejected = call("reject_delete", Json{{"id", "del_1"}});
  ASSERT_TRUE(rejected.ok) << rejected.error;
  EXPECT_EQ(rejected.value, Json("Loesch-Antrag abgelehnt: /nirgends/a.txt"));
  EXPECT_EQ(call("get_pending_deletes").value, Json("[]"));
}

TEST_F(InvokeHandlerTest, InlineBodiesAnswerOnTheCallingThreadAndTasksElsewhere) {
  const std::thread::id here = std::this_thread::get_id();
  EXPECT_EQ(call("get_activity_log_config").thread, here);
  EXPECT_NE(call("load_state").thread, here);             // task
  EXPECT_NE(call("get_team_policy_info").thread, here);   // task with blocking work
  // The window's rename may wait 10 s for the state lock: never on the thread that
  // delivers the page's calls, where the window would stand still meanwhile.
  EXPECT_NE(call("rename_on_disk", Json{{"oldPath", app_dir() + "/fehlt"}, {"newName", "b"}}).thread, here);
  // A task command called twice runs twice, each call with its own answer.
  std::vector<std::future<Answer>> both;
  for (int i = 0; i < 2; ++i) both.push_back(std::async(std::launch::async, [this] { return call("load_state"); }));
  for (auto& answer : both) {
    Answer got = answer.get();
    EXPECT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.value, Json("null"));
  }
}

TEST_F(InvokeHandlerTest, ListingsRunOffTheCallingThreadOneAtATimeAndAnswerInOrder) {
  const std::string big = make_temp_dir("gross");
  for (int i = 0; i < 2000; ++i) std::ofstream(big + "/datei-" + std::to_string(i) + ".txt") << i;
  // A slow listing, then an error that takes no time, and so on: calls run side by side
  // would answer the errors first.
  const std::thread::id here = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<int> heard;
  std::set<std::thread::id> threads;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 12; ++i) {
    auto promise = std::make_shared<std::promise<void>>();
    done.push_back(promise->get_future());
    Json args{{"path", i % 2 ? big + "/fehlt" : big}, {"token", ""}};
    Call call{"read_directory", args, Reply("read_directory", [&, i, promise](Result<Json> answer) {
                {
                  std::lock_guard lock(mutex);
                  heard.push_back(i);
                  threads.insert(std::this_thread::get_id());
                  EXPECT_EQ(answer.ok(), i % 2 == 0) << i;
                  if (answer) EXPECT_EQ((*answer)["entries"].size(), 2000u);
                }
                promise->set_value();
              })};
    ASSERT_TRUE(invoke_handler(call, env_));
  }
  for (auto& d : done) ASSERT_EQ(d.wait_for(std::chrono::duration<double>(testing::patience(60))), std::future_status::ready);
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_FALSE(threads.count(here));
}

// A page tells the causes of a failed save apart by the kind the answer names, never by
// its text, whose end is the system's words in the system's language.
TEST_F(InvokeHandlerTest, AFailedSaveNamesItsCauseByKind) {
  {
    testing::StateLockHeldElsewhere held(app_dir());
    Answer locked = call("save_state", Json{{"stateJson", "{}"}});
    EXPECT_EQ(locked.failed, (Json{{"ok", false}, {"error", locked.error}, {"kind", "busy"}}));
    EXPECT_EQ(locked.error.rfind("Konnte State nicht speichern: Konnte tarvo-state.json nicht sperren: ", 0), 0u)
        << locked.error;
  }
  // A folder at the lock's name: the system's own reason, of no kind the page names.
  const std::string lock = app_dir() + "/" + core::kStateLockFile;
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  Answer refused = call("save_state", Json{{"stateJson", "{}"}});
  EXPECT_EQ(refused.failed, (Json{{"ok", false}, {"error", refused.error}})) << refused.error;
}

TEST(FailureAnswer, NamesEveryKindButOther) {
  const std::pair<ErrorKind, const char*> cases[] = {
      {ErrorKind::kNotFound, "not_found"}, {ErrorKind::kNotFolder, "not_folder"}, {ErrorKind::kExists, "exists"},
      {ErrorKind::kAccess, "access"},      {ErrorKind::kBusy, "busy"},            {ErrorKind::kNoSpace, "no_space"},
      {ErrorKind::kInvalid, "invalid"},    {ErrorKind::kNotOwn, "not_own"},       {ErrorKind::kRefused, "refused"},
      {ErrorKind::kOther, nullptr},
  };
  for (const auto& [kind, name] : cases) {
    // The system's words for ENOSPC on a German system: the kind, not they, says what happened.
    Json expected{{"ok", false}, {"error", "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"}};
    if (name != nullptr) expected["kind"] = name;
    EXPECT_EQ(failure_answer(Error("Auf dem Gerät ist kein Speicherplatz mehr verfügbar", kind, 28)), expected) << (name ? name : "other");
  }
}

TEST(Reply, AnswersExactlyOnce) {
  std::vector<std::string> heard;
  {
    Reply reply("x", [&heard](Result<Json> answer) { heard.push_back(answer ? answer->dump() : answer.error()); });
    reply(Json(1));
    reply(Json(2));  // dropped
    EXPECT_TRUE(reply.answered());
  }
  {
    // Dropped unanswered: the page still hears once.
    Reply reply("select_folder", [&heard](Result<Json> answer) { heard.push_back(answer ? "" : answer.error()); });
    Reply moved = std::move(reply);
  }
  {
    // A written answer goes to the side that takes the text, once; without one it is read
    // back into a value.
    Reply reply("x", [&heard](Result<Json> answer) { heard.push_back("value " + answer->dump()); },
                [&heard](core::CompactJson answer) { heard.push_back("text " + answer.text); });
    reply(core::CompactJson{R"({"a":[1]})"});
    reply(Json(3));  // dropped
    Reply value_only("x", [&heard](Result<Json> answer) { heard.push_back("value " + answer->dump()); });
    value_only(core::CompactJson{R"({"b":"\u00e9"})"});
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"1", "Command select_folder ended without an answer", R"(text {"a":[1]})",
                                             "value {\"b\":\"\u00e9\"}"}));
}

TEST(CommandTable, HoldsTheNamesInOrderAndTheLibrariesRows) {
  auto names = command_names();
  ASSERT_EQ(names.size(), 99u);
  EXPECT_EQ(names.front(), "select_folder");
  EXPECT_EQ(names[36], "restore_from_backup");
  EXPECT_EQ(names[90], "install_update");
  EXPECT_EQ(names.back(), "quit_heard");
  const std::set<std::string_view> listed(names.begin(), names.end());
  EXPECT_EQ(listed.size(), names.size()) << "a name listed twice";
  // Every row a library hands in names a listed command, and no name has two rows.
  std::set<std::string_view> rowed;
  for (const CommandRow* row : library_rows()) {
    EXPECT_TRUE(listed.contains(row->name)) << "not listed: " << row->name;
    EXPECT_TRUE(rowed.insert(row->name).second) << "twice: " << row->name;
    for (std::string_view key : row->keys) {
      EXPECT_EQ(key.find('_'), std::string_view::npos) << row->name << "." << key;
    }
  }
  std::vector<std::string_view> wired;
  for (std::string_view name : names) {
    if (find_command(name) != nullptr) wired.push_back(name);
  }
  EXPECT_EQ(wired, (std::vector<std::string_view>{
                       "select_folder", "select_files", "read_directory", "open_file", "format_size", "check_path",
                       "get_folder_id", "find_renamed_path_by_id", "create_directory", "toggle_tarvo_enabled",
                       "toggle_terminal_enabled", "toggle_ki_enabled", "set_protected_files_config", "save_state",
                       "load_state", "detect_ki_apps", "generate_mcp_config", "ki_handshakes", "get_tarvo_exe",
                       "get_tarvo_startbefehl", "write_custom_mcp_config", "remove_custom_mcp_config", "get_autostart",
                       "set_autostart", "knowledge_store", "knowledge_query", "knowledge_delete", "knowledge_stats",
                       "get_pending_deletes", "confirm_delete", "reject_delete", "get_popup_lang", "open_delete_popup",
                       "delete_from_disk", "rename_on_disk", "move_on_disk", "restore_from_backup", "get_apps",
                       "add_app", "remove_app", "toggle_app", "test_app", "run_setup", "get_app_permissions",
                       "set_app_permissions", "list_app_tools", "get_app_approvals", "set_app_approval",
                       "detect_preexisting_access", "remove_preexisting_access", "get_team_policy_info",
                       "set_policy_source", "reload_team_policy", "write_team_policy", "get_cloud_connectors",
                       "start_cloud_auth", "disconnect_cloud", "add_cloud_folder", "remove_cloud_folder",
                       "browse_cloud_dir", "open_cloud_in_browser", "start_gdrive_picker", "check_cloudflared",
                       "download_cloudflared", "start_chatgpt_tunnel", "stop_chatgpt_tunnel",
                       "get_chatgpt_tunnel_url", "is_chatgpt_tunnel_active", "start_chatgpt_local",
                       "stop_chatgpt_local", "get_chatgpt_local_url", "is_chatgpt_local_active",
                       "get_chatgpt_handshake_status", "get_chatgpt_stable_url", "reset_chatgpt_token",
                       // get_social_token has no row: no page may read an access token.
                       "start_social_auth", "cancel_social_auth", "get_social_connectors", "disconnect_social",
                       "social_connectors_dir",
                       "set_social_enabled", "linkedin_list_orgs", "linkedin_add_org",
                       "get_activity_log", "clear_activity_log", "get_activity_log_config", "set_activity_log_config",
                       "verify_activity_log", "check_for_update", "install_update", "resolve_levels",
                       "custom_mcp_config_ki_ids", "custom_ki_names", "remember_custom_ki", "report_unsaved",
                       "answer_quit", "owed_save", "quit_heard"}));
  EXPECT_EQ(wired.size(), rowed.size());
  struct Kind {
    std::string_view name;
    BodyKind kind;
  };
  const Kind kinds[] = {
      {"select_folder", BodyKind::kTask},          {"read_directory", BodyKind::kBlockingInOrder},
      {"delete_from_disk", BodyKind::kInlineDetached}, {"save_state", BodyKind::kTask},
      // The policy commands may wait for the policy's address: never on the window's thread.
      {"get_team_policy_info", BodyKind::kBlockingTask}, {"reload_team_policy", BodyKind::kBlockingTask},
      {"set_policy_source", BodyKind::kInline},
      {"start_chatgpt_local", BodyKind::kBlockingTask}, {"is_chatgpt_local_active", BodyKind::kInline},
      {"start_cloud_auth", BodyKind::kBlockingTask}, {"browse_cloud_dir", BodyKind::kBlockingTask},
      {"open_cloud_in_browser", BodyKind::kBlockingTask}, {"start_gdrive_picker", BodyKind::kBlockingTask},
      // The AI clients' files are written inline, as the page expects an answer at once.
      {"toggle_ki_enabled", BodyKind::kInline}, {"write_custom_mcp_config", BodyKind::kInline},
      {"download_cloudflared", BodyKind::kBlockingTask}, {"start_chatgpt_tunnel", BodyKind::kBlockingTask},
      {"check_cloudflared", BodyKind::kInline},           {"get_chatgpt_tunnel_url", BodyKind::kInline},
      // Autostart reads one small file; updates wait for the release server and the download.
      {"get_autostart", BodyKind::kInline}, {"set_autostart", BodyKind::kInline},
      {"check_for_update", BodyKind::kBlockingTask}, {"install_update", BodyKind::kBlockingTask},
      // An app's set-up, tool probe and self-test wait for their child.
      {"test_app", BodyKind::kBlockingTask}, {"run_setup", BodyKind::kBlockingTask},
      {"list_app_tools", BodyKind::kBlockingTask},
  };
  for (const Kind& k : kinds) EXPECT_EQ(find_command(k.name)->kind, k.kind) << k.name;
}

}  // namespace
}  // namespace tarvo::shell
