// Joining the lines of a tool's text answer.
#pragma once

#include <string>
#include <vector>

namespace tarvo::tools_read::internal {

// The lines joined with "\n", without one after the last.
inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace tarvo::tools_read::internal
