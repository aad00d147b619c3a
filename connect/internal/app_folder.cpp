#include "connect/internal/app_folder.h"

#include "core/app_paths.h"
#include "platform/environment.h"

namespace tarvo::connect::internal {

std::string app_folder_file(const std::string& name) {
  std::string base = platform::roaming_data_dir().value_or("");
  std::string folder = base.empty() ? core::kAppFolderName : base + "/" + core::kAppFolderName;
  return folder + "/" + name;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace tarvo::connect::internal
