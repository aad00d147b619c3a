// The one table of the desktop commands that belong to the shared state: the terminal
// switch, the protected files, the team policy, the activity log and the knowledge
// store. Each entry takes the page's JSON arguments, rejects a missing or mistyped one
// before its body runs, and answers a JSON value or an error text; the desktop shell's
// command handler looks names up here and hands the answer to the page. The bodies live
// in desktop_commands_*.h; this file owns the names, the argument keys and the answers.
#pragma once

#include <span>
#include <string_view>

#include "core/json.h"
#include "core/knowledge_store.h"
#include "platform/result.h"

namespace tarvo::desktop {

// What the desktop app hands to every command besides the page's arguments.
struct DesktopCommandContext {
  // The desktop app's knowledge store; null or empty: the knowledge commands answer
  // "Datenbank nicht initialisiert".
  core::KnowledgeDb* knowledge = nullptr;
};

// One command: `args` is the call's JSON value (an object as the pages send it; any
// other value has no keys). The answer is the command's result (null for a command
// without one) or its error text.
using DesktopCommandBody = Result<core::Json> (*)(const core::Json& args, DesktopCommandContext& context);

struct DesktopCommand {
  std::string_view name;
  DesktopCommandBody run;
};

// The commands, by exact name (case counts), with their argument keys and answers:
//   toggle_terminal_enabled  {enabled: bool}                                   -> null
//   set_protected_files_config {patterns: [text], useDefaults: bool, ignored: [text]} -> null
//   get_team_policy_info     {}                                                -> TeamPolicyInfo
//   set_policy_source        {source: text}                                    -> CommandOutcome
//   reload_team_policy       {}                                                -> CommandOutcome
//   write_team_policy        {path: text, content: text}                       -> CommandOutcome
//   get_activity_log         {limit?: u64}                                     -> [ActivityEntry], newest first
//   clear_activity_log       {}                                                -> null
//   get_activity_log_config  {}                                                -> ActivityLogConfig
//   set_activity_log_config  {keepdays?: u64, logreads?: bool, enabled?: bool, loglang?: text} -> null
//   verify_activity_log      {}                                                -> ActivityLogVerdict
//   knowledge_store          {category, title, content: text, sourceFile?: text, tags: text} -> id
//   knowledge_query          {search: text, category?: text, limit?: u64 (50)} -> [KnowledgeEntry]
//   knowledge_delete         {id: i64}                                         -> null
//   knowledge_stats          {}                                                -> KnowledgeStats
// "?" marks an optional argument: absent or null means not given. Error texts: those of
// the bodies (desktop_commands_state.h, _policy.h, _activity_log.h, _knowledge.h); the
// policy commands never fail as calls.
std::span<const DesktopCommand> desktop_commands();

// The command of that exact name, or null when it is not one of the table's (the shell
// then tries its other commands, or rejects the call).
const DesktopCommand* find_desktop_command(std::string_view name);

// Runs the named command. Errors: "Command <name> not found" for a name not in the
// table; "invalid args `<key>` for command `<name>`: <why>" for a missing argument
// ("command <name> missing required key <key>") or one of the wrong kind ("invalid type:
// ..." / "invalid value: ..."), the body then not run; otherwise the body's error text.
Result<core::Json> run_desktop_command(std::string_view name, const core::Json& args, DesktopCommandContext& context);

}  // namespace tarvo::desktop
