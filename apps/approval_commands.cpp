/*
 * Ties two page command names to the approval queue's functions and wraps their results as command
 * answers.
 */
#include "apps/approval_commands.h"

#include "apps/app_approvals.h"

namespace tarvo::apps {

std::span<const core::CommandRow> approval_commands() {
  using core::BodyKind;
  using core::command_answer;
  using core::command_row;
  using core::CommandEnv;
  // Static because the returned span only points at these rows; they are built once, on the first
  // call.
  static const core::CommandRow rows[] = {
      command_row("get_app_approvals", BodyKind::kTask,
                  [](CommandEnv&) { return command_answer(get_app_approvals()); }),
      command_row("set_app_approval", BodyKind::kTask, {"id", "decision"},
                  [](CommandEnv&, const std::string& id, const std::string& decision) {
                    return command_answer(set_app_approval(id, decision));
                  }),
  };
  return rows;
}

}  // namespace tarvo::apps
