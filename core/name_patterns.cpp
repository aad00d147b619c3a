// File-name wildcard matching and the skipped names of folder walks.
#include "core/name_patterns.h"

#include <array>
#include <string>

#include "core/unicode.h"

namespace tarvo::core {

namespace {

std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) out += next_code_point(text, pos);
  return out;
}

}  // namespace

bool wildcard_match(std::string_view pattern_text, std::string_view text_text) {
  const std::u32string pattern = code_points(pattern_text);
  const std::u32string text = code_points(text_text);
  size_t p = 0;
  size_t t = 0;
  size_t star = std::u32string::npos;  // pattern position of the remembered "*"
  size_t resume = 0;                   // text position where that "*" absorbs from
  while (t < text.size()) {
    // A "*" in the pattern is always the wildcard, also against a "*" in the text.
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

bool is_ignored_name(std::string_view name) {
  static constexpr std::array<std::string_view, 13> kSkipped = {
      "node_modules", "target", "dist",   "build",   "out",  "__pycache__", ".venv",
      "venv",         ".next",  ".cache", ".gradle", ".idea", ".vscode"};
  if (name.starts_with(".") || name.starts_with("~$") || name.ends_with(".log")) return true;
  for (std::string_view skipped : kSkipped) {
    if (name == skipped) return true;
  }
  return false;
}

}  // namespace tarvo::core
