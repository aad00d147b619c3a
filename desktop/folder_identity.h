// The identity of a shared folder or file that a rename in the same folder keeps, and the
// search for an item whose stored path has vanished. The pages keep the identity beside
// each shared item (`folder_id`) and ask for it again at start-up.
//
// The identity text is "linux:<device>:<inode high 32 bits>:<inode low 32 bits>", each a
// decimal number, followed by ":<birth seconds>.<birth nanoseconds, 9 digits>" where the
// file system records a birth time. Inode numbers are reused once a file is gone, so
// without the birth time a new, unrelated folder could inherit a share and its levels;
// with it the texts differ. Identities are compared as whole texts, so one with a birth
// time never matches one without.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "platform/disk_changes.h"

namespace tarvo::desktop {

// The identity text of a recorded identity.
std::string identity_text(const platform::PathIdentity& identity);

// The identity of what `path` (unchanged) leads to, links followed; nothing when it
// cannot be read.
std::optional<std::string> file_identity(const std::string& path);

// get_folder_id: {"id": identity of browser_path(path), or null}. Never fails.
core::Json get_folder_id(std::string_view path);

// find_renamed_path_by_id, never failing:
//   {"found": false}                                           empty folder_id (no disk access),
//                                                              no parent, nothing matches
//   {"found": true, "new_path": <path>, "renamed": false}      the path still has the identity
//   {"found": true, "new_path": <p>, "name": <n>, "renamed": true}
//       the first entry of the old parent folder (listing order, every name, files and
//       folders alike) whose identity equals folder_id
// The path is taken in browser_path form. Only the old parent is searched: an item moved
// to another folder is not found.
core::Json find_renamed_path_by_id(std::string_view path, std::string_view folder_id);

}  // namespace tarvo::desktop
