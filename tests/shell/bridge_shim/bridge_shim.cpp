// The bridge shim for page tests in a headless browser: an HTTP server on 127.0.0.1 that
// serves a page folder with the desktop app's content-security policy, gives every HTML
// page the same window.__TARVO__ bridge (its HTTP transport), and answers the bridge's
// calls: the program's commands through the real command handler (on whatever APPDATA
// the caller set), the shell's own operations through the same grant checks, recorded
// instead of carried out (no window, no opener, no dialog). Events reach the pages as
// server-sent events, from the commands (the on/off switch) or posted by the test.
//
//   tarvo_bridge_shim PAGE_DIR   -> prints "http://127.0.0.1:PORT/" on stdout, serves until killed
//
//   POST /__tarvo/call    {op, args}        -> {ok, value | error, kind}
//   GET  /__tarvo/calls                     -> [{op, args}] of the shell operations so far
//   POST /__tarvo/emit    {event, payload}  -> every page hears it
//   POST /__tarvo/answer  {op, value}       -> the shell operation op answers value from
//                                              now on (a dialog's choice), instead of null
//   GET  /__tarvo/events                    -> the event stream the bridge listens to
//   POST /__tarvo/tray    {id}              -> the tray item's outcome ("nothing", "show",
//                                              "quit", "ask"); after "quit" the shim ends
//                                              with 0; "ask" sends the pages the quit request,
//                                              and their "answer_quit" with quit ends it so
//   POST /__tarvo/quit-unheard              -> what the desktop app does when its window did
//                                              not say in time that it heard the quit request
//                                              (the test says when that time is over)
//   SIGTERM                                 -> what the desktop app does on SIGTERM
//
// With TARVO_BINARY and TARVO_SHIM_REMOTE_PORT set, the remote server of the local mode
// and the tunnel is that binary on that port (the shim itself has no remote mode, and
// 9801 may be taken). With TARVO_SHIM_STATE_LOCK_WAIT_MS set, a write of the state file
// waits that long, instead of 10 seconds, for a lock another process holds before it fails.
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/cloud_tools.h"
#include "connect/chatgpt_local.h"
#include "desktop/desktop_hooks.h"
#include "desktop/unsaved_at_quit.h"
#include "core/json.h"
#include "core/knowledge_store.h"
#include "core/state_file.h"
#include "shell/app_context.h"
#include "shell/desktop_start.h"
#include "shell/grants.h"
#include "shell/internal/bridge_scripts.h"
#include "shell/invoke_handler.h"
#include "shell/page_set.h"

namespace {

using tarvo::core::Json;
namespace shell = tarvo::shell;

struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;  // "data: {...}\n\n"

  void push(const std::string& event, const Json& payload) {
    std::lock_guard lock(mutex);
    lines.push_back("data: " + tarvo::core::to_compact_json(Json{{"event", event}, {"payload", payload}}) + "\n\n");
    changed.notify_all();
  }
};

Events g_events;
std::mutex g_calls_mutex;
Json g_calls = Json::array();
Json g_answers = Json::object();  // by operation; guarded by g_calls_mutex

// The bridge's answer {ok, value | error, kind} as the page reads it.
std::string answer_text(tarvo::Result<Json> answer) {
  if (answer) {
    // Moved, not copied: a large answer is some megabytes of nodes.
    Json message = Json::object();
    message["ok"] = true;
    message["value"] = std::move(*answer);
    return tarvo::core::to_compact_json(message);
  }
  return tarvo::core::to_compact_json(shell::failure_answer(answer.failure()));
}

// The shell's own operations, checked as the desktop app checks them and then recorded.
tarvo::Result<Json> shell_operation(const std::string& op, const Json& args) {
  if (auto granted = shell::check_operation(op); !granted) return tarvo::Error(granted.error());
  if (op == "opener.open_url") {
    if (auto allowed = shell::check_opener_address(tarvo::core::json_text_or(args, "url")); !allowed) {
      return tarvo::Error(allowed.error());
    }
  }
  {
    std::lock_guard lock(g_calls_mutex);
    g_calls.push_back(Json{{"op", op}, {"args", args}});
    if (const Json* answer = tarvo::core::json_member(g_answers, op)) return *answer;
  }
  static const shell::AppContext context = shell::generate_app_context({});
  if (op == "window.label") return Json("main");
  if (op == "app.version") return Json(context.product.version);
  if (op == "app.name") return Json(context.product.name);
  if (op == "app.identifier") return Json(context.product.identifier);
  if (op == "event.emit" || op == "event.emit_to") {
    const Json* payload = tarvo::core::json_member(args, "payload");
    g_events.push(tarvo::core::json_text_or(args, "event"), payload ? *payload : Json(nullptr));
  }
  return Json(nullptr);
}

