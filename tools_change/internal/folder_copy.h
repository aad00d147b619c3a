// The whole-folder copy that a move falls back on when a folder cannot be renamed (another
// file system). Kept in this one place so the move names a single routine.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::tools_change::internal {

// Copies the folder `source` into `destination` (created with every missing folder
// above it): each file read whole and written new, folders (links followed) copied the
// same way, in the order the system lists them. The first failure ends the copy and
// leaves what was copied: "mkdir {D}: {}", "readdir {S}: {}", "read {path}: {}",
// "write {target}: {}".
Result<void> copy_folder_for_move(const std::string& source, const std::string& destination);

}  // namespace tarvo::tools_change::internal
