// Reaching what lies below a marked private folder (platform/private_folder.h) by its
// path. The marked folder must be this user's own (a link at its place too, when it is
// one); every folder below it on the way is opened from the one above with O_NOFOLLOW and
// must be this user's own; what is opened at the end is never a link, must be this
// user's own as well and, when it is a regular file, have no further (hard) link. Every
// platform call that opens, creates, renames or removes by path comes through here, so
// the rule holds under every reader and writer of such a folder and no caller has to
// remember it. Paths outside every marked folder are opened as the
// system opens them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/result.h"

namespace tarvo::platform::internal {

// Where a path below a marked folder ends: the folder holding its last component, opened
// by the rule above, and that component.
struct PrivatePlace {
  Descriptor folder;
  std::string name;
  std::string path;  // the whole path, folded, for error texts
};

// The place of `path` when it lies below a marked folder (the marked folder itself is not
// below it: nothing then, as for a path outside every marked folder). Errors: the refusals
// (kind kNotOwn) for the marked folder or a folder on the way; the system's text for a
// folder on the way that cannot be opened ("No such file or directory", "Not a
// directory"); "Invalid argument" for a ".." component.
std::optional<Result<PrivatePlace>> private_place_of(std::string_view path);

// Opens the marked folder `folder` (folded) by the rule: a link at its place is followed
// only when it is this user's own, and the folder reached must be this user's own.
// Errors: the refusal (kNotOwn); the system's text ("No such file or directory").
Result<Descriptor> open_marked_folder(const std::string& folder);

// openat(place.folder, place.name, flags | O_NOFOLLOW, mode); what was opened must be this
// user's own and, a regular file, have this one name only, and O_TRUNC is applied only
// after those checks, so another user's file, or one reached through a planted hard link,
// is never changed. Errors: the refusals (kNotOwn; a link at the name is one); the
// system's text.
Result<int> open_in_place(const PrivatePlace& place, int flags, mode_t mode);

// ::open(path, flags, mode), for a path below a marked folder through private_place_of and
// open_in_place. The descriptor, owned by the caller, or the error.
Result<int> open_by_path(const std::string& path, int flags, mode_t mode = 0);

// The refusal texts, German, kind kNotOwn.
Error refused_link(std::string_view path);
Error refused_hard_link(std::string_view path, unsigned long names);
Error refused_owner(std::string_view path, unsigned uid);

}  // namespace tarvo::platform::internal
