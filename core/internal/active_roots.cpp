// The items' roots and the boundary-aware containment test.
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

ItemRoots::ItemRoots(const std::vector<SharedItem>& items) {
  for (const SharedItem& item : items) {
    if (is_cloud_path(item.path)) continue;
    Root root{normalize_path(item.path), {}, item.kiActive};
    // A shared item may itself be a link (or lie below one): what it leads to is shared.
    if (auto real = platform::real_location(item.path)) root.real = std::move(*real);
    roots_.push_back(std::move(root));
  }
}

bool ItemRoots::contains(std::string_view real_path) const {
  for (const Root& root : roots_) {
    if (root.active && (lies_within(real_path, root.normal) || lies_within(real_path, root.real))) return true;
  }
  return false;
}

bool ItemRoots::contains_any(std::string_view real_path) const {
  for (const Root& root : roots_) {
    if (lies_within(real_path, root.normal) || lies_within(real_path, root.real)) return true;
  }
  return false;
}

std::vector<std::string> ItemRoots::spellings_through_items(std::string_view real_path) const {
  std::vector<std::string> out;
  for (const Root& root : roots_) {
    if (root.real.empty() || root.real == root.normal || !lies_within(real_path, root.real)) continue;
    std::string_view rest = real_path.substr(root.real.size());
    while (rest.starts_with('/')) rest.remove_prefix(1);
    std::string spelled = root.normal;
    if (!rest.empty()) {
      if (!spelled.ends_with('/')) spelled += '/';
      spelled += rest;
    }
    out.push_back(std::move(spelled));
  }
  return out;
}

}  // namespace tarvo::core::internal
