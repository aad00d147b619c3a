#include "platform/system_library.h"

#include "platform/log_line.h"

#include <dlfcn.h>

#include <cstdlib>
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

namespace {

[[noreturn]] void end_process(const std::string& reason) {
  write_log_line("[TARVO] " + reason + "\n");
  std::abort();
}

}  // namespace

SystemLibrary required_system_library(const std::string& file_name) {
  auto library = load_system_library(file_name);
  if (!library) end_process(library.error());
  return *library;
}

void* required_symbol(const SystemLibrary& library, const char* file_name, const char* name) {
  void* address = library.symbol(name);
  if (address == nullptr)
    end_process(std::string("Systembibliothek ") + file_name + " enthaelt die Funktion " + name + " nicht.");
  return address;
}

}  // namespace tarvo::platform
