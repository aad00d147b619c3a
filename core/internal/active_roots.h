// Where the shared items really lie, for the checks that follow links: a file or folder
// reached through a link counts as shared only when its real location lies inside an
// active item, and a file whose real location lies inside an item that is itself reached
// through a link is also judged under that item's own spelling, where its levels are
// stored. Private to core: the resolver and the visible-files walk use it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/state_records.h"

namespace tarvo::core::internal {

// Texts looked up by a string_view without a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// True when `path` lies within some member of `roots` as lies_at_or_below (core/
// path_text.h) tells: one lookup per component of `path`, whatever the number of roots.
bool lies_within_any(std::string_view path, const TextSet& roots);

// The items' paths in the forms the lexical checks compare: each item's normal form and
// its lower-case form, also as sets, so that asking about one path costs one lookup per
// component of it rather than one comparison per item.
struct ItemForms {
  // Every item's normal form and its lower-case form; for a local item whose path holds a
  // "\", also its form as named (normalize_path_as_named), which no normal form can equal.
  TextSet normals;
  TextSet lowers;
  // The normal forms of the local items, each as named on disk (normalize_path_here).
  TextSet local_normals;
  // The normal forms of the active items, cloud ones included; a local one as named.
  TextSet active_normals;

  explicit ItemForms(const std::vector<SharedItem>& items);
};

// The forms of `items`, kept per thread for the last list seen: a folder listing judges
// every file against the same items.
const ItemForms& item_forms(const std::vector<SharedItem>& items);

// The roots of the local items (cloud items left out): each item's normal form as named
// on disk (normalize_path_here) and, when
// it can be determined, its real location. Building it looks at the disk once per item.
class ItemRoots {
 public:
  explicit ItemRoots(const std::vector<SharedItem>& items);

  // True when the real location `real_path` lies within an active item's root.
  bool contains(std::string_view real_path) const;
  // True when it lies within the root of any item, active or not.
  bool contains_any(std::string_view real_path) const;
  // `real_path` spelled through each item whose real location differs from its normal
  // form and holds `real_path`: the item's normal form followed by the rest.
  std::vector<std::string> spellings_through_items(std::string_view real_path) const;

  // True while every root that lies behind a link (its real location differs from its
  // normal form) or was missing still resolves as it did: looks at the disk once per
  // such root only.
  bool links_unchanged() const;

 private:
  struct Root {
    std::string normal;
    std::string real;  // empty when it cannot be determined
    bool active = false;
    std::string spelled;  // the item's path as the state holds it
    bool recheck = false;  // behind a link or missing: looked up again before reuse
  };
  std::vector<Root> roots_;
  TextSet active_;            // normal forms and real locations of the active roots
  TextSet any_;               // those of every root
  std::vector<size_t> linked_;  // the roots whose real location differs from their normal form
  std::vector<size_t> recheck_;
};

// The roots of `items`, shared by every check of the same list of items: built once and
// kept while the next list asked about holds the same items (a state snapshot's list is
// asked about many times per call) and no root behind a link or missing changed. A root
// that is a plain folder is not looked at again; if it is replaced by a link later, what
// lies behind the link counts as outside until the list changes (stricter, never wider).
std::shared_ptr<const ItemRoots> shared_item_roots(const std::vector<SharedItem>& items);

// Within its lifetime, on this thread, every check of this very list (the same object)
// uses the forms and roots looked up once, instead of comparing the list with the kept
// one at each step: one call's checks of one snapshot. The list must not change while it
// is pinned. The roots are looked up (and their links looked at again) on first need.
// Pins nest; the inner one holds until it ends.
class PinnedItems {
 public:
  explicit PinnedItems(const std::vector<SharedItem>& items);
  ~PinnedItems();
  PinnedItems(const PinnedItems&) = delete;
  PinnedItems& operator=(const PinnedItems&) = delete;

  const std::vector<SharedItem>* items() const { return items_; }
  PinnedItems* outer() const { return outer_; }

 private:
  const std::vector<SharedItem>* items_;
  std::shared_ptr<const ItemForms> forms_;
  std::shared_ptr<const ItemRoots> roots_;
  PinnedItems* outer_;
  friend const ItemForms& item_forms(const std::vector<SharedItem>& items);
  friend std::shared_ptr<const ItemRoots> shared_item_roots(const std::vector<SharedItem>& items);
};

}  // namespace tarvo::core::internal