std::string run_call(const Json& message, shell::CommandEnv& env) {
  std::string op = tarvo::core::json_text_or(message, "op");
  const Json* args_member = tarvo::core::json_member(message, "args");
  Json args = args_member ? *args_member : Json::object();
  if (op != "core.invoke") return answer_text(shell_operation(op, args));
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  // A listing written as JSON already is passed on as the desktop app passes it.
  shell::Call call{tarvo::core::json_text_or(args, "command"), Json::object(),
                   shell::Reply(
                       "shim", [promise](tarvo::Result<Json> answer) { promise->set_value(answer_text(std::move(answer))); },
                       [promise](tarvo::core::CompactJson answer) {
                         promise->set_value("{\"ok\":true,\"value\":" + answer.text + "}");
                       })};
  if (const Json* command_args = tarvo::core::json_member(args, "args")) call.args = *command_args;
  if (!shell::invoke_handler(call, env)) call.reply(tarvo::Error(shell::command_not_found(call.name)));
  return future.get();
}

// Ends the shim with 0, as the desktop app ends on "quit", once the answer that asked for
// it is on its way.
void end_after_answer() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::fflush(nullptr);
    std::_Exit(0);
  }).detach();
}

// The content type an answer is sent with: a text is marked as UTF-8.
std::string plain_type(std::string_view type) {
  bool textual = type.starts_with("text/") || type == "application/json" || type == "image/svg+xml";
  return textual ? std::string(type) + "; charset=utf-8" : std::string(type);
}

// Sets `bytes` as the answer, as it is. cpp-httplib compresses a text answer with Brotli at
// its highest quality whenever the browser accepts that: seconds of CPU for the page's
// scripts at every page load, more for a listing of 10,000 entries. The desktop app's
// scheme sends them plain, and so does the shim: the library leaves an answer of known
// length from a content provider as it is.
void set_plain_content(httplib::Response& res, std::string bytes, std::string_view type) {
  if (bytes.empty()) {
    res.set_content(bytes, plain_type(type));
    return;
  }
  auto body = std::make_shared<const std::string>(std::move(bytes));
  res.set_content_provider(body->size(), plain_type(type), [body](size_t offset, size_t length, httplib::DataSink& sink) {
    return sink.write(body->data() + offset, length);
  });
}

