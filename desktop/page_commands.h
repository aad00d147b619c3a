// The desktop library's page commands as rows (core/command_rows.h): the file browser,
// the folder identity, the commands on disk, the on/off switch and the shared-state
// switches, the pages' state file, the knowledge store, the team policy, the activity
// log, autostart and updates. The bodies live in the headers this library names below;
// the desktop shell lists the names in its order and runs each row as its kind says.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::desktop {

// The rows, with their argument keys ("?" optional: absent or null is not given) and
// answers:
//   read_directory {path}                         -> file_browser.h, the listing as JSON
//   open_file {path} (task)                       -> null; file_browser.h
//   format_size {bytes: u64}                      -> core::format_size's text
//   check_path {path}                             -> file_browser.h PathCheck
//   get_folder_id {path}, find_renamed_path_by_id {path, folderId} -> folder_identity.h
//   create_directory {path}                       -> null; file_browser.h
//   toggle_tarvo_enabled {enabled}                -> the new value; tray and pages told
//   toggle_terminal_enabled {enabled}             -> null
//   set_protected_files_config {patterns, useDefaults, ignored} -> null
//   save_state {stateJson} (task)                 -> null, or {corrupt_copy} after a damaged
//                                                    file was set aside; state_merge.h
//   load_state (task)                             -> the state file's text, or the text "null"
//   knowledge_store {category, title, content, sourceFile?, tags} -> the new id
//   knowledge_query {search, category?, limit?}   -> [KnowledgeEntry]
//   knowledge_delete {id: i64}, knowledge_stats   -> null, KnowledgeStats
//   delete_from_disk {path} (inline, detached thread), rename_on_disk {oldPath, newName}
//   (in order, on the pool for blocking work: it may wait for the state lock),
//   move_on_disk {sourcePath, destDir}            -> disk_commands.h
//   get_team_policy_info, reload_team_policy (tasks with blocking work: both may wait for
//   the policy's address), set_policy_source {source}, write_team_policy {path, content}
//                                                 -> desktop_commands_policy.h
//   get_activity_log {limit?}, clear_activity_log, get_activity_log_config,
//   set_activity_log_config {keepdays?, logreads?, enabled?, loglang?} (the lower-case
//   words the pages send), verify_activity_log   -> desktop_commands_activity_log.h
//   report_unsaved {owed, parts, reason, kind?, stateJson?}, quit_heard,
//   answer_quit {quit, unsaved} (inline)          -> null; unsaved_at_quit.h
//   owed_save (inline)                            -> {parts, reason, kind, stateJson} or null
// Error texts: those of the bodies; the policy commands never fail as calls.
std::span<const core::CommandRow> page_commands();

}  // namespace tarvo::desktop
