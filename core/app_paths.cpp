#include "core/app_paths.h"

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace tarvo::core {

Result<std::string> app_data_dir() {
  auto base = platform::roaming_data_dir();
  if (!base) return Error("APPDATA nicht gefunden");
  std::string dir = *base;
  if (dir.back() != '/') dir += '/';
  return dir + kAppFolderName;
}

Result<std::string> app_data_file(const std::string& name) {
  auto dir = app_data_dir();
  if (!dir) return Error(dir.error());
  return *dir + "/" + name;
}

Result<std::string> state_file_path() {
  auto dir = app_data_dir();
  if (!dir) return Error(dir.error());
  std::string current = *dir + "/tarvo-state.json";
  std::string legacy = *dir + "/zub-state.json";
  if (!platform::path_exists(current) && platform::path_exists(legacy)) {
    (void)platform::rename_file(legacy, current);
  }
  return current;
}

void write_gui_lock() {
  auto path = app_data_file("tarvo-gui.lock");
  if (!path) return;
  (void)platform::write_file(*path, std::to_string(platform::unix_seconds()));
}

}  // namespace tarvo::core