// The HTML page with the bridge loaded first, as the desktop app injects it.
std::string with_bridge(std::string html) {
  const std::string tag = "<script src=\"/__tarvo/bridge.js\"></script>";
  size_t head = html.find("<head>");
  if (head != std::string::npos) return html.insert(head + 6, tag);
  return tag + html;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvo_bridge_shim PAGE_DIR\n");
    return 2;
  }
  const std::filesystem::path root = std::filesystem::canonical(argv[1]);
  // SIGTERM is taken by a thread of its own, outside any handler, as the desktop app takes
  // it in its main loop; blocked before any other thread starts, so that none of them gets it.
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
  std::thread([terminate] {
    int signal = 0;
    if (sigwait(&terminate, &signal) == 0) tarvo::desktop::end_on_signal();
  }).detach();
  const std::string csp = shell::content_security_policy();

  static tarvo::core::KnowledgeDb knowledge;
  if (auto opened = tarvo::core::open_knowledge_db(tarvo::core::knowledge_db_path().value())) {
    knowledge.connection.emplace(std::move(*opened));
  }
  shell::CommandEnv env{&knowledge};
  tarvo::desktop::DesktopShellHooks hooks;
  hooks.emit_event = [](const std::string& event, const Json& payload) { g_events.push(event, payload); };
  // The window's "quit" after the tray asked it first ends the shim as the tray's own does.
  hooks.quit = [] {
    shell::stop_children();
    end_after_answer();
  };
  tarvo::desktop::install_desktop_shell_hooks(std::move(hooks));
  // A confirmed cloud delete runs through the cloud operations, as in the desktop app.
  tarvo::accounts::install_cloud_tools();

  const char* remote_binary = std::getenv("TARVO_BINARY");
  const char* remote_port = std::getenv("TARVO_SHIM_REMOTE_PORT");
  if (remote_binary != nullptr && remote_port != nullptr) {
    tarvo::connect::set_chatgpt_local_launch_for_testing(remote_binary, static_cast<uint16_t>(std::atoi(remote_port)));
  }
  if (const char* lock_wait = std::getenv("TARVO_SHIM_STATE_LOCK_WAIT_MS")) {
    tarvo::core::set_state_lock_wait_for_testing(std::chrono::milliseconds(std::atoi(lock_wait)));
  }

  httplib::Server server;
  // A browser holds several keep-alive connections and the event stream open, each on a
  // worker: the default eight would leave calls from the test waiting.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_default_headers({{"Content-Security-Policy", csp}, {"Cache-Control", "no-store"}});
  server.Get("/__tarvo/bridge.js", [](const httplib::Request&, httplib::Response& res) {
    set_plain_content(res, std::string(shell::kHttpTransportScript) + "\n" + shell::kBridgeScript, "text/javascript");
  });
  server.Post("/__tarvo/call", [&env](const httplib::Request& req, httplib::Response& res) {
    auto message = tarvo::core::parse_json(req.body);
    std::string answer = message ? run_call(*message, env) : answer_text(tarvo::Error("Ungueltiger Aufruf"));
    set_plain_content(res, std::move(answer), "application/json");
  });
  server.Get("/__tarvo/calls", [](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(g_calls_mutex);
    set_plain_content(res, tarvo::core::to_compact_json(g_calls), "application/json");
  });
  server.Post("/__tarvo/emit", [](const httplib::Request& req, httplib::Response& res) {
    auto message = tarvo::core::parse_json(req.body);
    if (!message) {
      res.status = 400;
      return;
    }
    const Json* payload = tarvo::core::json_member(*message, "payload");
    g_events.push(tarvo::core::json_text_or(*message, "event"), payload ? *payload : Json(nullptr));
    res.set_content("null", "application/json");
  });
  server.Post("/__tarvo/tray", [](const httplib::Request& req, httplib::Response& res) {
    auto message = tarvo::core::parse_json(req.body);
    std::string id = message ? tarvo::core::json_text_or(*message, "id") : "";
    shell::TrayOutcome outcome = shell::on_tray_menu_event(id);
    const char* word = outcome == shell::TrayOutcome::kQuit         ? "quit"
                       : outcome == shell::TrayOutcome::kShowWindow ? "show"
                       : outcome == shell::TrayOutcome::kAskWindow  ? "ask"
                                                                    : "nothing";
    res.set_content(tarvo::core::to_compact_json(Json(word)), "application/json");
    if (outcome == shell::TrayOutcome::kQuit) end_after_answer();
    // As the desktop app asks its window (which is there already).
    if (outcome == shell::TrayOutcome::kAskWindow) g_events.push(shell::kQuitRequestedEvent, Json(nullptr));
  });
  server.Post("/__tarvo/quit-unheard", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("null", "application/json");
    tarvo::desktop::end_unheard_quit();
  });
  server.Post("/__tarvo/answer", [](const httplib::Request& req, httplib::Response& res) {
    auto message = tarvo::core::parse_json(req.body);
    const Json* value = message ? tarvo::core::json_member(*message, "value") : nullptr;
    std::string op = message ? tarvo::core::json_text_or(*message, "op") : "";
    if (value == nullptr || op.empty()) {
      res.status = 400;
      return;
    }
    {
      std::lock_guard lock(g_calls_mutex);
      g_answers[op] = *value;
    }
    res.set_content("null", "application/json");
  });
  server.Get("/__tarvo/events", [](const httplib::Request&, httplib::Response& res) {
    auto next = std::make_shared<size_t>(0);
    {
      // A new page hears only what is sent from now on.
      std::lock_guard lock(g_events.mutex);
      *next = g_events.lines.size();
    }
    res.set_chunked_content_provider("text/event-stream", [next](size_t, httplib::DataSink& sink) {
      std::unique_lock lock(g_events.mutex);
      g_events.changed.wait_for(lock, std::chrono::seconds(1), [&] { return g_events.lines.size() > *next; });
      while (*next < g_events.lines.size()) {
        const std::string& line = g_events.lines[(*next)++];
        if (!sink.write(line.data(), line.size())) return false;
      }
      return sink.is_writable();
    });
  });
  server.Get(R"(/(.*))", [&root](const httplib::Request& req, httplib::Response& res) {
    std::string relative = req.matches[1];
    if (relative.empty()) relative = "index.html";
    std::error_code error;
    std::filesystem::path file = std::filesystem::weakly_canonical(root / relative, error);
    auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (error || end != root.end() || !std::filesystem::is_regular_file(file)) {
      res.status = 404;
      return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string type(shell::page_content_type("/" + relative));
    if (type == "text/html") bytes = with_bridge(std::move(bytes));
    set_plain_content(res, std::move(bytes), type);
  });

  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "tarvo_bridge_shim: no port on 127.0.0.1\n");
    return 1;
  }
  std::printf("http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
