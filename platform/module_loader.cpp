#include "platform/module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "platform/internal/path_text.h"

namespace tarvo::platform {

Result<LoadedModule> load_module(const std::string& path) {
  struct stat info {};
  if (internal::holds_nul(path) || ::stat(path.c_str(), &info) != 0) {
    return Error("Das Modul " + path + " wurde nicht gefunden.");
  }
  // dlopen searches the library path for a name without "/", so a bare name is made
  // relative to the working folder: the module is always the file that was named.
  std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  // dlerror is process-wide; the mutex keeps one loader's reason from being read by
  // another.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return Error("Das Modul " + path + " konnte nicht geladen werden: " + (reason ? reason : "unbekannter Fehler"));
  }
  return LoadedModule(handle, path);
}

Result<void*> LoadedModule::function(const std::string& name) const {
  void* address = ::dlsym(handle_, name.c_str());
  if (address == nullptr) return Error("Das Modul " + path_ + " enthaelt die Funktion " + name + " nicht.");
  return address;
}

std::string module_path_beside_executable(const std::string& file_name) {
  std::string exe(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return file_name;
  exe.resize(static_cast<size_t>(n));
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return file_name;
  return exe.substr(0, slash + 1) + file_name;
}

}  // namespace tarvo::platform
