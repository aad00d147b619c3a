// The app watcher of a stdio MCP server: one background thread for the server's life
// that, in passes of about 2 s, (A) runs the calls the user approved for this server and
// prunes old approval entries, (B) brings the running apps in line with the state file
// when it changed, and (C) sends notifications/tools/list_changed when the tools/list
// answer changed, but not while an app call of the last 35 s may still hold an app out
// of the registry.
//
// AppWatcher holds the state between passes, so tests run single passes without
// waiting; app_watcher_loop adds the waits. The thread ends when asked to, between two
// passes (end_apps in app_processes.h asks and joins it before the server returns from
// main, so it never runs while the process's exit handlers tear down what a pass uses).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

namespace tarvo::apps {

class AppWatcher {
 public:
  explicit AppWatcher(std::string state_path) : state_path_(std::move(state_path)) {}

  // Remembers the state file's stamp (modification time, size, inode; none when its
  // metadata cannot be read). Taken before the start-up reads the state, so a change
  // while the apps start is seen by the first pass.
  void note_state();

  // Remembers the fingerprint of tools/list, and the state file's stamp unless it was
  // noted already.
  void begin();

  // One pass: steps A, B and C.
  void pass();

  // Step A: claims this server's approved calls (app_approvals.h), runs each with
  // call_app_tool, logs it in the activity log under "app_<key>_<tool>" and as
  // "[TARVO APPROVAL] {app} / {tool} -> \"{status}\"", marks it "done" or "failed" with
  // the failure's text, and prunes entries older than 24 h. An unreadable file or a
  // failed write is passed over.
  void run_approved_calls();

  // Step B: when the state file's stamp changed, loads the state; stops every registered
  // app (not a bridge: core::is_social_bridge_name) that is no longer stored and enabled
  // ("[TARVO APP] Live-stopped: {}"), starts every enabled one that is not registered
  // and had no call in the last 35 s ("[TARVO APP] Live-started: {}" or "[TARVO APP]
  // Live-start failed {}: {}"), and logs "[TARVO APP] App-Prozesse angepasst" when
  // anything changed. A state that cannot be loaded is passed over until the next change.
  void reconcile_apps();

  // Step C: without a call of the last 35 s, compares the tools/list fingerprint; on a
  // change writes {"jsonrpc":"2.0","method":"notifications/tools/list_changed"} under the
  // standard-output lock and logs "[TARVO WATCHER] Werkzeugliste wirklich geaendert →
  // tools/list_changed gesendet".
  void report_tool_list_change();

 private:
  std::string state_path_;
  std::optional<platform::FileStamp> last_state_;
  bool state_noted_ = false;
  uint64_t last_fingerprint_ = 0;
};

// The thread body: notes the state file's stamp, waits for `apps_started` (1 s steps, at
// most 30), begins, then a pass every 2 s. Returns once ask_app_watcher_to_stop was called:
// at once from a wait, else after the pass under way.
void app_watcher_loop(std::string state_path, std::atomic<bool>& apps_started);

// Starts app_watcher_loop on the watcher thread. False when no thread could be started.
bool start_app_watcher(const std::string& state_path, std::atomic<bool>& apps_started);

// Asks the watcher thread to end (see app_watcher_loop); it does not wait.
void ask_app_watcher_to_stop();

// Waits until the watcher thread has ended; nothing when none was started. Then a new
// watcher may be started (tests).
void join_app_watcher();

}  // namespace tarvo::apps
