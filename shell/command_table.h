// The one table of the pages' commands: every name the main window's pages may call, in
// the order the handler compares them, with the kind of its body and its declared
// arguments. Each row names the function of the library that owns the command (core,
// and later tools_change, connect, apps, accounts, the file browser); nothing registers
// itself. A row without a body is a command whose library is not part of this build: it
// answers exactly like an unknown name, so the table fills as those libraries land.
#pragma once

#include <span>
#include <string_view>

#include "core/json.h"
#include "core/knowledge_store.h"
#include "platform/result.h"
#include "shell/internal/arguments.h"

namespace tarvo::shell {

// How a command's body runs (invoke_handler.h says where each kind answers).
enum class BodyKind {
  kInline,          // on the thread that delivers page calls, answered before returning
  kTask,            // a task of the runtime; arguments taken at its start
  kBlockingTask,    // a task whose body runs on the pool for blocking work
  kInlineDetached,  // inline; the body itself starts a detached thread and answers at once
};

// What the desktop app hands to every command besides the page's arguments. It outlives
// every call (the desktop app keeps it for the life of the process).
struct CommandEnv {
  // The desktop state: the knowledge store opened at start-up; null or empty makes the
  // knowledge commands answer "Datenbank nicht initialisiert".
  core::KnowledgeDb* knowledge = nullptr;
};

// A body answers its command's result (null for none) or its error text; it may throw
// only by fault (the handler turns that into an error answer).
using CommandBody = Result<Json> (*)(const internal::Arguments& args, CommandEnv& env);

struct CommandRow {
  std::string_view name;
  BodyKind kind;
  std::span<const internal::ArgSpec> args;
  CommandBody body;  // null: not part of this build
};

// All 90 rows, in the handler's order. Answers of the bodies wired in this build:
//   toggle_tarvo_enabled {enabled}       -> the new value (bool); tray and pages told
//   toggle_terminal_enabled {enabled}    -> null
//   set_protected_files_config {patterns, useDefaults, ignored} -> null
//   save_state {stateJson} (task)        -> null
//   load_state (task)                    -> the state file's text, or the text "null"
//   knowledge_store/_query/_delete/_stats, get_activity_log, clear_activity_log,
//   get_activity_log_config, set_activity_log_config, verify_activity_log,
//   set_policy_source, write_team_policy -> as core's desktop commands answer them
//   get_team_policy_info, reload_team_policy -> likewise, but as tasks with blocking work:
//                                           both may wait for the policy's address
//   get_pending_deletes                  -> the pending delete requests as compact JSON text
//   confirm_delete {id}, reject_delete {id} -> tools_change/delete_decisions.h (the popup's too)
//   get_popup_lang                       -> the two-letter language of the pages
//   open_delete_popup                    -> null once the popup runs (tools_change/popup_launch.h)
//   select_folder, select_files (tasks)  -> shell/file_pickers.h pick_paths
//   read_directory, check_path, open_file (task), create_directory -> desktop/file_browser.h
//   format_size {bytes}                  -> core::format_size
//   get_folder_id, find_renamed_path_by_id -> desktop/folder_identity.h
//   delete_from_disk (detached thread), rename_on_disk, move_on_disk -> desktop/disk_commands.h
//   restore_from_backup {originalPath}   -> tools_change/backups.h
std::span<const CommandRow> command_table();

// The row of that exact name (case and spaces count), or null.
const CommandRow* find_command(std::string_view name);

}  // namespace tarvo::shell
