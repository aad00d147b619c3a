// Opening a web address, a file or a folder with the user's chosen program: xdg-open with
// the target as its one argument, never through a shell. The opener runs detached: the
// caller neither waits for it nor leaves a zombie behind.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::platform {

// Starts "xdg-open <target>". Errors: "Oeffnen fehlgeschlagen: <reason>" when the
// process cannot be started (xdg-open missing included). What xdg-open then does is not
// reported.
Result<void> open_with_system(const std::string& target);

}  // namespace tarvo::platform
