// The one spelling in which a path becomes a key of the state file when it comes from a
// path an AI wrote: the levels, exclusions and backup records a tool stores, and the keys
// that tell two delete requests apart. The resolver looks up a path as written and where
// it really lies, so a key spelled any other way ("S//b", "S/./b", "S/x/../b", "S/b/") is
// found for no path and protects nothing. Also the reading side: keys an earlier version
// stored in such a spelling count, in the snapshot the judge uses, for the place they
// name, while the file keeps what it holds. Unlike core/path_forms.h this looks at the
// disk (where a path really lies).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/state_records.h"

namespace tarvo::core {

// The stored-key form of `path`:
//   - a cloud path: its exact form (core/cloud_paths.h: cloud_path_exact_key), the one
//     its levels are stored and looked up under; it has no real location;
//   - an absolute local path (beginning with "/"): every "\" kept as a character of a
//     name, as the file system here reads it ("S/p\q/r.txt" names "r.txt" in the folder
//     "p\q", never "S/p/q/r.txt"), closing "/"s dropped; then where it
//     really lies (platform/real_path.h), looked up as spelled (a name on disk may be in
//     another Unicode form than its NFC), in NFC: its folder's real location, every "//", "."
//     and ".." resolved and every link on the way followed, joined with its last name,
//     which is not followed (a link keeps a key of its own, as it is moved or deleted as
//     itself). A path whose last name is "." or ".." is resolved whole. A place that does
//     not exist yet gets the real location of its nearest existing folder and the rest
//     folded as text. When that location lies in no shared item of `items` as spelled but
//     inside one reached through a link, it is spelled through that item (the item's
//     normal form and the rest): levels of such a share are stored under its own
//     spelling, where the pages show them and the judge asks for them;
//   - a path beginning with "\" (a key in the backslash form other systems write): "\"
//     read as "/", then as an absolute local path, but for the "\" it has no more;
//   - a relative path ("\" read as "/"), or one whose real location cannot be determined
//     (a link loop, a folder that cannot be searched): folded as text (empty components
//     dropped, "." and ".." folded, no closing "/"), in NFC;
//   - "" for "".
std::string stored_key_form(std::string_view path, const std::vector<SharedItem>& items);

// True when a stored key of an absolute local path (beginning with "/", or "\" as keys
// written elsewhere do) is spelled so that no lookup of the permissions reaches it: an
// empty component ("S//b", also a leading "//"), a "." or ".." component, or a closing
// "/" (the root "/" alone excepted), "\" counting as "/". Cloud paths, keys of another
// system (relative here, "C:\Docs\.\a", or a network share, "\\server\share") and ""
// are never so.
bool is_roundabout_key(std::string_view key);

// Lets each roundabout key of `snapshot` (is_roundabout_key) count for the place it names
// (stored_key_form with the snapshot's items) as well:
//   - "permissions": the level is added under that place; where a level is stored there
//     already, or several keys name one place, the stricter counts;
//   - "excluded": the place is added as an entry, where its lower-cased normal form
//     (the form the resolver compares) differs from the entry's;
//   - "backups": a copy recorded under such a spelling is known by that place instead,
//     where the same holds.
// The roundabout keys themselves stay.
void fold_roundabout_keys(StateSnapshot& snapshot);

}  // namespace tarvo::core
