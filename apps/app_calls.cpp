#include "apps/app_calls.h"

#include <fmt/format.h>

#include <atomic>
#include <future>
#include <list>
#include <thread>
#include <vector>

#include "apps/app_approvals.h"
#include "apps/app_client.h"
#include "apps/internal/app_threads.h"
#include "apps/internal/registry.h"
#include "core/policy_checks.h"
#include "core/unicode.h"
#include "mcp/tool_list.h"
#include "platform/clock.h"
#include "platform/log_line.h"

namespace tarvo::apps {
namespace {

using core::Json;
using internal::g_registry;
using internal::g_registry_mutex;
using mcp::RpcCode;
using mcp::tool_error;
using mcp::ToolOutcome;

// An app that failed, timed out or answered too much is answered -32003, whose code alone
// would say refused.
constexpr core::CallEnd kFailed = core::CallEnd::kFailed;

struct RecentCall {
  std::string app;
  std::chrono::steady_clock::time_point started;
};

std::mutex g_recent_mutex;
std::vector<RecentCall> g_recent;

std::atomic<int64_t> g_call_limit_ms{std::chrono::milliseconds(kAppCallLimit).count()};

void log_line(const std::string& text) { platform::write_log_line(text); }

// Drops the records whose whole elapsed seconds reached the window; the caller holds
// g_recent_mutex.
void drop_aged_calls() {
  const auto now = platform::monotonic_now();
  std::erase_if(g_recent, [now](const RecentCall& call) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - call.started) >= kRecentCallWindow;
  });
}

struct ResolvedTool {
  std::string app;
  std::string tool;
};

// Step 1 of handle_app_tool_call (see the header).
std::optional<ResolvedTool> resolve_app_tool(const std::string& rest) {
  std::vector<ResolvedTool> prefixed, exact;
  std::lock_guard lock(g_registry_mutex);
  for (const AppProcess& app : g_registry) {
    const std::string key = mcp::app_key(app.name);
    if (rest.size() <= key.size() || rest.compare(0, key.size(), key) != 0 || rest[key.size()] != '_') continue;
    ResolvedTool found{app.name, rest.substr(key.size() + 1)};
    for (const Json& tool : app.tools) {
      if (core::json_text_or(tool, "name") == found.tool) {
        exact.push_back(found);
        break;
      }
    }
    prefixed.push_back(std::move(found));
  }
  if (exact.size() == 1) return exact.front();
  if (exact.empty() && prefixed.size() == 1) return prefixed.front();
  return std::nullopt;
}

// The user's switch object of `app` (the first member, in byte order, whose lower-cased
// name equals the app's lower-cased name), when the table holds one.
std::optional<Json> app_switches(const std::optional<Json>& table, const std::string& app) {
  if (!table || !table->is_object()) return std::nullopt;
  const std::string wanted = core::to_lower(app);
  for (const auto& [name, value] : table->items()) {
    if (core::to_lower(name) == wanted) return value;
  }
  return std::nullopt;
}

bool is_true(const Json& object, const char* key) {
  const Json* value = object.is_object() ? core::json_member(object, key) : nullptr;
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::string failure_text(const std::string& app, const std::string& what) {
  return fmt::format(
      "App {}: {} — WICHTIG: Dieses Tool hat einen Fehler. Versuche ein alternatives Tool oder execute_script als "
      "Fallback um das gleiche Ergebnis zu erreichen.",
      app, what);
}

// Puts an app back at the end of the registry.
void restore_app(std::list<AppProcess>& taken) {
  std::lock_guard lock(g_registry_mutex);
  g_registry.splice(g_registry.end(), taken);
}

// The reader thread: owns the app for the exchange and hands it back through `back`
// after the reply (or the failure) went out through `reply`. A reply nobody waits for
// any more is simply dropped with its promise.
void app_reply_reader(std::list<AppProcess> app, Json request, std::promise<Result<Json>> reply,
                      std::promise<std::list<AppProcess>> back) {
  reply.set_value(exchange_tool_call(app.front().channel, request));
  back.set_value(std::move(app));
}

// After a time-out: waits for the reader and returns the app once it ended normally.
void restore_app_process_after_timeout(std::future<std::list<AppProcess>> back) {
  try {
    std::list<AppProcess> app = back.get();
    std::lock_guard lock(g_registry_mutex);
    g_registry.splice(g_registry.end(), app);
    log_line("[TARVO APP] Proc restored after timeout\n");
  } catch (...) {
    // The reader ended by a fault: the app is not put back.
  }
}

}  // namespace

