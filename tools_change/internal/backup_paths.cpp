#include "tools_change/internal/backup_paths.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "tools_change/backups.h"
#include "tools_change/copy_names.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change::internal {
std::vector<std::string> split_components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    parts.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

std::string parent_of(std::string_view path) {
  // The backups name the root's folder "/" and a bare name's folder ".", where the shared
  // step tells neither.
  const std::string_view trimmed = core::without_trailing_slashes(path);
  if (trimmed == "/") return "/";
  return std::string(core::parent_folder(trimmed).value_or("."));
}

std::string leaf_of(std::string_view path) { return std::string(core::last_name(core::without_trailing_slashes(path))); }

std::string join(std::string_view folder, std::string_view name) {
  // "." is the folder parent_of gives a bare name: joining below it keeps the name bare.
  if (folder == ".") return std::string(name);
  return core::join_below(folder, name);
}

std::optional<BackupPlace> folder_mode_place(std::string_view normal, std::string_view folder) {
  std::optional<std::string> root = backup_root_of(folder);
  if (!root || normal.size() <= folder.size()) return std::nullopt;
  std::string_view rest = normal.substr(folder.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;

  BackupPlace place;
  place.anchor = parent_of(folder);
  place.folders.push_back(leaf_of(*root));
  place.mirrored.emplace_back(folder);
  std::vector<std::string> parts = split_components(rest);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    place.folders.push_back(parts[i] + std::string(kBackupSuffix));
    place.mirrored.push_back(join(place.mirrored.back(), parts[i]));
  }
  place.name = backup_file_name(parts.back());
  place.path = *root;
  for (size_t i = 1; i < place.folders.size(); ++i) place.path = join(place.path, place.folders[i]);
  place.path = join(place.path, place.name);
  place.teal_folder = std::string(folder);
  return place;
}

namespace {

// find_teal_source in one form of the path (`normal`, split at "/").
std::optional<TealSource> teal_source_in(std::string normal, const core::PermissionMap& permissions) {
  TealSource source{std::move(normal), std::nullopt};
  if (has_own_level(source.normal, core::Level::kTeal, permissions)) return source;
  const std::vector<std::string> parts = split_components(source.normal);
  std::string ancestor;
  for (size_t k = parts.size() - 1; k >= 1; --k) {
    ancestor.clear();
    for (size_t i = 0; i < k; ++i) ancestor += (i ? "/" : "") + parts[i];
    if (ancestor.empty() && !source.normal.empty() && source.normal.front() == '/') ancestor = "/";
    if (!ancestor.empty() && has_own_level(ancestor, core::Level::kTeal, permissions)) {
      source.folder = ancestor;
      return source;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TealSource> find_teal_source(std::string_view path, const core::PermissionMap& permissions) {
  // Spelled as the names stand on disk, so the backup folder is made beside the teal folder
  // that really holds the file (has_own_level asks in NFC as well). Here a "\" is part of
  // a name: a teal folder "p\q" holds "p\q/r.txt" on disk, where the form that reads it as
  // a separator ("p/q/r.txt") does not see it.
  if (path.starts_with('/') && path.find('\\') != std::string_view::npos) {
    if (std::optional<TealSource> source = teal_source_in(core::folded_path_as_named(path), permissions)) return source;
  }
  return teal_source_in(core::folded_path(path), permissions);
}

bool is_backup_of(const std::string& copy, const std::string& path) {
  const std::string normal = recorded_form(path);
  const std::string wanted = recorded_form(copy);
  if (wanted == file_mode_backup_path(normal)) return true;
  for (std::string folder = parent_of(normal); folder.size() > 1; folder = parent_of(folder)) {
    if (std::optional<std::string> in_folder = folder_mode_backup_path(normal, folder); in_folder && *in_folder == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace tarvo::tools_change::internal

namespace tarvo::tools_change {

using internal::BackupPlace;
using internal::folder_mode_place;
using internal::join;
using internal::kBackupSuffix;
using internal::leaf_of;

std::string backup_file_name(std::string_view name) {
  return orange_copy_path(leaf_of(name), kBackupSuffix);
}

std::string file_mode_backup_path(std::string_view path) { return orange_copy_path(path, kBackupSuffix); }

std::optional<std::string> backup_root_of(std::string_view folder) {
  folder = core::without_trailing_slashes(folder);
  const std::string name = leaf_of(folder);
  if (folder.empty() || folder == "/" || name.empty() || name == "." || name == "..") return std::nullopt;
  // A bare folder name's copy folder stays bare ("" here, not parent_of's ".").
  const std::string_view parent = core::parent_folder(folder).value_or("");
  return join(parent, name + std::string(kBackupSuffix));
}

std::optional<std::string> folder_mode_backup_path(std::string_view normal, std::string_view folder) {
  std::optional<BackupPlace> place = folder_mode_place(normal, folder);
  if (!place) return std::nullopt;
  return place->path;
}

}  // namespace tarvo::tools_change
