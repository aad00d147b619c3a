// Tool calls of the AI forwarded to a running app: the tools/call branch for names
// "app_<app key>_<tool>" (the switches, the approval requests, then the call), the call
// itself over the app's pipes with its time limit, and the record of recent calls that
// the app watcher consults before it compares tool lists or restarts an app.
//
// During a call the app is out of the registry (a second call to it is refused, and its
// tools are missing from tools/list); a reader thread owns it and hands it back when the
// reply came, the exchange failed, or, after a time-out, once the late reply arrives or
// the app closes its output. Lock order: the registry first, then the recent calls.
#pragma once

#include <chrono>
#include <string>

#include "core/json.h"
#include "mcp/app_registry.h"
#include "mcp/tool_result.h"

namespace tarvo::apps {

inline constexpr std::chrono::seconds kAppCallLimit{30};
inline constexpr std::chrono::seconds kRecentCallWindow{35};

// The branch for a tool name after "tarvo_" (it begins "app_"); the team policy's app
// rule was applied by the dispatcher. In order:
//   1. the app: among the registered apps whose key (name lower-cased, blanks as "_")
//      followed by "_" begins the rest of the name, the one of which the remainder is a
//      published tool; else the only one. None, or more than one: -32002 "App nicht
//      verbunden fuer Tool: {name}".
// Every switch is read from `context`, the request's own.
//   2. the tool's switch (core::app_tool_switch): off → when "__settings".
//      "notify_blocked" is true, a "blocked" notice is filed (its outcome ignored); the
//      answer is -32011 "Von Tarvo blockiert: Die Berechtigung '{tool}' ist fuer '{app}'
//      ausgeschaltet. Der Nutzer kann sie in Tarvo im Bereich Apps wieder erlauben."
//   3. the app's "__ask_first" (the first switch member whose lower-cased name equals
//      the app's): true → an "ask" request is filed and the answer is the text
//      "⏳ Freigabe noetig (Antrag {id}): …"; a failed filing is -32004 with its text.
//   4. otherwise what call_app_tool answers.
mcp::ToolOutcome handle_app_tool_call(const std::string& name, const core::Json& arguments,
                                      const mcp::AppCallContext& context);

// Sends {"jsonrpc":"2.0","id":99,"method":"tools/call","params":{"name": tool,
// "arguments": arguments}} to the first app registered under exactly `app` and waits up
// to 30 s for the reply (exchange_tool_call, app_client.h). Answers:
//   the reply's "result", passed through unchanged (ToolResult::passed_through);
//   the text "Keine Antwort von App" when the reply has neither "result" nor "error";
//   -32002 "App '{app}' nicht verbunden" when no app of that name is registered;
//   -32003 "App {app}: {text} — WICHTIG: Dieses Tool hat einen Fehler. Versuche ein
//     alternatives Tool oder execute_script als Fallback um das gleiche Ergebnis zu
//     erreichen." with the reader's text or the reply's "error" as compact JSON;
//   -32003 "App {app}: Antwort zu gross ({n} Bytes, mehr als 64 MiB) — Tarvo gibt sie
//     nicht weiter. Frage einen kleineren Ausschnitt ab." when the reply's line is longer
//     than the cap of app_client.h; the reader has read past it, so the next call is
//     answered by its own reply;
//   -32003 "App {app}: Zeitüberschreitung (30s) für Tool '{tool}' — WICHTIG: Der Befehl
//     wurde möglicherweise trotzdem ausgeführt. Falls nicht, versuche ein alternatives
//     Tool oder execute_script als Fallback." after the limit, logged "[TARVO APP] {app}
//     tool {tool} timed out (30s)"; the app returns to the registry when its reader ends
//     ("[TARVO APP] Proc restored after timeout").
// Every call that finds its app is recorded among the recent calls. A result whose
// "isError" is true, the text without a reply and every -32003 here end the call failed
// (core::CallEnd), not refused.
mcp::ToolOutcome call_app_tool(const std::string& app, const std::string& tool, const core::Json& arguments);

// Whether a call to exactly `app` started less than 35 whole seconds ago (the
// monotonic clock of platform/clock.h); aged records are dropped first.
bool has_recent_app_call(const std::string& app);

// Whether any call started less than 35 whole seconds ago.
bool has_any_recent_app_call();

// Test seam: the wait for a reply (30 s unless set); zero restores it.
void set_app_call_limit_for_testing(std::chrono::milliseconds limit);

}  // namespace tarvo::apps
