// The test seam of files.h, shared by every platform file that does I/O: a call asks
// io_fault(op, path) first and fails with "simulated I/O failure" when it answers true.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::platform::internal {

bool io_fault(std::string_view op, const std::string& path);

inline constexpr std::string_view kSimulatedFailure = "simulated I/O failure";

}  // namespace tarvo::platform::internal
