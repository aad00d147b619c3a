#include "apps/app_processes.h"

#include <fmt/format.h>

#include <atomic>
#include <future>
#include <list>
#include <optional>
#include <mutex>
#include <thread>

#include "apps/app_calls.h"
#include "apps/app_watcher.h"
#include "apps/internal/app_threads.h"
#include "apps/internal/registry.h"
#include "apps/launch_text.h"
#include "mcp/app_registry.h"
#include "platform/log_line.h"

namespace tarvo::apps {
namespace internal {
std::mutex g_registry_mutex;
std::list<AppProcess> g_registry;
}  // namespace internal
using internal::g_registry;
using internal::g_registry_mutex;

namespace {

using core::Json;

constexpr std::chrono::seconds kStartLimit{15};
std::atomic<int64_t> g_start_limit_seconds{kStartLimit.count()};
// Set by end_apps: the server is ending, and no app is started any more.
std::atomic<bool> g_ending{false};

void log_line(const std::string& text) { platform::write_log_line(text); }

// What the handshake thread hands back, exactly once, also on failure.
struct HandshakeMessage {
  AppChannel channel;
  std::vector<Json> tools;
  Result<void> outcome;
};

// The handshake's steps; fills `tools` and answers the outcome.
Result<void> run_handshake(const std::string& name, AppChannel& channel, std::vector<Json>& tools) {
  if (auto reply = exchange_handshake_request(channel, initialize_request()); !reply) {
    return Error(fmt::format("{}: init failed: {}", name, reply.error()));
  }
  // An app that cannot take the notification fails its tools/list right after.
  (void)send_line(channel, initialized_notification());
  auto reply = exchange_handshake_request(channel, tools_list_request());
  if (!reply) return Error(fmt::format("{}: tools/list failed: {}", name, reply.error()));
  const Json* result = core::json_member(*reply, "result");
  const Json* listed = result != nullptr ? core::json_member(*result, "tools") : nullptr;
  if (listed != nullptr && listed->is_array()) {
    tools.assign(listed->begin(), listed->end());
    log_line(fmt::format("[TARVO APP] {} connected — {} tools\n", name, tools.size()));
  } else {
    log_line(fmt::format("[TARVO APP] {} — no tools in response\n", name));
  }
  return {};
}

void app_handshake(std::string name, AppChannel channel, std::promise<HandshakeMessage> done) {
  HandshakeMessage message{std::move(channel), {}, {}};
  message.outcome = run_handshake(name, message.channel, message.tools);
  // Nobody waits any more after a time-out: the message, and with it the pipes, then
  // goes to the reaper, which only needs to know that the thread is done with them.
  done.set_value(std::move(message));
}

// Reaps an app whose handshake ran out of time once its handshake thread is done (its
// group was killed already, so the thread's read ends soon).
void reap_timed_out_app(std::future<HandshakeMessage> message, platform::ChildProcess child) {
  message.wait();
  kill_app_process_tree(child);
}

std::chrono::seconds start_limit() { return std::chrono::seconds(g_start_limit_seconds.load()); }

}  // namespace

bool start_app_processes(std::vector<core::AppEntry> entries) {
  if (entries.empty()) return false;
  std::vector<std::future<Result<void>>> starts;
  for (core::AppEntry& entry : entries) {
    starts.push_back(std::async(std::launch::async, [entry = std::move(entry)] { return start_app_process(entry); }));
  }
  bool started = false;
  for (auto& start : starts) {
    try {
      Result<void> outcome = start.get();
      if (outcome) {
        started = true;
      } else {
        log_line(fmt::format("[TARVO APP] {}\n", outcome.error()));
      }
    } catch (...) {
      log_line("[TARVO APP] Start-Thread abgebrochen\n");
    }
  }
  return started;
}

Result<void> start_app_process(const core::AppEntry& entry) {
  if (g_ending.load()) return Error(fmt::format("{}: Server wird beendet", entry.name));
  log_line(fmt::format("[TARVO APP] Starting: {} ({} {})\n", entry.name, entry.command, redacted_arguments(entry.args)));
  std::vector<std::string> argv{entry.command};
  argv.insert(argv.end(), entry.args.begin(), entry.args.end());
  const std::vector<std::pair<std::string, std::string>> env(entry.env.begin(), entry.env.end());
  auto started = platform::start_piped_child(argv, env);
  if (!started) return Error(fmt::format("Spawn {}: {}", entry.name, started.error()));
  platform::ChildProcess child = std::move(started->process);

  std::promise<HandshakeMessage> promise;
  std::future<HandshakeMessage> future = promise.get_future();
  internal::start_app_thread([name = entry.name,
                              channel = AppChannel(std::move(started->input), std::move(started->output)),
                              promise = std::move(promise)]() mutable {
    app_handshake(std::move(name), std::move(channel), std::move(promise));
  });

  const std::chrono::seconds limit = start_limit();
  if (future.wait_for(limit) == std::future_status::ready) {
    std::optional<HandshakeMessage> message;
    try {
      message.emplace(future.get());
    } catch (const std::future_error&) {
      // The thread ended without a message: as a time-out, but nothing is left to wait for.
    }
    if (message && !message->outcome) {
      kill_app_process_tree(child);
      return message->outcome;
    }
    if (message) {
      std::list<AppProcess> replaced;
      {
        std::lock_guard lock(g_registry_mutex);
        for (auto it = g_registry.begin(); it != g_registry.end();) {
          auto next = std::next(it);
          if (it->name == entry.name) replaced.splice(replaced.end(), g_registry, it);
          it = next;
        }
        g_registry.push_back(AppProcess{std::move(child), entry.name, std::move(message->tools),
                                        std::move(message->channel)});
      }
      // An older process of this name would otherwise run on with nobody to end it.
      for (AppProcess& old : replaced) kill_app_process_tree(old.child);
      return {};
    }
    kill_app_process_tree(child);
  } else {
    child.kill_group();
    internal::start_app_thread([future = std::move(future), child = std::move(child)]() mutable {
      reap_timed_out_app(std::move(future), std::move(child));
    });
  }
  return Error(fmt::format("{}: keine Antwort innerhalb von {} s - Prozess beendet", entry.name, limit.count()));
}

void stop_app_process(const std::string& name) {
  std::lock_guard lock(g_registry_mutex);
  for (auto it = g_registry.begin(); it != g_registry.end(); ++it) {
    if (it->name != name) continue;
    std::list<AppProcess> taken;
    taken.splice(taken.end(), g_registry, it);
    kill_app_process_tree(taken.front().child);
    log_line(fmt::format("[TARVO APP] Stopped: {}\n", name));
    return;
  }
}

void stop_all_app_processes() {
  std::lock_guard lock(g_registry_mutex);
  for (AppProcess& app : g_registry) {
    kill_app_process_tree(app.child);
    log_line(fmt::format("[TARVO APP] Stopped (all): {}\n", app.name));
  }
  g_registry.clear();
}

void kill_app_process_tree(platform::ChildProcess& child) { child.kill_and_reap(); }

void end_apps() {
  g_ending = true;
  // The watcher begins no further pass; the one under way, and every thread waiting on an
  // app, comes to its end once the reads and writes are stopped.
  ask_app_watcher_to_stop();
  app_stream_stop().raise();
  join_app_watcher();
  internal::join_app_threads();
  // Every app is back in the registry now, also one that was out for a call.
  stop_all_app_processes();
}

void reset_app_end_for_testing() {
  app_stream_stop().clear();
  g_ending = false;
}

std::vector<RegisteredApp> registered_apps() {
  std::lock_guard lock(g_registry_mutex);
  std::vector<RegisteredApp> out;
  for (const AppProcess& app : g_registry) out.push_back({app.name, app.tools});
  return out;
}

void install_app_processes() {
  mcp::AppRegistryHooks hooks;
  hooks.stop_all_app_processes = [] { stop_all_app_processes(); };
  hooks.end_apps = [] { end_apps(); };
  hooks.running_app_tools = [] {
    std::vector<mcp::RunningAppTools> out;
    for (RegisteredApp& app : registered_apps()) out.push_back({std::move(app.name), std::move(app.tools)});
    return out;
  };
  hooks.call_app_tool = [](const std::string& handler_name, const Json& arguments,
                           const mcp::AppCallContext& context) {
    return handle_app_tool_call(handler_name, arguments, context);
  };
  mcp::install_app_registry(std::move(hooks));
}

void set_app_start_limit_for_testing(std::chrono::seconds limit) {
  g_start_limit_seconds = limit.count() > 0 ? limit.count() : kStartLimit.count();
}

}  // namespace tarvo::apps
