#include "platform/system_library.h"

#include <dlfcn.h>

#include <mutex>

namespace tarvo::platform {

void* SystemLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

Result<SystemLibrary> load_system_library(const std::string& file_name) {
  // dlerror is process-wide; the mutex keeps one loader's reason from another.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  void* handle = file_name.find('\0') == std::string::npos ? ::dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return Error("Systembibliothek " + file_name + " konnte nicht geladen werden: " + (reason ? reason : "ungueltiger Name"));
  }
  return SystemLibrary(handle);
}

}  // namespace tarvo::platform
