// The resolver's steps on forms computed once: a folder walk needs the lower-cased normal
// form of every entry both for its exclusion test and for the level, and computes it only
// once per entry through these. Private to core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/resolver.h"

namespace tarvo::core::internal {

struct PathForms {
  std::string normal;  // normalize_path
  std::string lower;   // its lower-case form
};

PathForms path_forms(std::string_view path);

// is_excluded_path on the lower-cased normal form.
bool is_excluded_form(std::string_view lower_normal);

// resolve_permission with the path's forms given.
std::string resolve_with_forms(std::string_view path, const PathForms& forms, const PermissionMap& permissions,
                               const std::vector<SharedItem>& items);

}  // namespace tarvo::core::internal
