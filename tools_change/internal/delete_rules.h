// The rules a delete request is judged by, shared by the filing (delete_file) and the
// confirmation, which judges the path again because the disk may have changed in between.
#pragma once

#include <string>
#include <string_view>

#include "core/level.h"
#include "platform/disk_changes.h"
#include "platform/result.h"

namespace tarvo::tools_change::internal {

inline constexpr std::string_view kNotInActiveItem = "Datei nicht in aktivem Tarvo-Ordner.";
inline constexpr std::string_view kBackupRefusal =
    "Loeschen verweigert: Dies ist eine Backup-Datei. Sie wird automatisch von Tarvo verwaltet.";
inline constexpr std::string_view kRootRefusal =
    "Root-Ordner duerfen nicht geloescht werden. Nur Dateien und Unterordner innerhalb von Tarvo-Ordnern koennen "
    "geloescht werden.";
inline constexpr std::string_view kSystemFileRefusal = "Systemdateien duerfen nicht geloescht werden.";

// The path without trailing "/" and "/." parts (a lone "/" stays), split into the folder
// part and the last component; the last component is "" for "/" and may be ".." (which
// names the folder above rather than an entry of its own).
struct PathParts {
  std::string folder;  // "/" for an entry of the root, "." for a bare name
  std::string name;
};
PathParts split_last_component(std::string_view path);

// The request's `file_name`: the last component, or the whole path when there is none
// (or it is "." or "..").
std::string request_file_name(std::string_view path);

// True when the last component, in full Unicode lower case, is one of the program's own
// files: tarvo-state.json, knowledge.db, pending-deletes.json, delete-log.txt.
bool is_system_file_name(std::string_view path);

// What a request shows of the entry at `path`: the fingerprint of its last component,
// taken in its folder opened through the safe open (the folder's links followed, the
// entry's own not). Errors: the system's text.
Result<platform::EntryFingerprint> fingerprint_at(const std::string& path);

// Only green and teal may be deleted.
bool level_allows_delete(const core::StoredLevel& level);

// "Blockiert: Berechtigung '<level>' (min. gruen). Datei: <path>" (teal passes too).
std::string level_refusal(const core::StoredLevel& level, std::string_view path);

}  // namespace tarvo::tools_change::internal
