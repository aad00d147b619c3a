// The items' roots and the boundary-aware containment test.
#include "core/internal/active_roots.h"

#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "platform/files.h"
#include "platform/real_path.h"

#include <mutex>

namespace tarvo::core::internal {

bool lies_within(std::string_view path, std::string_view root) {
  if (root.empty() || !path.starts_with(root)) return false;
  if (path.size() == root.size() || root.back() == '/') return true;
  return path[root.size()] == '/';
}

ItemRoots::ItemRoots(const std::vector<SharedItem>& items) {
  for (const SharedItem& item : items) {
    if (is_cloud_path(item.path)) continue;
    Root root{normalize_path(item.path), {}, item.kiActive, item.path};
    // A shared item may itself be a link (or lie below one): what it leads to is shared.
    if (auto real = platform::real_location(item.path)) root.real = std::move(*real);
    // A missing item may appear later, also as a link: such roots are looked at again.
    root.recheck = root.real != root.normal || !platform::path_exists(item.path);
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

bool ItemRoots::links_unchanged() const {
  for (const Root& root : roots_) {
    if (!root.recheck) continue;
    // The item's own spelling is looked up again, as when the roots were built.
    auto real = platform::real_location(root.spelled);
    if ((real ? *real : std::string()) != root.real) return false;
  }
  return true;
}

std::shared_ptr<const ItemRoots> shared_item_roots(const std::vector<SharedItem>& items) {
  static std::mutex mutex;
  static std::vector<SharedItem> cached_items;
  static std::shared_ptr<const ItemRoots> cached;
  {
    std::lock_guard lock(mutex);
    if (cached && cached_items == items && cached->links_unchanged()) return cached;
  }
  auto built = std::make_shared<const ItemRoots>(items);
  std::lock_guard lock(mutex);
  cached_items = items;
  cached = built;
  return built;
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
