// Writing all of a byte run at an offset through a descriptor, for the safe open and the
// writers that change what it opened. Short writes are continued, interrupted ones retried.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "platform/result.h"

namespace tarvo::platform::internal {

// Error: the system's text.
Result<void> write_all_at(int fd, std::string_view bytes, off_t offset);

}  // namespace tarvo::platform::internal
