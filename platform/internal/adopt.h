// Turning an open descriptor into an OpenedFile (platform/safe_open.h): its kind, size and
// the real path the kernel names it by. Shared by the safe open and the writes below an
// opened folder (platform/safe_write.h).
#pragma once

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::platform::internal {

// Takes over `fd` (closed on every failure). Errors: the system's text; "No such file or
// directory" for a file whose last name went away; "the opened file has no place in the
// file system" when /proc cannot name it.
Result<OpenedFile> adopt_descriptor(int fd);

}  // namespace tarvo::platform::internal
