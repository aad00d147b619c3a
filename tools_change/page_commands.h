// The change library's page commands as rows (core/command_rows.h): the pending delete
// requests and their decisions, the delete popup and its language, and restoring a file
// from its backup. The main window and the delete popup call them alike; the desktop
// shell lists the names in its order and runs each row as its kind says.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::tools_change {

// The rows, all inline, with their argument keys and answers:
//   get_pending_deletes                   -> the pending delete requests as compact JSON text
//   confirm_delete {id}, reject_delete {id} -> delete_decisions.h's answer text
//   get_popup_lang                        -> the two-letter language of the pages
//   open_delete_popup                     -> null once the popup runs (popup_launch.h)
//   restore_from_backup {originalPath}    -> backups.h's answer text
// Error texts: those of the bodies.
std::span<const core::CommandRow> page_commands();

}  // namespace tarvo::tools_change
