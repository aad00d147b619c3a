// Writing all of a byte run at an offset through a descriptor, and reading one back, for
// the safe open, the writers that change what it opened and the readers of what it
// opened. Short writes and reads are continued, interrupted ones retried.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "platform/result.h"

namespace tarvo::platform::internal {

// Error: the system's text.
Result<void> write_all_at(int fd, std::string_view bytes, off_t offset);

// Reads `length` bytes at `offset` into `into` and answers how many were read: fewer only
// where the file ends. Error: the system's text (what was read before is left in `into`).
Result<size_t> read_all_at(int fd, char* into, size_t length, off_t offset);

}  // namespace tarvo::platform::internal
