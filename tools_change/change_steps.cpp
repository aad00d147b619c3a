/*
 * Turns a resolved level into the action a changing tool may take, and prepares that action. A
 * content change first maps its level to a way of writing; the backup step then either yields a
 * note for the answer or an error that ends the change. For a file that does not exist yet, the
 * parent folder is opened and the place judged on what was opened. Nothing here keeps state
 * between calls; each decision rests on the snapshot passed in.
 */
#include "tools_change/change_steps.h"

#include <fmt/format.h>

#include <utility>

#include "core/backup_hook.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "mcp/tool_arguments.h"
#include "platform/log_line.h"

namespace tarvo::tools_change {

ContentChange content_change_for(const core::StoredLevel& level) {
  if (level == core::Level::kGreen) return ContentChange::kChangeItself;
  if (level == core::Level::kTeal) return ContentChange::kBackupThenChange;
  if (level == core::Level::kOrange) return ContentChange::kOrangeCopy;
  // Fails closed: a level text that matches none of the three comparisons is refused like red.
  return ContentChange::kRefused;
}

bool allows_move_rename_delete(const core::StoredLevel& level) { return core::allows_change(level); }

Result<std::string> backup_before_change_note(const std::string& path, const platform::OpenedFile& opened,
                                              const core::StateSnapshot& snapshot) {
  Result<std::optional<std::string>> copy = core::backup_before_change(path, opened, snapshot);
  if (!copy) {
    platform::write_log_line(fmt::format("[TARVO BACKUP] Fehler: {}\n", copy.error()));
    return Error(fmt::format("Backup fehlgeschlagen, Datei nicht geaendert: {}\nDatei: {}", copy.error(),
                             core::shown_path(path)));
  }
  // Success without a copy is an empty note, so callers can tell it from an error and append it
  // unconditionally.
  if (!*copy) return std::string();
  return fmt::format(" Backup: {}", core::shown_path(**copy));
}

std::variant<NewFileSpot, core::SharedFileDenial> open_spot_for_new_file(const std::string& path,
                                                                         const core::StateSnapshot& snapshot) {
  const size_t slash = path.rfind('/');
  // "/a.txt" gives folder "/", "a.txt" gives ".", and "/p/a.txt" gives "/p"; without the zero case
  // the root would become an empty path.
  const std::string folder_path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in "/" leaves an empty name, and "." or ".." would name an existing folder
  // instead of a new file.
  if (name.empty() || name == "." || name == "..") {
    return core::SharedFileDenial{core::SharedFileRefusal::kMissing, "Invalid argument", ErrorKind::kInvalid, 0};
  }
  Result<platform::OpenedFile> folder = platform::open_file(folder_path, platform::OpenFor::kReading);
  if (!folder) return core::SharedFileDenial{core::SharedFileRefusal::kMissing, folder.error(), folder.error_kind(), folder.failure().code};
  if (folder->kind() != platform::OpenedKind::kDirectory) {
    return core::SharedFileDenial{core::SharedFileRefusal::kMissing, "Not a directory", ErrorKind::kNotFolder};
  }
  // The root already ends in its separator, so joining it blindly would give "//a.txt".
  const std::string real = folder->real_path() == "/" ? "/" + name : folder->real_path() + "/" + name;
  if (!core::is_real_path_in_active_item(real, snapshot.items)) {
    return core::SharedFileDenial{core::SharedFileRefusal::kOutside, {}};
  }
  // The path as written and the place it really leads to can carry different levels, for instance
  // through a linked folder; taking the stricter keeps a link from loosening either.
  core::StoredLevel level = core::stricter_level(core::resolve_target_permission(path, snapshot),
                                           core::resolve_permission_at(path, real, snapshot));
  if (level == core::Level::kRed) return core::SharedFileDenial{core::SharedFileRefusal::kRed, {}};
  // The opened folder is handed over, so the caller can create the file below the very folder
  // judged here.
  return NewFileSpot{std::move(folder).value(), std::move(name), std::move(level)};
}

std::string format_size(uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  // The unit is chosen before rounding, so 1048575 bytes still show as "1024.0 KB".
  if (bytes < 1024 * 1024) return fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024.0);
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

bool is_missing(const core::SharedFileDenial& denial) {
  // The reason alone is not enough, since kMissing also covers an invalid name and a parent that
  // is no folder.
  return denial.reason == core::SharedFileRefusal::kMissing && denial.kind == ErrorKind::kNotFound;
}

}  // namespace tarvo::tools_change
