/*
 * Binds command names that the pages send to the change library's functions. A row carries the
 * name, its argument keys and a lambda that calls one function; apart from the language row, which
 * builds its JSON text directly, the lambda passes that function's result through command_answer.
 */
#include "tools_change/page_commands.h"

#include "core/ui_language.h"
#include "tools_change/backups.h"
#include "tools_change/delete_decisions.h"
#include "tools_change/pending_deletes.h"
#include "tools_change/popup_launch.h"

namespace tarvo::tools_change {

std::span<const core::CommandRow> page_commands() {
  using core::BodyKind;
  using core::command_answer;
  using core::CommandEnv;
  // Static because the returned span only points at these rows: they are built on the first call
  // and have to outlive it. A row with one key has a lambda taking one text after the environment.
  static const core::CommandRow rows[] = {
      core::command_row("get_pending_deletes", BodyKind::kInline,
                        [](CommandEnv&) { return command_answer(get_pending_deletes()); }),
      core::command_row("confirm_delete", BodyKind::kInline, {"id"},
                        [](CommandEnv&, const std::string& id) { return command_answer(confirm_delete(id)); }),
      core::command_row("reject_delete", BodyKind::kInline, {"id"},
                        [](CommandEnv&, const std::string& id) { return command_answer(reject_delete(id)); }),
      core::command_row("get_popup_lang", BodyKind::kInline,
                        [](CommandEnv&) -> Result<core::Json> { return core::Json(core::ui_language_code()); }),
      core::command_row("open_delete_popup", BodyKind::kInline,
                        [](CommandEnv&) { return command_answer(launch_popup_process()); }),
      core::command_row("restore_from_backup", BodyKind::kInline, {"originalPath"},
                        [](CommandEnv&, const std::string& original) {
                          return command_answer(restore_from_backup(original));
                        }),
  };
  return rows;
}

}  // namespace tarvo::tools_change
