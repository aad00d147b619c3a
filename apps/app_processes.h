// The apps of one stdio MCP server as its child processes: the process-wide registry of
// running apps (AppProcess, in registration order, under one mutex), their start with
// the MCP handshake and its time limit, and their stop. Only a stdio server starts apps;
// elsewhere the registry stays empty and the stops find nothing.
//
// Each app runs directly from its argument vector (the command looked up in PATH, never
// through a shell, so no argument can become a second command), in a process group of its
// own, with its standard error on the server's (so its diagnostics never reach the
// JSON-RPC output). Ending an app sends SIGKILL to its whole group through the kept child
// handle and reaps the child; a reaped child's number is never signalled.
//
// Lock order: the registry's mutex is taken first, never while another lock is held; the
// stops hold it while they end and reap, a start only while it removes and appends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "apps/app_client.h"
#include "core/json.h"
#include "core/state_records.h"
#include "platform/child_process.h"
#include "platform/result.h"

namespace tarvo::apps {

// One running app in the registry.
struct AppProcess {
  platform::ChildProcess child;
  std::string name;               // the AppEntry's name, case kept; compared exactly
  std::vector<core::Json> tools;  // the app's tools/list "tools", each as the app sent it
  AppChannel channel;
};

// Starts every entry on a thread of its own, all side by side, and waits for all. True
// when at least one was started and registered; false for an empty list. A failure is
// logged as "[TARVO APP] {}", a start thread that ended by a fault as "[TARVO APP]
// Start-Thread abgebrochen".
bool start_app_processes(std::vector<core::AppEntry> entries);

// Logs "[TARVO APP] Starting: {name} ({command} {args})" with the arguments redacted
// (launch_text.h), starts the app and runs the handshake on a thread of its own: initialize,
// the initialized notification, tools/list; the app's "result"."tools" array is kept
// (none: no tools, logged "[TARVO APP] {} — no tools in response"; else "[TARVO APP] {}
// connected — {} tools"). An initialize reply with "error" counts as a reply. On success
// the app is appended to the registry; an app already registered under the same name is
// taken out and ended. Errors (the app then ended and reaped, nothing registered):
//   "Spawn {name}: {system text}"         the program could not be started (not found, ...)
//   "{name}: init failed: {reader text}"  initialize got no reply (app_client.h texts)
//   "{name}: tools/list failed: {reader text}"
//   "{name}: keine Antwort innerhalb von {s} s - Prozess beendet"  no outcome within the
//       limit (15 s): the app's group is killed at once, and a detached reaper reaps the
//       child once the handshake thread, whose pipes then break, has finished.
Result<void> start_app_process(const core::AppEntry& entry);

// Takes the first app registered under exactly `name` out of the registry, ends it and
// logs "[TARVO APP] Stopped: {name}". An unknown name does nothing and logs nothing.
void stop_app_process(const std::string& name);

// Ends every registered app in order, logging "[TARVO APP] Stopped (all): {name}" for each,
// and empties the registry.
void stop_all_app_processes();

// The end of a stdio server, before it returns from main: asks the app watcher to stop,
// stops every read from and write to an app (a reply or handshake still awaited then
// fails with "Operation canceled"), joins the watcher and every helper thread of this
// library, and ends every registered app as stop_all_app_processes does, an app that was
// out for a call included. From then on start_app_process refuses ("{name}: Server wird beendet"),
// and no thread of this library runs. Each app, and its group, is ended even if the
// server is killed instead (platform::start_piped_child).
void end_apps();

// Test seam: undoes end_apps for the tests that follow it in the same process.
void reset_app_end_for_testing();

// Ends an app's process group and reaps its child: SIGKILL to the group through the kept
// handle, then the wait. Nothing once it was ended; never fails.
void kill_app_process_tree(platform::ChildProcess& child);

// The names and tools of the registered apps, in registration order (a copy taken under
// the registry's mutex).
struct RegisteredApp {
  std::string name;
  std::vector<core::Json> tools;
};
std::vector<RegisteredApp> registered_apps();

// Hands the registry to the MCP server (mcp/app_registry.h): the app part of tools/list
// and end_apps at the end of the request loop. Called once at start-up, before any
// server thread runs.
void install_app_processes();

// Test seam: the handshake's time limit (15 s unless set); a zero restores it.
void set_app_start_limit_for_testing(std::chrono::seconds limit);

}  // namespace tarvo::apps
