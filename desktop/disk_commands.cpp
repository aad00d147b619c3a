#include "desktop/disk_commands.h"

#include <fmt/format.h>

#include <cerrno>
#include <thread>

#include "core/path_text.h"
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
  for (int attempt = 1;; ++attempt) {
    platform::DiskStatus failed = platform::rename_no_replace(old_path, target);
    if (!failed) break;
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
