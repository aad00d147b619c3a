// The items' roots and the boundary-aware containment test.
#include "core/internal/active_roots.h"

#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/state_snapshot.h"
#include "core/unicode.h"
#include "platform/files.h"
#include "platform/real_path.h"

#include <mutex>

namespace tarvo::core::internal {
namespace {

// The innermost pin of this thread; each pin knows the one it covers.
thread_local PinnedItems* t_pin = nullptr;

void add_root(TextSet& set, const std::string& root) {
  if (!root.empty()) set.insert(root);
}

// What a cache kept its value for: a copy of the list, and the state snapshot that holds
// that very list when there is one. While the cache holds that snapshot, its list cannot
// change or be freed, so the same object is the same list without comparing it; any other
// list is compared with the copy.
struct KeptFor {
  std::vector<SharedItem> items;
  std::shared_ptr<const StateSnapshot> snapshot;

  bool matches(const std::vector<SharedItem>& asked) const {
    return (snapshot && &snapshot->items == &asked) || items == asked;
  }
  void set(const std::vector<SharedItem>& asked) {
    items = asked;
    snapshot = cached_snapshot_holding(asked);
  }
};

std::shared_ptr<const ItemForms> cached_item_forms(const std::vector<SharedItem>& items) {
  thread_local KeptFor kept_for;
  thread_local std::shared_ptr<const ItemForms> cached;
  if (!cached || !kept_for.matches(items)) {
    cached = std::make_shared<const ItemForms>(items);
    kept_for.set(items);
  } else if (!kept_for.snapshot) {
    kept_for.snapshot = cached_snapshot_holding(items);
  }
  return cached;
}

std::shared_ptr<const ItemRoots> kept_item_roots(const std::vector<SharedItem>& items) {
  static std::mutex mutex;
  static KeptFor kept_for;
  static std::shared_ptr<const ItemRoots> cached;
  // Asked before taking this cache's lock: the state cache has a lock of its own.
  std::shared_ptr<const StateSnapshot> holder = cached_snapshot_holding(items);
  {
    std::lock_guard lock(mutex);
    if (cached && kept_for.matches(items) && cached->links_unchanged()) {
      if (!kept_for.snapshot) kept_for.snapshot = std::move(holder);
      return cached;
    }
  }
  auto built = std::make_shared<const ItemRoots>(items);
  std::lock_guard lock(mutex);
  kept_for.items = items;
  kept_for.snapshot = std::move(holder);
  cached = built;
  return built;
}

PinnedItems* pin_of(const std::vector<SharedItem>& items) {
  for (PinnedItems* pin = t_pin; pin != nullptr; pin = pin->outer()) {
    if (pin->items() == &items) return pin;
  }
  return nullptr;
}

}  // namespace

bool lies_within_any(std::string_view path, const TextSet& roots) {
  if (roots.empty()) return false;
  if (roots.contains(path)) return true;
  // A root that ends before a "/" of the path, or that ends in that "/" itself.
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    if (i > 0 && roots.contains(path.substr(0, i))) return true;
    if (roots.contains(path.substr(0, i + 1))) return true;
  }
  return false;
}

ItemForms::ItemForms(const std::vector<SharedItem>& items) {
  for (const SharedItem& item : items) {
    const bool cloud = is_cloud_path(item.path);
    std::string normal = normalize_path(item.path);
    // What an item holds is what lies below it on disk, where a "\" is part of a name: a
    // share "T/p\q" holds nothing of "T/p/q". Its own forms are known in both readings.
    std::string here = cloud ? normal : normalize_path_here(item.path);
    if (!cloud) add_root(local_normals, here);
    if (item.kiActive) add_root(active_normals, here);
    lowers.insert(to_lower(normal));
    if (here != normal) {
      lowers.insert(to_lower(here));
      normals.insert(std::move(here));
    }
    normals.insert(std::move(normal));
  }
}

const ItemForms& item_forms(const std::vector<SharedItem>& items) {
  if (PinnedItems* pin = pin_of(items)) return *pin->forms_;
  return *cached_item_forms(items);
}

PinnedItems::PinnedItems(const std::vector<SharedItem>& items)
    : items_(&items), forms_(cached_item_forms(items)), outer_(t_pin) {
  t_pin = this;
}

PinnedItems::~PinnedItems() { t_pin = outer_; }

ItemRoots::ItemRoots(const std::vector<SharedItem>& items) {
  for (const SharedItem& item : items) {
    if (is_cloud_path(item.path)) continue;
    Root root{normalize_path_here(item.path), {}, item.kiActive, item.path};
    // A shared item may itself be a link (or lie below one): what it leads to is shared.
    if (auto real = platform::real_location(item.path)) root.real = std::move(*real);
    // A missing item may appear later, also as a link: such roots are looked at again.
    root.recheck = root.real != root.normal || !platform::path_exists(item.path);
    for (TextSet* set : {&any_, root.active ? &active_ : nullptr}) {
      if (set == nullptr) continue;
      add_root(*set, root.normal);
      add_root(*set, root.real);
    }
    if (!root.real.empty() && root.real != root.normal) linked_.push_back(roots_.size());
    if (root.recheck) recheck_.push_back(roots_.size());
    roots_.push_back(std::move(root));
  }
}

bool ItemRoots::contains(std::string_view real_path) const { return lies_within_any(real_path, active_); }

bool ItemRoots::contains_any(std::string_view real_path) const { return lies_within_any(real_path, any_); }

bool ItemRoots::links_unchanged() const {
  for (size_t index : recheck_) {
    const Root& root = roots_[index];
    // The item's own spelling is looked up again, as when the roots were built.
    auto real = platform::real_location(root.spelled);
    if ((real ? *real : std::string()) != root.real) return false;
  }
  return true;
}

std::shared_ptr<const ItemRoots> shared_item_roots(const std::vector<SharedItem>& items) {
  PinnedItems* pin = pin_of(items);
  if (pin == nullptr) return kept_item_roots(items);
  if (!pin->roots_) pin->roots_ = kept_item_roots(items);
  return pin->roots_;
}

std::vector<std::string> ItemRoots::spellings_through_items(std::string_view real_path) const {
  std::vector<std::string> out;
  for (size_t index : linked_) {
    const Root& root = roots_[index];
    if (!lies_at_or_below(real_path, root.real)) continue;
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
