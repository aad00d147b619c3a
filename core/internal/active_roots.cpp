// The active items' roots and the boundary-aware containment test.
#include "core/internal/active_roots.h"

#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "platform/real_path.h"

namespace tarvo::core::internal {

bool lies_within(std::string_view path, std::string_view root) {
  if (root.empty() || !path.starts_with(root)) return false;
  if (path.size() == root.size() || root.back() == '/') return true;
  return path[root.size()] == '/';
}

ActiveRoots::ActiveRoots(const std::vector<SharedItem>& items) {
  for (const SharedItem& item : items) {
    if (!item.kiActive || is_cloud_path(item.path)) continue;
    roots_.push_back(normalize_path(item.path));
    // A shared item may itself be a link (or lie below one): what it leads to is shared.
    if (auto real = platform::real_location(item.path); real && *real != roots_.back()) {
      roots_.push_back(std::move(*real));
    }
  }
}

bool ActiveRoots::contains(std::string_view real_path) const {
  for (const std::string& root : roots_) {
    if (lies_within(real_path, root)) return true;
  }
  return false;
}

}  // namespace tarvo::core::internal
