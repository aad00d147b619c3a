#include "accounts/cloud_file_commands.h"

#include <optional>
#include <string>

#include "accounts/cloud_browse.h"
#include "accounts/drive_picker.h"
#include "accounts/internal/pool_job.h"

namespace tarvo::accounts {

std::span<const core::CommandRow> cloud_file_commands() {
  using core::BodyKind;
  using core::CommandEnv;
  using core::command_row;
  using std::string;
  static const core::CommandRow rows[] = {
      command_row("browse_cloud_dir", BodyKind::kBlockingTask, {"path"},
                  [](CommandEnv&, const string& path) {
                    return internal::guarded_pool_job("", [&] { return browse_cloud_dir(path); });
                  }),
      command_row("open_cloud_in_browser", BodyKind::kBlockingTask, {"path"},
                  [](CommandEnv&, const string& path) {
                    return internal::guarded_pool_job("", [&] { return open_cloud_in_browser(path); });
                  }),
      command_row("start_gdrive_picker", BodyKind::kBlockingTask, {"mode", "parentId"},
                  [](CommandEnv&, const string& mode, const std::optional<string>& parent) {
                    return internal::guarded_pool_job("Picker ",
                                   [&] { return start_gdrive_picker(mode, parent); });
                  }),
  };
  return rows;
}

}  // namespace tarvo::accounts
