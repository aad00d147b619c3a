#include "accounts/page_commands.h"

#include <optional>
#include <string>

#include "accounts/cloud_connectors.h"
#include "accounts/cloud_paths.h"
#include "accounts/cloud_sign_in.h"
#include "accounts/internal/pool_job.h"

namespace tarvo::accounts {
namespace {

// The sign-in runs on the shell's pool; a fault there reaches the page as this command's
// own text. The pages' clientId has no effect: the registered client is a setting.
Result<core::Json> start_cloud_auth_body(core::CommandEnv&, const std::string& provider, const std::string&) {
  return internal::guarded_pool_job("Cloud-Auth ", [&] { return cloud_sign_in(provider); });
}

}  // namespace

std::span<const core::CommandRow> page_commands() {
  using core::BodyKind;
  using core::CommandEnv;
  using core::command_answer;
  using core::command_row;
  using std::optional;
  using std::string;
  static const core::CommandRow rows[] = {
      command_row("get_cloud_connectors", BodyKind::kInline,
                  [](CommandEnv&) -> Result<core::Json> { return get_cloud_connectors(); }),
      command_row("start_cloud_auth", BodyKind::kBlockingTask, {"provider", "clientId"}, start_cloud_auth_body),
      command_row("disconnect_cloud", BodyKind::kInline, {"provider"},
                  [](CommandEnv&, const string& provider) { return command_answer(disconnect_cloud(provider)); }),
      command_row("add_cloud_folder", BodyKind::kInline, {"path", "name", "driveId", "isFile"},
                  [](CommandEnv&, const string& path, const string& name, const optional<string>& drive_id,
                     const optional<bool>& is_file) {
                    return command_answer(add_cloud_folder(path, name, drive_id, is_file));
                  }),
      command_row("remove_cloud_folder", BodyKind::kInline, {"path"},
                  [](CommandEnv&, const string& path) { return command_answer(remove_cloud_folder(path)); }),
  };
  return rows;
}

}  // namespace tarvo::accounts
