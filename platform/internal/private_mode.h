// The mode a platform writer gives what it creates, by where it lies
// (platform/private_folder.h): the usual mode, or that mode without the rights of group
// and others in a marked private folder.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::platform::internal {

// `usual` (0644 for a file, 0755 or 0777 for a folder) for a path outside every marked
// folder; `usual` with group and other bits cleared (0600, 0700) for one at or below a
// marked folder.
mode_t creation_mode(std::string_view path, mode_t usual);

// The marked folder that `path` is or lies below, in the folded form the marks are
// compared in; "" when there is none.
std::string private_root_of(std::string_view path);

// The refusal kept for the marked folder `root` (folded, as private_root_of gives it), if
// any (private_folder.h: refuse_private_folder, or the judge after a folder was made).
std::optional<Error> private_folder_refusal(const std::string& root);

// After create_directories made a folder at or above the marked folder `root`: asks the
// mark's judge and keeps its refusal; the refusal (kNotOwn), or nothing when the way is
// trusted or the mark has no judge.
std::optional<Error> judge_way_after_making(const std::string& root);

// `path` in that folded form: absolute (a relative path taken from the working folder),
// repeated slashes and "." components folded, no trailing slash.
std::string folded_path(std::string_view path);

}  // namespace tarvo::platform::internal
