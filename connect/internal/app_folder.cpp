/*
 * Builds the path of a named file by joining the per-user data folder, the application folder and
 * the name with slashes.
 */
#include "connect/internal/app_folder.h"

#include "core/app_paths.h"
#include "platform/environment.h"

namespace tarvo::connect::internal {

std::string app_folder_file(const std::string& name) {
  std::string base = platform::roaming_data_dir().value_or("");
  std::string folder = base.empty() ? core::kAppFolderName : base + "/" + core::kAppFolderName;
  return folder + "/" + name;
}

}  // namespace tarvo::connect::internal
