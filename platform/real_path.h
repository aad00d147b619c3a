// Where a path really leads, every link resolved, also for a path that does not exist
// yet (a file about to be written). The access checks compare this location with the
// shared folders, so that a link inside a shared folder cannot open a way to files
// outside it. No file is opened or changed.
#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

namespace tarvo::platform {

// The absolute path that `path` leads to (a relative path counts from the working
// folder). Walks the components from the root: "." is dropped, ".." goes back one
// component of what is resolved so far, and every component that is a link is replaced by
// its target (also a dangling link, whose target may lie elsewhere). From the first
// component that does not exist on, the rest is taken as text, ".." folded the same way.
// Errors: an empty path ("No such file or directory"); more than 40 links on the way
// ("Too many levels of symbolic links"); a path holding a NUL byte ("file name contained
// an unexpected NUL byte"); any other failure to inspect an existing
// component or read a link (the system's text, e.g. "Permission denied").
Result<std::string> real_location(const std::string& path);

// The longest path text the system opens, in bytes (PATH_MAX less its closing NUL). A
// longer one names no file that could be opened: opening it fails whatever it spells.
inline constexpr size_t kMaxOpenablePathBytes = 4095;

}  // namespace tarvo::platform
