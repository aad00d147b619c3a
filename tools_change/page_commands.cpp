#include "tools_change/page_commands.h"

#include "core/ui_language.h"
#include "tools_change/backups.h"
#include "tools_change/delete_decisions.h"
#include "tools_change/pending_deletes.h"
#include "tools_change/popup_launch.h"

namespace tarvo::tools_change {
namespace {

using core::BodyKind;
using core::command_answer;
using core::command_row;
using core::CommandEnv;
using core::CommandRow;
using core::Json;

std::vector<CommandRow> make_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row("get_pending_deletes", BodyKind::kInline,
                             [](CommandEnv&) { return command_answer(get_pending_deletes()); }));
  rows.push_back(command_row("confirm_delete", BodyKind::kInline, {"id"},
                             [](CommandEnv&, const std::string& id) { return command_answer(confirm_delete(id)); }));
  rows.push_back(command_row("reject_delete", BodyKind::kInline, {"id"},
                             [](CommandEnv&, const std::string& id) { return command_answer(reject_delete(id)); }));
  rows.push_back(command_row("get_popup_lang", BodyKind::kInline,
                             [](CommandEnv&) -> Result<Json> { return Json(core::ui_language_code()); }));
  rows.push_back(command_row("open_delete_popup", BodyKind::kInline,
                             [](CommandEnv&) { return command_answer(launch_popup_process()); }));
  rows.push_back(command_row("restore_from_backup", BodyKind::kInline, {"originalPath"},
                             [](CommandEnv&, const std::string& original) {
                               return command_answer(restore_from_backup(original));
                             }));
  return rows;
}

}  // namespace

std::span<const CommandRow> page_commands() {
  static const std::vector<CommandRow> rows = make_rows();
  return rows;
}

}  // namespace tarvo::tools_change
