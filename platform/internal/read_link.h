// The target text of a symbolic link (also of a /proc magic link), however long.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::platform::internal {

// The link's target exactly as stored. Error: the system's text.
Result<std::string> read_link(const std::string& path);

}  // namespace tarvo::platform::internal
