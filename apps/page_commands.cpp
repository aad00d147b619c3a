#include "apps/page_commands.h"

#include "apps/app_entries.h"
#include "apps/one_off_apps.h"

namespace tarvo::apps {
namespace {

using core::command_answer;
using core::CommandEnv;
using std::string;

}  // namespace

std::span<const core::CommandRow> page_commands() {
  using core::BodyKind;
  using core::command_row;
  static const core::CommandRow rows[] = {
      command_row("get_apps", BodyKind::kTask, [](CommandEnv&) { return command_answer(get_apps()); }),
      command_row("add_app", BodyKind::kTask, {"name", "command", "args", "env"},
                  [](CommandEnv&, const string& name, const string& command, const std::vector<string>& args,
                     const std::optional<std::map<string, string>>& env) {
                    return command_answer(add_app(name, command, args, env));
                  }),
      command_row("remove_app", BodyKind::kTask, {"name"},
                  [](CommandEnv&, const string& name) { return command_answer(remove_app(name)); }),
      command_row("toggle_app", BodyKind::kTask, {"name", "enabled"},
                  [](CommandEnv&, const string& name, const bool& enabled) {
                    return command_answer(toggle_app(name, enabled));
                  }),
      command_row("get_app_permissions", BodyKind::kTask,
                  [](CommandEnv&) { return command_answer(get_app_permissions()); }),
      command_row("set_app_permissions", BodyKind::kTask, {"name", "perms"},
                  [](CommandEnv&, const string& name, const std::map<string, bool>& perms) {
                    return command_answer(set_app_permissions(name, perms));
                  }),
      // The one-off children wait for a child (up to the set-up's time limit): the pool
      // for blocking work, so no runtime worker is held.
      command_row("test_app", BodyKind::kBlockingTask, {"command", "args", "env"},
                  [](CommandEnv&, const string& command, const std::vector<string>& args,
                     const std::map<string, string>& env) { return command_answer(test_app(command, args, env)); }),
      command_row("run_setup", BodyKind::kBlockingTask, {"command", "args"},
                  [](CommandEnv&, const string& command, const std::vector<string>& args) {
                    return command_answer(run_setup(command, args));
                  }),
      command_row("list_app_tools", BodyKind::kBlockingTask, {"name"},
                  [](CommandEnv&, const string& name) { return command_answer(list_app_tools(name)); }),
  };
  return rows;
}

}  // namespace tarvo::apps
