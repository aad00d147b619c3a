#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tarvo::platform {

Result<std::string> executable_dir() {
  std::vector<char> buffer(4096);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0 || static_cast<size_t>(length) >= buffer.size()) {
    return Error(std::string("Programmpfad nicht gefunden: ") + (length < 0 ? std::strerror(errno) : "zu lang"));
  }
  std::string path(buffer.data(), static_cast<size_t>(length));
  return path.substr(0, path.rfind('/'));
}

Result<void*> load_module_entry(const std::string& path, const std::string& entry) {
  // RTLD_NOW: a missing symbol shows here, with a clear text, not as a crash later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return Error("Modul " + path + " konnte nicht geladen werden: " + (reason ? reason : "unbekannt"));
  }
  void* symbol = dlsym(handle, entry.c_str());
  if (symbol == nullptr) return Error("Modul " + path + " hat keinen Einstieg " + entry);
  return symbol;
}

}  // namespace tarvo::platform
