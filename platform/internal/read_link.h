// The target text of a symbolic link (also of a /proc magic link), however long.
#pragma once

#include <fcntl.h>

#include <string>

#include "platform/result.h"

namespace tarvo::platform::internal {

// The link's target exactly as stored; `path` relative to the open folder `folder` where
// one is given (readlinkat). Error: the system's text.
Result<std::string> read_link(const std::string& path, int folder = AT_FDCWD);

}  // namespace tarvo::platform::internal
