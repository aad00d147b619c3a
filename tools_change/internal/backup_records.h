// The backup records in tarvo-state.json: "backups" (original -> copy, both in recorded
// form), "backup_marks" (copy -> the identity and digest of what was written) and the
// backup folder registered as a shared folder of its own. Whether a copy or a folder is
// one this system made is read from these records. How they follow a moved item is
// core's (core/moved_records.h: carry_backups).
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

// What the backup records of one copy it wrote: the copy's level "teal"
// (core::store_path_level), the mapping original -> copy in "backups" under the
// original's recorded form as it is spelled (on this system "Bericht.txt" and
// "bericht.txt" are two files; a lower-cased key that an earlier version wrote for this
// very copy gives way), the copy's mark in "backup_marks", and in folder mode the backup
// root made a shared folder: an item (and a root folder where that list exists), a path of
// every project holding the teal folder, and the level "teal" under its one stored
// spelling unless a stricter level is stored for it. Linux paths keep their "/". The
// backup passes each path in its stored-key form (core/stored_keys.h), the one the judge
// looks up.
struct CopyRecord {
  std::string original;
  std::string copy;
  CopyMark mark;
  std::optional<std::string> backup_root;  // folder mode
  std::string teal_folder;                 // folder mode: the teal ancestor
};

// Writes all of `record` in one change of tarvo-state.json, or nothing: an unrecorded
// copy would not be red for the AI. Logs "[TARVO BACKUP] Backup folder added to
// project\n" per project, then "[TARVO BACKUP] Backup folder registered: {root}\n", or
// "[TARVO BACKUP] Backup folder already fully registered, no update needed\n" when the
// root was in place. Errors: the error of state_file_path; "tarvo-state.json nicht
// gefunden"; "Lesefehler: {}", "JSON-Fehler: {}", "Schreibfehler: {}" (among them the
// state file's lock not got, core/state_file.h); "Stufe nicht gespeichert: …" for a
// "permissions" of another kind; "\"backups\" in tarvo-state.json ist kein JSON-Objekt".
Result<void> record_copy(const CopyRecord& record);

}  // namespace tarvo::tools_change::internal
