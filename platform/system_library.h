// Loading a shared library of the system (by its file name, such as "libcurl.so.4") the
// first time a run needs it, instead of at every start. The server modes start once per
// AI connection, and a library with many dependents (libcurl brings TLS, Kerberos, LDAP,
// …) costs every start its loading time although only a few runs use it. A library stays
// loaded until the process ends.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::platform {

class SystemLibrary {
 public:
  // The address of the exported function `name`, or nullptr.
  void* symbol(const char* name) const;

 private:
  friend Result<SystemLibrary> load_system_library(const std::string& file_name);
  explicit SystemLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// Loads the library `file_name` from the system's library path, binding every reference
// at once. Loading it again gives the same library. Error: "Systembibliothek {name}
// konnte nicht geladen werden: {reason}".
Result<SystemLibrary> load_system_library(const std::string& file_name);

}  // namespace tarvo::platform
