// Opening a web address, a file or a folder with the user's chosen program: xdg-open with
// the target as its one argument, never through a shell. The opener runs detached: the
// caller never leaves a zombie behind, and waits for it only when it asks how it ended.
#pragma once

#include <chrono>
#include <string>

#include "platform/result.h"

namespace tarvo::platform {

// Starts "xdg-open <target>". Errors: "Oeffnen fehlgeschlagen: <reason>" when the
// process cannot be started (xdg-open missing included). What xdg-open then does is not
// reported.
Result<void> open_with_system(const std::string& target);

// Starts "xdg-open <target>" as open_with_system does and waits at most `limit` for it to
// end. Errors: those of open_with_system; "Oeffnen fehlgeschlagen: xdg-open endete mit
// Code <n>" or "… durch Signal <n>" when it ended otherwise than with 0, which is how
// xdg-open says that no program took the target (3: none found, 4: it failed to start).
// An opener still running when the limit passes counts as having opened, as some run the
// program they start in their foreground until it ends; it is reaped whenever it ends.
// Blocks the calling thread for up to `limit`.
Result<void> open_with_system_answered(const std::string& target, std::chrono::milliseconds limit);

}  // namespace tarvo::platform
