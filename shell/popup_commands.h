// The delete popup's command handler. The popup's page may call four commands of the
// main window's table and nothing else: a page in the popup window that asked for
// open_delete_popup or any file or state command is answered as for an unknown name.
#pragma once

#include "shell/invoke_handler.h"

namespace tarvo::shell {

// True for get_pending_deletes, confirm_delete, reject_delete and get_popup_lang
// (exact names).
bool is_popup_command(std::string_view name);

// For those four: invoke_handler, so arguments, bodies and answers are those of the main
// window (a missing or non-text id gets the shell's argument error). Every other name:
// false, `call` left unanswered; the caller answers "Command <name> not found".
bool popup_invoke_handler(Call& call, CommandEnv& env);

}  // namespace tarvo::shell
