// Where the active shared items really lie, for the checks that follow links: a file or
// folder reached through a link counts as shared only when its real location lies inside
// one of these. Private to core: the resolver and the visible-files walk use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/state_records.h"

namespace tarvo::core::internal {

// True when `path` equals `root` or continues it with "/" (a root that ends in "/", such
// as "/", admits everything below it). An empty root admits nothing. Case-sensitive.
bool lies_within(std::string_view path, std::string_view root);

// The roots of the active items (kiActive true, cloud items left out): each item's normal
// form and, when it can be determined, its real location.
class ActiveRoots {
 public:
  explicit ActiveRoots(const std::vector<SharedItem>& items);

  // True when the real location `real_path` lies within one of the roots.
  bool contains(std::string_view real_path) const;

 private:
  std::vector<std::string> roots_;
};

}  // namespace tarvo::core::internal
