// Loading a shared library of the system (by its file name, such as "libcurl.so.4") the
// first time a run needs it, instead of at every start. The server modes start once per
// AI connection, and a library with many dependents (libcurl brings TLS, Kerberos, LDAP,
// …) costs every start its loading time although only a few runs use it. A library stays
// loaded until the process ends.
//
// A library the program always had linked (libcrypto, the picture codecs, zlib, …) is
// taken as a table of its functions: a list macro names them (X(png_read_info) …),
// TARVO_LIBRARY_MEMBER declares one member per function, named and typed as the
// library's header declares it, and TARVO_LIBRARY_TABLE defines the accessor that loads
// the library and fills the table on its first call (safe from any thread; a missing
// library or function ends the process, see required_system_library). The library's own
// headers give the types and constants; the executable never names it at link time.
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

// The library `file_name`, which every installation has (the program linked it at start
// before it was loaded on demand): when it cannot be loaded the process ends (abort)
// after the stderr line "[TARVO] {error of load_system_library}", as a missing library
// ended it at start before.
SystemLibrary required_system_library(const std::string& file_name);

// The address of `name` in `library`; the process ends after "[TARVO] Systembibliothek
// {file_name} enthaelt die Funktion {name} nicht." when there is none.
void* required_symbol(const SystemLibrary& library, const char* file_name, const char* name);

#define TARVO_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
// The symbol's name is taken after macro expansion: a library whose header renames its
// functions by version (ICU's u_charType is u_charType_72) is bound by the real name.
#define TARVO_LIBRARY_SYMBOL_NAME(name) #name
#define TARVO_LIBRARY_BIND(name)                                                                 \
  table.name = reinterpret_cast<decltype(table.name)>(                                          \
      ::tarvo::platform::required_symbol(library, file_name, TARVO_LIBRARY_SYMBOL_NAME(name)));
// Defines `const Type& accessor()` for the table Type of the library `file` whose
// functions the list macro FUNCTIONS names.
#define TARVO_LIBRARY_TABLE(Type, accessor, file, FUNCTIONS)                                           \
  const Type& accessor() {                                                                             \
    static const Type loaded = [] {                                                                    \
      const char* file_name = file;                                                                    \
      const ::tarvo::platform::SystemLibrary library = ::tarvo::platform::required_system_library(file_name); \
      Type table;                                                                                      \
      FUNCTIONS(TARVO_LIBRARY_BIND)                                                                    \
      return table;                                                                                    \
    }();                                                                                               \
    return loaded;                                                                                     \
  }

}  // namespace tarvo::platform
