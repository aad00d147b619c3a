/*
 * Runs one background loop that keeps a stdio server's apps and announced tool list in step with
 * the state file and carries out approved calls. app_watcher_loop notes the file's stamp, waits
 * for the start-up, takes the baseline with begin and then repeats pass. The stop flag, its
 * condition variable and the thread handle share g_watcher_mutex; the AppWatcher object lives on
 * the loop's own stack and needs no lock. To end the thread, ask_app_watcher_to_stop must come
 * before join_app_watcher, or the join waits on a loop that goes on.
 */
#include "apps/app_watcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "apps/app_approvals.h"
#include "apps/app_calls.h"
#include "apps/app_processes.h"
#include "apps/social_bridges.h"
#include "core/activity_log.h"
#include "core/policy_checks.h"
#include "core/process_identity.h"
#include "core/social_families.h"
#include "core/state_snapshot.h"
#include "mcp/call_record.h"
#include "mcp/stdio_server.h"
#include "mcp/tool_list.h"
#include "mcp/tool_rows.h"
#include "platform/clock.h"
#include "platform/log_line.h"

namespace tarvo::apps {
namespace {

using core::Json;

void log_line(const std::string& text) { platform::write_log_line(text); }

// The watcher thread and its stop.
std::mutex g_watcher_mutex;
std::condition_variable g_watcher_wake;
bool g_watcher_stop = false;
// Never destroyed: a process that ends without join_app_watcher (a test) must not end in
// std::terminate for a thread still joinable.
std::thread& g_watcher = *new std::thread();

// Waits `time` unless a stop is asked meanwhile; true when the watcher is to end.
bool stop_asked_within(std::chrono::milliseconds time) {
  // The predicate is tested before the first sleep, so a stop raised between two waits is not
  // lost, and a wait of zero is a plain check of the flag.
  std::unique_lock lock(g_watcher_mutex);
  return g_watcher_wake.wait_for(lock, time, [] { return g_watcher_stop; });
}

// The activity entry of an approved call, as the request handler writes one for a call
// of the AI.
void log_approved_call(const std::string& app, const std::string& tool, const Json& args,
                       const mcp::ToolOutcome& outcome) {
  core::LoggedCall logged;
  logged.tool = "app_" + mcp::app_key(app) + "_" + tool;
  logged.verb = std::string(mcp::tool_verb(logged.tool));
  logged.ki = core::current_ki_id().value_or("unbekannt");
  logged.paths = core::activity_paths(args);
  logged.arguments = &args;
  logged.outcome = mcp::logged_outcome(outcome);
  // Without a snapshot the entry is still logged, with the settings a LoggedCall starts with.
  if (auto snapshot = core::shared_state_snapshot()) logged.settings = (*snapshot)->activity_log;
  logged.forced = core::policy_forces_activity_log();
  core::log_tool_call(logged);
}

}  // namespace

void AppWatcher::note_state() {
  last_state_ = platform::file_stamp(state_path_);
  state_noted_ = true;
}

void AppWatcher::begin() {
  // A stamp noted earlier must stay: taking a new one here would hide a change made while the apps
  // were starting.
  if (!state_noted_) note_state();
  last_fingerprint_ = mcp::current_tool_list();
}

void AppWatcher::pass() {
  run_approved_calls();
  reconcile_apps();
  report_tool_list_change();
}

void AppWatcher::run_approved_calls() {
  auto claimed = claim_approved_calls();
  std::vector<FinishedApprovalCall> finished;
  if (claimed) {
    for (const ClaimedApprovalCall& call : *claimed) {
      mcp::ToolOutcome outcome = call_app_tool(call.app, call.tool, call.args);
      log_approved_call(call.app, call.tool, call.args, outcome);
      // Only a JsonRpcError counts as failed; every other outcome is finished without an error
      // text.
      const auto* error = std::get_if<mcp::JsonRpcError>(&outcome);
      finished.push_back({call.id, error ? std::optional<std::string>(error->message) : std::nullopt});
      log_line(fmt::format("[TARVO APPROVAL] {} / {} -> \"{}\"\n", call.app, call.tool, error ? "failed" : "done"));
    }
  }
  // Pruning runs also when nothing was claimed (or the claim could not be read).
  (void)finish_approved_calls(finished, platform::unix_millis());
}

void AppWatcher::reconcile_apps() {
  std::optional<platform::FileStamp> stamp = platform::file_stamp(state_path_);
  if (stamp == last_state_) return;
  // Stored before the load, so neither an unreadable state nor an app whose start fails below is
  // tried again every 2 s, only after the file's next change.
  last_state_ = stamp;
  auto snapshot = core::load_state_snapshot();
  if (!snapshot) return;

  // Works on a copy of the names, because the stops and starts below take the registry's mutex
  // themselves.
  std::vector<std::string> running;
  for (RegisteredApp& app : registered_apps()) running.push_back(std::move(app.name));
  bool changed = false;
  for (const std::string& name : running) {
    if (core::is_social_bridge_name(name)) continue;  // the bridges follow their accounts below
    const bool wanted = std::any_of(snapshot->apps.begin(), snapshot->apps.end(),
                                    [&name](const core::AppEntry& e) { return e.name == name && e.enabled; });
    if (wanted) continue;
    stop_app_process(name);
    log_line(fmt::format("[TARVO APP] Live-stopped: {}\n", name));
    changed = true;
  }
  for (const core::AppEntry& entry : snapshot->apps) {
    // An app out for a call is missing from the registry though its process lives; without the
    // recent-call check it would be started a second time.
    if (!entry.enabled || std::find(running.begin(), running.end(), entry.name) != running.end() || has_recent_app_call(entry.name)) continue;
    if (auto started = start_app_process(entry); started) {
      log_line(fmt::format("[TARVO APP] Live-started: {}\n", entry.name));
      changed = true;
    } else {
      log_line(fmt::format("[TARVO APP] Live-start failed {}: {}\n", entry.name, started.error()));
    }
  }
  // The bridges follow their accounts; a bridge started may supersede another.
  const bool bridge_started = start_social_bridges(*snapshot);
  // Both bridge steps run into variables of their own; joined directly with ||, a started bridge
  // would skip this stop.
  const bool bridge_stopped = stop_superseded_bridges(*snapshot);
  if (bridge_started || bridge_stopped || changed) log_line("[TARVO APP] App-Prozesse angepasst\n");
}

void AppWatcher::report_tool_list_change() {
  // The old fingerprint is kept here, so a change seen during a call is reported by a later pass
  // if it still stands then.
  if (has_any_recent_app_call()) return;
  const uint64_t fingerprint = mcp::current_tool_list();
  if (fingerprint == last_fingerprint_) return;
  mcp::write_notification_line("notifications/tools/list_changed");
  log_line("[TARVO WATCHER] Werkzeugliste wirklich geaendert → tools/list_changed gesendet\n");
  last_fingerprint_ = fingerprint;
}

void app_watcher_loop(std::string state_path, std::atomic<bool>& apps_started) {
  AppWatcher watcher(std::move(state_path));
  watcher.note_state();
  for (int waited = 0; waited < 30 && !apps_started.load(); ++waited) {
    if (stop_asked_within(std::chrono::seconds(1))) return;
  }
  // Catches a stop when apps_started was already set and the loop above never waited.
  if (stop_asked_within(std::chrono::milliseconds(0))) return;
  watcher.begin();
  while (!stop_asked_within(std::chrono::seconds(2))) watcher.pass();
}

bool start_app_watcher(const std::string& state_path, std::atomic<bool>& apps_started) {
  std::lock_guard lock(g_watcher_mutex);
  // A thread that has ended but was not joined is still joinable, so a new watcher needs
  // join_app_watcher first.
  if (g_watcher.joinable()) return true;
  g_watcher_stop = false;
  try {
    // The thread keeps a reference to apps_started, which must outlive it; the path is copied.
    g_watcher = std::thread(app_watcher_loop, state_path, std::ref(apps_started));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void ask_app_watcher_to_stop() {
  {
    std::lock_guard lock(g_watcher_mutex);
    g_watcher_stop = true;
  }
  g_watcher_wake.notify_all();
}

void join_app_watcher() {
  std::thread watcher;
  {
    std::lock_guard lock(g_watcher_mutex);
    // Moved out under the lock but joined outside it: the loop takes the same mutex in
    // stop_asked_within, so joining while holding it would deadlock.
    watcher = std::move(g_watcher);
  }
  if (watcher.joinable()) watcher.join();
}

}  // namespace tarvo::apps
