// Loading a module of our own (a shared object built with the program) at run time. The
// desktop shell is such a module, so the server modes never map GTK or WebKit. Symbols a
// module leaves open resolve against the executable, which exports its own.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::platform {

// The folder of the running executable (from /proc/self/exe), without a final "/".
// Error "Programmpfad nicht gefunden: <reason>".
Result<std::string> executable_dir();

// Loads the module at `path` and returns the address of its symbol `entry`. The module
// stays loaded for the life of the process. Errors: "Modul <path> konnte nicht geladen
// werden: <loader's reason>" (missing file, missing libraries such as GTK, unresolved
// symbols); "Modul <path> hat keinen Einstieg <entry>".
Result<void*> load_module_entry(const std::string& path, const std::string& entry);

}  // namespace tarvo::platform
