#include "core/app_paths.h"

#include <fmt/format.h>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/private_folder.h"

namespace tarvo::core {

Result<std::string> app_data_dir() {
  auto base = platform::roaming_data_dir();
  if (!base) return Error("APPDATA nicht gefunden");
  std::string dir = *base;
  if (dir.back() != '/') dir += '/';
  dir += kAppFolderName;
  platform::mark_private_folder(dir);
  return dir;
}

void prepare_app_data_folder() {
  auto dir = app_data_dir();
  if (!dir) return;
  auto changed = platform::restrict_private_folder(*dir);
  if (!changed) {
    platform::write_log_line(
        fmt::format("[TARVO] Zugriffsrechte im App-Datenordner nicht pruefbar: {}\n", changed.error()));
  } else if (*changed > 0) {
    platform::write_log_line(
        fmt::format("[TARVO] Zugriffsrechte im App-Datenordner auf den Besitzer beschraenkt ({} Eintraege): {}\n",
                    *changed, *dir));
  }
}

Result<std::string> app_data_file(const std::string& name) {
  auto dir = app_data_dir();
  if (!dir) return Error(dir.error());
  return *dir + "/" + name;
}

namespace {

// The state file in `dir`, after moving an earlier "zub-state.json" to the current name.
std::string state_file_in(const std::string& dir) {
  std::string current = dir + "/tarvo-state.json";
  std::string legacy = dir + "/zub-state.json";
  if (!platform::path_exists(current) && platform::path_exists(legacy)) {
    (void)platform::rename_file(legacy, current);
  }
  return current;
}

}  // namespace

Result<std::string> state_file_location() {
  auto dir = app_data_dir();
  if (!dir) return Error(dir.error());
  return *dir + "/tarvo-state.json";
}

Result<std::string> state_file_path() {
  auto dir = app_data_dir();
  if (!dir) return Error(dir.error());
  return state_file_in(*dir);
}

Result<std::string> state_file_path_for_app() {
  auto dir = app_data_dir();
  if (!dir) return Error(fmt::format("App-Datenverzeichnis nicht gefunden: {}", dir.error()));
  if (auto made = platform::create_directories(*dir); !made) {
    return Error(fmt::format("Konnte Verzeichnis nicht erstellen: {}", made.error()));
  }
  return state_file_in(*dir);
}

void write_gui_lock() {
  auto path = app_data_file("tarvo-gui.lock");
  if (!path) return;
  (void)platform::write_file(*path, std::to_string(platform::unix_seconds()));
}

}  // namespace tarvo::core
