// The resolver's steps on forms computed once: a folder walk needs the lower-cased normal
// form of every entry both for its exclusion test and for the level, and computes it only
// once per entry through these. Private to core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/internal/active_roots.h"
#include "core/resolver.h"

namespace tarvo::core::internal {

struct PathForms {
  std::string normal;  // normalize_path
  std::string lower;   // its lower-case form
};

PathForms path_forms(std::string_view path);

// is_tarvo_own_path on the lower-cased normal form.
bool is_own_place_form(std::string_view lower_normal);

// is_excluded_path on the lower-cased normal form.
bool is_excluded_form(std::string_view lower_normal, const StateSnapshot& snapshot);

// resolve_permission with the path's forms given.
std::string resolve_with_forms(std::string_view path, const PathForms& forms, const StateSnapshot& snapshot);

// resolve_permission_at with the written path's forms given; `roots` may be null (then
// they are built when needed), or the walk's, built once for all its entries.
std::string resolve_at_real_location(std::string_view written, const PathForms& forms, std::string_view real_path,
                                     const StateSnapshot& snapshot, const ItemRoots* roots);

}  // namespace tarvo::core::internal