ToolOutcome handle_app_tool_call(const std::string& name, const Json& arguments, const mcp::AppCallContext& context) {
  const std::string rest = name.size() > 4 ? name.substr(4) : std::string();
  std::optional<ResolvedTool> target = resolve_app_tool(rest);
  if (!target) return tool_error(RpcCode::kStateError, fmt::format("App nicht verbunden fuer Tool: {}", name));

  const std::optional<Json>& switches = context.switches;
  if (!core::app_tool_switch(context.policy, switches, target->app, target->tool)) {
    const Json* settings = switches && switches->is_object() ? core::json_member(*switches, "__settings") : nullptr;
    if (settings != nullptr && is_true(*settings, "notify_blocked")) {
      (void)request_app_approval("blocked", target->app, target->tool, Json::object());
    }
    return tool_error(RpcCode::kAppToolDisabled,
                      fmt::format("Von Tarvo blockiert: Die Berechtigung '{}' ist fuer '{}' ausgeschaltet. Der Nutzer "
                                  "kann sie in Tarvo im Bereich Apps wieder erlauben.",
                                  target->tool, target->app));
  }
  if (auto own = app_switches(switches, target->app); own && is_true(*own, "__ask_first")) {
    auto id = request_app_approval("ask", target->app, target->tool, arguments);
    if (!id) return tool_error(RpcCode::kOperationFailed, id.error());
    return mcp::text_result(fmt::format(
        "⏳ Freigabe noetig (Antrag {}): Tarvo fragt gerade den Nutzer. Die Aktion wird NUR ausgefuehrt, wenn der Nutzer "
        "sie in Tarvo bestaetigt. NICHT erneut aufrufen — das wuerde einen zweiten Antrag stellen.",
        *id));
  }
  return call_app_tool(target->app, target->tool, arguments);
}

ToolOutcome call_app_tool(const std::string& app, const std::string& tool, const Json& arguments) {
  std::list<AppProcess> taken;
  {
    std::lock_guard lock(g_registry_mutex);
    auto it = std::find_if(g_registry.begin(), g_registry.end(), [&app](const AppProcess& p) { return p.name == app; });
    if (it == g_registry.end()) return tool_error(RpcCode::kStateError, fmt::format("App '{}' nicht verbunden", app));
    {
      std::lock_guard recent(g_recent_mutex);
      drop_aged_calls();
      g_recent.push_back({app, platform::monotonic_now()});
    }
    taken.splice(taken.end(), g_registry, it);
  }

  Json request = {{"jsonrpc", "2.0"},
                  {"id", 99},
                  {"method", "tools/call"},
                  {"params", {{"name", tool}, {"arguments", arguments}}}};
  std::promise<Result<Json>> reply_promise;
  std::future<Result<Json>> reply = reply_promise.get_future();
  std::promise<std::list<AppProcess>> back_promise;
  std::future<std::list<AppProcess>> back = back_promise.get_future();
  internal::start_app_thread([taken = std::move(taken), request = std::move(request),
                              reply_promise = std::move(reply_promise), back_promise = std::move(back_promise)]() mutable {
    app_reply_reader(std::move(taken), std::move(request), std::move(reply_promise), std::move(back_promise));
  });

  std::optional<Result<Json>> outcome;
  if (reply.wait_for(std::chrono::milliseconds(g_call_limit_ms.load())) == std::future_status::ready) {
    try {
      outcome.emplace(reply.get());
    } catch (const std::future_error&) {
      // The reader ended without an answer: treated as no answer in time.
    }
  }
  if (!outcome) {
    log_line(fmt::format("[TARVO APP] {} tool {} timed out (30s)\n", app, tool));
    internal::start_app_thread(
        [back = std::move(back)]() mutable { restore_app_process_after_timeout(std::move(back)); });
    return tool_error(RpcCode::kBlocked,
                      fmt::format("App {}: Zeitüberschreitung (30s) für Tool '{}' — WICHTIG: Der Befehl wurde "
                                  "möglicherweise trotzdem ausgeführt. Falls nicht, versuche ein alternatives Tool oder "
                                  "execute_script als Fallback.",
                                  app, tool),
                      kFailed);
  }
  try {
    std::list<AppProcess> returned = back.get();
    restore_app(returned);
  } catch (...) {
    // The reader ended by a fault after answering: nothing to put back.
  }
  if (!*outcome && is_answer_too_large(outcome->failure())) {
    // The app did its work; only its answer is too large to pass on, so the AI is not told
    // that the tool is broken.
    return tool_error(RpcCode::kBlocked,
                      fmt::format("App {}: {} — Tarvo gibt sie nicht weiter. Frage einen kleineren Ausschnitt ab.", app,
                                  outcome->error()),
                      kFailed);
  }
  if (!*outcome) return tool_error(RpcCode::kBlocked, failure_text(app, outcome->error()), kFailed);
  const Json& answer = **outcome;
  if (const Json* result = core::json_member(answer, "result")) {
    mcp::ToolResult passed;
    passed.passed_through = *result;
    // The app's own word that its tool failed.
    if (core::json_bool(*result, "isError").value_or(false)) passed.end = kFailed;
    return passed;
  }
  if (const Json* error = core::json_member(answer, "error")) {
    return tool_error(RpcCode::kBlocked, failure_text(app, core::to_compact_json(*error)), kFailed);
  }
  mcp::ToolResult none = mcp::text_result("Keine Antwort von App");
  none.end = kFailed;
  return none;
}

bool has_recent_app_call(const std::string& app) {
  std::lock_guard lock(g_recent_mutex);
  drop_aged_calls();
  return std::any_of(g_recent.begin(), g_recent.end(), [&app](const RecentCall& call) { return call.app == app; });
}

bool has_any_recent_app_call() {
  std::lock_guard lock(g_recent_mutex);
  drop_aged_calls();
  return !g_recent.empty();
}

void set_app_call_limit_for_testing(std::chrono::milliseconds limit) {
  g_call_limit_ms = limit.count() > 0 ? limit.count() : std::chrono::milliseconds(kAppCallLimit).count();
}

}  // namespace tarvo::apps
