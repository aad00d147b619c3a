// Loading a module: a shared object built with tarvo_module (cmake/TarvoLibrary.cmake)
// that runs inside this process, such as the GTK/WebKit desktop shell, which only the
// desktop app and the popup load, so the server modes never map GTK. A module links none
// of Tarvo's static libraries: its references to Tarvo's code are bound at load time to
// the running executable, which exports them, so the module and the executable share one
// copy of every global (snapshot cache, state tables, hooks). A module stays loaded until
// the process ends; there is no unloading.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::platform {

// A loaded module. Copies refer to the same module.
class LoadedModule {
 public:
  // The address of the module's exported C function (declared extern "C") `name`. Error:
  // "Das Modul {path} enthaelt die Funktion {name} nicht."
  Result<void*> function(const std::string& name) const;
  const std::string& path() const { return path_; }

 private:
  friend Result<LoadedModule> load_module(const std::string& path);
  LoadedModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_ = nullptr;
  std::string path_;
};

// Loads the module at `path` and binds every reference it makes at once, so a module
// that does not fit this executable fails here and not halfway through a run. Loading
// the same path again gives the same module. Errors:
//   - "Das Modul {path} wurde nicht gefunden." when no file is there;
//   - "Das Modul {path} konnte nicht geladen werden: {reason}" (the loader's reason, e.g.
//     an undefined symbol or a file that is not a shared object).
Result<LoadedModule> load_module(const std::string& path);

// The path of a module named `file_name` in the folder of the running executable, where
// the build and the installation put modules; `file_name` itself when that folder cannot
// be found.
std::string module_path_beside_executable(const std::string& file_name);

}  // namespace tarvo::platform
