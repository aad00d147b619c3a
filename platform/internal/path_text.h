// The one test every path passes before it reaches a system call. The C interfaces end a
// path at its first NUL byte, so "id_rsa\0.txt" would open "id_rsa" while every check
// above (levels, protected names, file types) had judged the longer text. Such a path
// names no file: it is refused as a whole, with the text below.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::platform::internal {

inline constexpr std::string_view kNulInPath = "file name contained an unexpected NUL byte";

// True when the path holds a NUL byte anywhere.
inline bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The entry `name` below the absolute real path `folder` ("/" gets no second slash).
inline std::string real_below(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// True when `name` is one component: not empty, no "/", not "." or "..".
inline bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace tarvo::platform::internal
