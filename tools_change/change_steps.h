// The steps every changing tool shares, in the order the tools take them (a tool leaves
// out what it does not need):
//   1. the path target of the call record ("uri" before "path" where a tool accepts both);
//      missing: -32602;
//   2. the path the record decoded ("file://" addresses through core::uri_to_path where the
//      tool's row allows them, every other text through core::decode_path_argument) is the
//      path every answer names;
//   3. the state: the call's snapshot (-32002 with the loader's text when there is none);
//   4./5. the level (resolve_permission, or resolve_target_permission for a new file)
//      against the level table below; then what is really opened is judged again
//      (core/shared_file.h, open_spot_for_new_file here), the stricter level winning;
//   6. recorded backup copies are refused;
//   9. orange: the orange copy (tools_change/orange_copy.h) is written instead, recorded
//      green before anything is written into it; a level that cannot be recorded stops
//      the change;
//  10. teal: the backup before the first write (backup_before_change_note). A failed
//      backup stops the change: the user's only version is never replaced uncopied;
//  11. the change itself, through the opened descriptor (platform/opened_writes.h); a
//      failed file operation is -32004 with an explain_file_error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json.h"
#include "core/shared_file.h"
#include "core/state_records.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::tools_change {

// What a level lets a tool that changes a file's content do (write_file, save_file,
// save_file_chunked, patch_text): green changes the file, teal backs it up first, orange
// writes the orange copy instead, yellow, red and any other text change nothing.
enum class ContentChange { kChangeItself, kBackupThenChange, kOrangeCopy, kRefused };
ContentChange content_change_for(const core::StoredLevel& level);

// Whether a level lets move_file, rename_file and delete_file act: green and teal only
// (teal without a backup).
bool allows_move_rename_delete(const core::StoredLevel& level);

// Step 10: core::backup_before_change of `path`, copied from `opened`, the file the change
// has opened and will change, by the change's own `snapshot`. The note for the answer: " Backup: {copy}"
// when a copy was made, "" when none was needed. A failure writes "[TARVO BACKUP] Fehler:
// {error}" to standard error and is returned as "Backup fehlgeschlagen, Datei nicht
// geaendert: {error}\nDatei: {path}", which the tool answers as -32004 without changing
// the file.
Result<std::string> backup_before_change_note(const std::string& path, const platform::OpenedFile& opened,
                                              const core::StateSnapshot& snapshot);

// Where a new file will be created: its folder, opened and judged. `level` is the
// stricter of resolve_target_permission(path) and the level at the real place (the
// folder's real path and the name). Denials: kOutside when that real place lies in no
// active item; kRed when the level there is "red"; kMissing with the system's text when
// the folder cannot be opened (also "Invalid argument" for a path without a name).
struct NewFileSpot {
  platform::OpenedFile folder;
  std::string name;
  core::StoredLevel level;
};
std::variant<NewFileSpot, core::SharedFileDenial> open_spot_for_new_file(const std::string& path,
                                                                         const core::StateSnapshot& snapshot);

// The size of a byte count as the answers show it: below 1024 "{n} B", below 1 MiB
// "{n/1024 to one decimal} KB", else "{n/1048576 to one decimal} MB" (1536 -> "1.5 KB").
std::string format_size(uint64_t bytes);

// True when the denial says that nothing exists at the path (not a folder on the way
// that is no folder, not a name that cannot be opened).
bool is_missing(const core::SharedFileDenial& denial);

}  // namespace tarvo::tools_change
