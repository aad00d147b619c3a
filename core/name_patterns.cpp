// File-name wildcard matching and the skipped names of folder walks.
#include "core/name_patterns.h"

#include <array>
#include <string>

#include "core/unicode.h"
#include "platform/plain_text.h"

namespace tarvo::core {

namespace {

std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) out += next_code_point(text, pos);
  return out;
}

template <class Text>
bool match_sequences(const Text& pattern, const Text& text) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t p = 0;
  size_t t = 0;
  size_t star = kNone;  // pattern position of the remembered "*"
  size_t resume = 0;    // text position where that "*" absorbs from
  while (t < text.size()) {
    // A "*" in the pattern is always the wildcard, also against a "*" in the text.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != kNone) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text) {
  // Every name of a folder listing meets every protected pattern: plain ASCII, which is
  // the common case, is matched byte by byte without decoding.
  if (platform::is_ascii(pattern) && platform::is_ascii(text)) return match_sequences(pattern, text);
  return match_sequences(code_points(pattern), code_points(text));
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
