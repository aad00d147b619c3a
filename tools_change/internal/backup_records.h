// The backup records in tarvo-state.json: "backups" (original -> copy, both in recorded
// form), "backup_marks" (copy -> the identity and digest of what was written) and the
// backup folder registered as a shared folder of its own. Whether a copy or a folder is
// one this system made is read from these records. carry_backups (backups.h) is defined
// beside them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "platform/dir_walk.h"
#include "platform/result.h"

namespace tarvo::tools_change::internal {

// Whether `copy` (recorded form) is recorded as a copy in "backups", compared exactly: a
// file that only carries a copy's name, or a case variant of one, is the user's own.
bool is_recorded_copy(std::string_view copy, const std::map<std::string, std::string>& backups);

// Whether a recorded copy lies below the folder `root` (recorded form): then that folder
// is a backup folder this system made.
bool holds_recorded_copy(std::string_view root, const std::map<std::string, std::string>& backups);

// What a copy was when it was written: which file, and the digest of its bytes.
struct CopyMark {
  platform::FileIdentity identity;
  std::string sha256;
};

// The mark of `copy` in a state tree: nothing when "backup_marks" or the member is
// missing (a copy recorded before copies were marked); an error for a malformed one,
// which matches no file.
Result<std::optional<CopyMark>> mark_of(const core::Json& state, const std::string& copy);

// The mapping original -> copy in "backups", under the original's recorded form as it is
// spelled (on this system "Bericht.txt" and "bericht.txt" are two files), and the copy's
// mark in "backup_marks". A lower-cased key that an earlier version wrote for this very
// copy gives way to the new one. A "backups" of another kind is left alone.
Result<void> record_mapping(const std::string& original, const std::string& copy, const CopyMark& mark);

// Makes the backup root of the teal folder a shared folder: an item (and a root folder
// where that list exists), a path of every project holding the teal folder, and the level
// "teal" under its one stored spelling. Linux paths keep their "/" separators.
Result<void> register_backup_root(const std::string& root, const std::string& teal_folder);

}  // namespace tarvo::tools_change::internal
