#include "core/cloud_paths.h"

namespace tarvo::core {

bool is_cloud_path(std::string_view path) {
  return path.starts_with("gdrive://") || path.starts_with("onedrive://") || path.starts_with("dropbox://");
}

}  // namespace tarvo::core
