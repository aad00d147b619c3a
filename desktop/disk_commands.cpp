#include "desktop/disk_commands.h"

#include <fmt/format.h>

#include <cerrno>
#include <optional>
#include <thread>

#include "core/app_paths.h"
#include "core/moved_records.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/state_file.h"
#include "core/state_records.h"
#include "core/stored_keys.h"
#include "desktop/file_browser.h"
#include "platform/disk_changes.h"
#include "platform/files.h"
#include "platform/log_line.h"

namespace tarvo::desktop {
namespace {

constexpr int kDeleteAttempts = 30;
constexpr int kRenameAttempts = 5;
constexpr auto kDeletePause = std::chrono::milliseconds(1000);
constexpr auto kRenamePause = std::chrono::milliseconds(200);

void pause(const Wait& wait, std::chrono::milliseconds time) {
  if (wait) {
    wait(time);
  } else {
    std::this_thread::sleep_for(time);
  }
}

void log_line(const std::string& line) {
  platform::write_log_line(line + "\n");
}

// The last component that the path names, or "" when it names none of its own ("/",
// "", ".", ".."): such a text stands for the folder above or the root.
std::string_view own_name(std::string_view path) {
  const std::string_view last = core::last_name(core::without_trailing_slashes(path));
  if (last == "." || last == "..") return {};
  return last;
}

bool valid_new_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The level the renamed item is to keep at its new name when no entry of its own moves
// there: the level it had, where the new name would give it a laxer one (a level stored
// for that name while nothing stood there); none where the new name gives it the same or
// a stricter one, which then stands.
std::optional<core::StoredLevel> level_kept_at(const core::Json& state, const std::string& from,
                                               const std::string& to) {
  core::StateSnapshot snapshot = core::state_snapshot_from_json(state);
  core::fold_roundabout_keys(snapshot);
  const core::StoredLevel had = core::resolve_permission(from, snapshot);
  const core::StoredLevel there = core::resolve_permission(to, snapshot);
  if (core::stricter_level(there, had) == there) return std::nullopt;
  return had;
}

// The rename itself, with its retries while the entry is in use.
Result<void> rename_with_retries(const std::string& old_path, const std::string& target, const Wait& wait) {
  for (int attempt = 1;; ++attempt) {
    platform::DiskStatus failed = platform::rename_no_replace(old_path, target);
    if (!failed) return {};
    if (failed->code == EEXIST) return Error(fmt::format("Ziel existiert bereits: {}", target));
    if (failed->code != EBUSY) {
      return Error(fmt::format("Umbenennen fehlgeschlagen: {}\nPfad: {}", failed->text, old_path));
    }
    if (attempt == kRenameAttempts) {
      return Error(fmt::format(
          "Umbenennen fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm verwendet.\n"
          "Bitte alle Programme schliessen die auf die Datei zugreifen und erneut versuchen.\n"
          "Pfad: {}\n(OS-Fehler {}, {} Versuche)",
          old_path, failed->code, kRenameAttempts));
    }
    log_line(fmt::format("[TARVO] Umbenennen fehlgeschlagen (Versuch {}/{}): {} — Retry in {}ms", attempt,
                         kRenameAttempts, failed->text, kRenamePause.count()));
    pause(wait, kRenamePause);
  }
}

}  // namespace

Result<void> delete_from_disk(const std::string& path) {
  if (!platform::entry_exists(path)) return Error(fmt::format("Pfad existiert nicht: {}", path));
  if (own_name(path).empty()) return Error(fmt::format("Pfad kann nicht geloescht werden: {}", path));
  std::thread([copy = path] { delete_path_with_retry(copy); }).detach();
  log_line(fmt::format("[TARVO] Loesch-Auftrag gestartet (Hintergrund): {}", path));
  return {};
}

void delete_path_with_retry(const std::string& path, const Wait& wait) {
  for (int attempt = 1;; ++attempt) {
    platform::DiskStatus failed = platform::remove_entry_tree(path);
    if (!failed) {
      log_line(fmt::format("[TARVO] Von Festplatte geloescht (Versuch {}): {}", attempt, path));
      return;
    }
    if (failed->code != EBUSY || attempt == kDeleteAttempts) {
      log_line(fmt::format("[TARVO] Loeschen endgueltig fehlgeschlagen nach {} Versuchen: {} — {}", attempt, path,
                           failed->text));
      return;
    }
    if (attempt <= 3 || attempt % 5 == 0) {
      log_line(fmt::format("[TARVO] Loeschen Versuch {}/{}: {} (OS {})", attempt, kDeleteAttempts, path, failed->code));
    }
    pause(wait, kDeletePause);
  }
}

Result<std::string> rename_on_disk(const std::string& old_path, const std::string& new_name, const Wait& wait) {
  if (!valid_new_name(new_name)) return Error(fmt::format("Ungültiger Name: {}", new_name));
  if (!platform::entry_exists(old_path)) return Error(fmt::format("Pfad existiert nicht: {}", old_path));
  // "" for a bare name and the root, which name no folder to rename in.
  const std::string parent(core::parent_folder(core::without_trailing_slashes(old_path)).value_or(""));
  if (parent.empty()) return Error(std::string("Kein übergeordneter Ordner"));
  const std::string target = join_path(parent, new_name);
  if (platform::entry_exists(target)) return Error(fmt::format("Ziel existiert bereits: {}", target));
  // The records of the new place are written before anything is renamed, and those of the
  // old place go only once it is: an AI never meets the item at its new name less
  // protected than it was at its old one, whatever fails.
  auto state_path = core::state_file_path_for_app();
  if (!state_path) return Error(state_path.error());
  core::StateEditTexts texts;
  texts.read = "Konnte State nicht lesen: {}";
  texts.parse = "State-Datei beschädigt: {}";
  texts.write = "Konnte State nicht speichern: {}";
  Result<void> renamed;
  auto end = core::edit_state_around(
      *state_path,
      [&](core::Json& state) -> Result<void> {
        core::carry_moved_records(state, {old_path, "", target, ""}, level_kept_at(state, old_path, target));
        return {};
      },
      [&] {
        renamed = rename_with_retries(old_path, target, wait);
        return renamed ? core::DiskStep::kDone : core::DiskStep::kUndone;
      },
      texts);
  if (!end) return Error(end.error());
  // Records that stay where they were not wanted protect a place more than it needs,
  // never less: said in the log, not to the user.
  if (end->after_step_error && renamed) {
    log_line(fmt::format("[TARVO] Eintraege fuer {} bleiben stehen: {}", old_path, *end->after_step_error));
  } else if (end->after_step_error) {
    log_line(fmt::format("[TARVO] Vorab geschriebene Eintraege fuer {} bleiben stehen: {}", target,
                         *end->after_step_error));
  }
  if (!renamed) return Error(renamed.error());
  log_line(fmt::format("[TARVO] Umbenannt: {} -> {}", old_path, target));
  return target;
}

Result<std::string> move_on_disk(const std::string& source_path, const std::string& dest_dir) {
  if (!platform::entry_exists(source_path)) return Error(fmt::format("Quelle existiert nicht: {}", source_path));
  if (!platform::is_directory(dest_dir)) return Error(fmt::format("Ziel ist kein Verzeichnis: {}", dest_dir));
  const std::string_view name = own_name(source_path);
  if (name.empty()) return Error(std::string("Dateiname nicht ermittelbar"));
  const std::string target = join_path(dest_dir, name);
  if (platform::entry_exists(target)) return Error(fmt::format("Ziel existiert bereits: {}", target));
  platform::DiskStatus renamed = platform::rename_no_replace(source_path, target);
  if (renamed && renamed->code == EEXIST) return Error(fmt::format("Ziel existiert bereits: {}", target));
  if (renamed) {
    // Whatever stopped the rename (another file system, mostly), a file is copied and
    // the source removed; a folder is not copied (a link to one is copied as a link).
    if (platform::DiskStatus copied = platform::copy_entry(source_path, target)) {
      if (copied->code == EISDIR) return Error(std::string("Ordner verschieben zwischen Laufwerken nicht moeglich"));
      return Error(fmt::format("Kopieren: {}", copied->text));
    }
    if (platform::DiskStatus removed = platform::remove_entry_tree(source_path)) {
      return Error(fmt::format("Quelle loeschen: {}", removed->text));
    }
  }
  log_line(fmt::format("[TARVO] Verschoben: {} -> {}", source_path, target));
  return target;
}

}  // namespace tarvo::desktop
