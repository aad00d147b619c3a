// Where the shared items really lie, for the checks that follow links: a file or folder
// reached through a link counts as shared only when its real location lies inside an
// active item, and a file whose real location lies inside an item that is itself reached
// through a link is also judged under that item's own spelling, where its levels are
// stored. Private to core: the resolver and the visible-files walk use it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/state_records.h"

namespace tarvo::core::internal {

// True when `path` equals `root` or continues it with "/" (a root that ends in "/", such
// as "/", admits everything below it). An empty root admits nothing. Case-sensitive.
bool lies_within(std::string_view path, std::string_view root);

// The roots of the local items (cloud items left out): each item's normal form and, when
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
};

// The roots of `items`, shared by every check of the same list of items: built once and
// kept while the next list asked about holds the same items (a state snapshot's list is
// asked about many times per call) and no root behind a link or missing changed. A root
// that is a plain folder is not looked at again; if it is replaced by a link later, what
// lies behind the link counts as outside until the list changes (stricter, never wider).
std::shared_ptr<const ItemRoots> shared_item_roots(const std::vector<SharedItem>& items);

}  // namespace tarvo::core::internal
