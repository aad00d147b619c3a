// Where a backup copy goes, worked out on the path text alone: the parent, leaf and join
// rules of the backups (paths as written, "/" separators), the folder-mode place of a copy
// with the levels to walk to it, the teal source a path takes its mode from, and the form
// copies and originals are recorded in (core/path_forms.h). Nothing here touches the disk
// or the state file; the public path functions of backups.h are defined beside these.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_forms.h"
#include "core/resolver.h"

namespace tarvo::tools_change::internal {

// The components of `path` between its "/", empty ones included ("/a" -> "", "a").
std::vector<std::string> split_components(std::string_view path);

// The folder part of a path as written: "/" for a name right below the root, "." for a
// bare name.
std::string parent_of(std::string_view path);

// The last component of a path as written, trailing "/" ignored; the path itself when it
// has no "/".
std::string leaf_of(std::string_view path);

// `name` inside `folder` with one "/" between; `name` alone for an empty folder or ".".
std::string join(std::string_view folder, std::string_view name);

// What every backup folder's name ends with, the root's and each level's.
inline constexpr std::string_view kBackupSuffix = "_Backup";

// Where a backup goes: the text it is known by, and the way to it that is walked on disk
// (the anchor folder is opened following links, the levels below it never).
struct BackupPlace {
  std::string path;
  std::string anchor;
  std::vector<std::string> folders;
  std::string name;
  std::optional<std::string> teal_folder;  // folder mode: the teal ancestor
  // Folder mode: for each of `folders`, the folder of the share it mirrors (the teal
  // ancestor for the backup root), whose privacy it keeps.
  std::vector<std::string> mirrored;
};

// The place of the folder-mode backup of `normal` below its teal ancestor `folder`;
// nothing where folder_mode_backup_path (backups.h) has none.
std::optional<BackupPlace> folder_mode_place(std::string_view normal, std::string_view folder);

// The teal source of a path: file mode (its own entry), folder mode (the nearest
// ancestor's entry, the root last), or none. `normal` is the path folded with its names
// spelled as on disk (core::folded_path), or, for an absolute path holding a "\" whose
// teal entry is found so, with that "\" kept in its name (core::folded_path_as_named),
// where its folders lie.
struct TealSource {
  std::string normal;
  std::optional<std::string> folder;  // set: folder mode
};

std::optional<TealSource> find_teal_source(std::string_view path, const core::PermissionMap& permissions);

// The form a copy and its original are recorded in is core's, as the records also follow
// a move that the window makes.
using core::recorded_form;

// Whether `copy` is the backup this very file gets: beside it, or in the backup folder of
// one of its folders. The state keys backups by the lower-cased path, and on this system
// that key also names other spellings of the name ("Bericht.txt" and "bericht.txt").
bool is_backup_of(const std::string& copy, const std::string& path);

}  // namespace tarvo::tools_change::internal
