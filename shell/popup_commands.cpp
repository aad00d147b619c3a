/*
 * Narrows the main window's commands to a fixed list of names before passing a call on to
 * invoke_handler.
 */
#include "shell/popup_commands.h"

#include <algorithm>
#include <string_view>

namespace tarvo::shell {
namespace {

constexpr std::string_view kPopupCommands[] = {"get_pending_deletes", "confirm_delete", "reject_delete",
                                               "get_popup_lang"};

}  // namespace

bool is_popup_command(std::string_view name) {
  return std::find(std::begin(kPopupCommands), std::end(kPopupCommands), name) != std::end(kPopupCommands);
}

bool popup_invoke_handler(Call& call, CommandEnv& env) {
  // Tested before the call is handed on, so its reply is still there for the caller.
  if (!is_popup_command(call.name)) return false;
  return invoke_handler(call, env);
}

}  // namespace tarvo::shell
