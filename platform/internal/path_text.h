// The one test every path passes before it reaches a system call. The C interfaces end a
// path at its first NUL byte, so "id_rsa\0.txt" would open "id_rsa" while every check
// above (levels, protected names, file types) had judged the longer text. Such a path
// names no file: it is refused as a whole, with the text below.
#pragma once

#include <string_view>

namespace tarvo::platform::internal {

inline constexpr std::string_view kNulInPath = "file name contained an unexpected NUL byte";

// True when the path holds a NUL byte anywhere.
inline bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace tarvo::platform::internal
