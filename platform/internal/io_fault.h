// The fault seam of platform/files.h (set_io_fault_for_testing), shared with the other
// file tasks of this library so that one hook reaches them all.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::platform::internal {

// True when the test hook asks this operation on this path to fail.
bool io_fault(std::string_view op, const std::string& path);

}  // namespace tarvo::platform::internal
