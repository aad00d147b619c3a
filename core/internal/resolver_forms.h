// The resolver's steps on forms computed once: a folder walk needs the lower-cased normal
// form of every entry both for its exclusion test and for the level, and computes it only
// once per entry through these. Private to core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/internal/active_roots.h"
#include "core/level_verdict.h"
#include "core/resolver.h"

namespace tarvo::core::internal {

struct PathForms {
  std::string normal;  // normalize_path
  std::string lower;   // its lower-case form
};

PathForms path_forms(std::string_view path);

// path_forms(folder + name) from the forms of `folder` (a spelling ending in "/"), without
// bringing the whole path to its forms again where the name allows: a name of plain ASCII
// without a backslash is appended as it is and in lower case.
PathForms joined_path_forms(const PathForms& folder, std::string_view folder_spelling, std::string_view name);

// True when joined_path_forms appends `name` as it is (the case above); then the joined
// forms are the folder's with the name appended, and no "/" is added.
bool joins_plainly(const PathForms& folder, std::string_view name);

// What the nearest-ancestor rule (rule 6 of resolve_permission) gives every path joined
// plainly below `folder` (a spelling's forms ending in "/"): those paths have the same
// ancestors, so a folder walk asks it once for all its entries. Each entry's own rules
// (its name, its own level, an excluded or own place, a backup copy) still come first.
StoredLevel inherited_level_below(const PathForms& folder, const StateSnapshot& snapshot);

// False when no stored key can name a backslash twin (core/resolver.h: rules 5-7) of any
// path plainly joined below `folder` (a spelling's forms ending in "/"): no key begins with
// an ancestor of such a path, the folder included, followed by "\". Those paths have the
// same ancestors, so a folder walk asks once and leaves the twins out for all its entries.
bool backslash_twins_possible_below(const PathForms& folder, const StateSnapshot& snapshot);

// Tarvo's own places (the app-data folder, the user key) in lower-cased normal form,
// where they are spelled and where they really lie.
struct OwnPlaces {
  std::vector<std::string> folders;
  std::vector<std::string> keys;
};
// Kept per thread for the places' names; a walk takes one copy for all its entries.
const OwnPlaces& own_places();

// is_tarvo_own_path on the lower-cased normal form.
bool is_own_place_form(std::string_view lower_normal);
bool is_own_place_form(std::string_view lower_normal, const OwnPlaces& places);

// is_excluded_path on the lower-cased normal form.
bool is_excluded_form(std::string_view lower_normal, const StateSnapshot& snapshot);

// The further test of a cloud path: its cloud_path_match_key lies within the key of a
// cloud entry of `excluded`. That is the test in either form: a path within an entry as
// written (cloud_path_exact_key) lies within it in the widest form as well.
bool is_excluded_cloud_path(std::string_view path, const StateSnapshot& snapshot);

// The two forms a cloud path is judged in (core/cloud_paths.h), the widest first.
enum class CloudForm { kWidest, kExact };
inline constexpr CloudForm kCloudForms[] = {CloudForm::kWidest, CloudForm::kExact};

// The levels of a cloud path in its two forms, from one walk. The exact form's is its
// nearest key's: the level stored under the path's key, else under the nearest ancestor's,
// else "yellow" at the nearest ancestor that is a shared item (any kiActive), else for
// Drive a level stored under "gdrive:/" exactly, else "red" (also for a text that is no
// cloud path). The widest form walks the same way down to that exact answer and takes the
// stricter of it and of every answer that the keys met in the widest form on the way gave
// (nothing met as written: of those alone, with Drive's "gdrive:/", else "red"), so a key
// that meets only when folded never lifts a level stored above it. Stored keys that meet
// in a form give the stricter of their levels. The rules that make a path red whatever is
// stored (forced_red_rule) are not judged here; resolve_cloud_permission takes them and
// the stricter of both forms.
struct CloudFormLevels {
  StoredLevel widest;
  StoredLevel exact;

  const StoredLevel& in(CloudForm form) const { return form == CloudForm::kWidest ? widest : exact; }
};
CloudFormLevels cloud_form_levels(std::string_view path, const StateSnapshot& snapshot);

// True when the cloud path's key in `form` lies within the key of a cloud item whose
// kiActive is true; items whose keys meet in that form count as one, switched off when
// any of them is. is_in_active_item asks both forms.
bool in_active_cloud_item(std::string_view path, const std::vector<SharedItem>& items, CloudForm form);

// Which of the rules that no stored level overrides makes the path red, tried in the
// resolver's order: a protected file name, one of Tarvo's own places, an excluded path, a
// registered backup copy; kNone when none does. Judges the path as written only. `places`
// as for resolve_with_forms.
RedReason forced_red_rule(std::string_view path, const PathForms& forms, const StateSnapshot& snapshot,
                          const OwnPlaces* places = nullptr);

// True when a level is stored for the path itself (the resolver's own-level rule: the
// path unchanged, its normal form, their backslash and lower-case forms; a cloud path
// in cloud_path_match_key's form), so that its level is not inherited. Judges the path as
// written.
bool has_own_level(std::string_view path, const PathForms& forms, const StateSnapshot& snapshot);

// resolve_permission with the path's forms given. `places` may be null (then own_places()
// is asked), or a walk's copy, taken once for all its entries: asking own_places() looks
// up the app-data folder and the key's path again.
StoredLevel resolve_with_forms(std::string_view path, const PathForms& forms, const StateSnapshot& snapshot,
                               const OwnPlaces* places = nullptr);

// resolve_permission_at with the written path's forms given; `roots` may be null (then
// they are built when needed), or the walk's, built once for all its entries; `places` as
// for resolve_with_forms.
// `inherited` may be null, or inherited_level_below of the folder `written` is plainly
// joined below, which then stands for rule 6 of the written path; `twins` false only where
// backslash_twins_possible_below of that folder is false.
StoredLevel resolve_at_real_location(std::string_view written, const PathForms& forms, std::string_view real_path,
                                     const StateSnapshot& snapshot, const ItemRoots* roots,
                                     const OwnPlaces* places = nullptr, const StoredLevel* inherited = nullptr,
                                     bool twins = true);

}  // namespace tarvo::core::internal
