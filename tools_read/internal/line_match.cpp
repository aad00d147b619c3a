#include "tools_read/internal/line_match.h"

#include <string.h>

#include <algorithm>

#include "core/text_forms.h"
#include "core/unicode.h"

namespace tarvo::tools_read::internal {
namespace {

constexpr size_t kWholeSnippetBytes = 200;
constexpr size_t kWindowContext = 80;

bool is_ascii(std::string_view text) {
  // Eight bytes at a time; the compiler turns the tail loop into a few instructions.
  const char* p = text.data();
  size_t n = text.size();
  while (n >= 8) {
    uint64_t word;
    memcpy(&word, p, 8);
    if ((word & 0x8080808080808080ULL) != 0) return false;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

void lower_ascii_into(std::string_view text, std::string& out) {
  out.resize(text.size());
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
  unsigned char* to = reinterpret_cast<unsigned char*>(out.data());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = in[i];
    to[i] = static_cast<unsigned char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
  }
}

// The two characters whose lower case holds ASCII bytes (see the header).
bool holds_ascii_lowering_character(std::string_view text) {
  return memmem(text.data(), text.size(), "\xC4\xB0", 2) != nullptr ||
         memmem(text.data(), text.size(), "\xE2\x84\xAA", 3) != nullptr;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the line that starts at `start`: the position of its "\n" or the text's end,
// and the end of its content ("\r" before the "\n" left out).
struct LineEnd {
  size_t end;      // "\n" or text.size()
  size_t content;  // end of the line's text
};

LineEnd line_end(std::string_view text, size_t from) {
  const void* nl = memchr(text.data() + from, '\n', text.size() - from);
  LineEnd e;
  e.end = nl == nullptr ? text.size() : static_cast<size_t>(static_cast<const char*>(nl) - text.data());
  e.content = e.end;
  if (nl != nullptr && e.content > 0 && text[e.content - 1] == '\r') --e.content;
  return e;
}

}  // namespace

LineMatcher::LineMatcher(std::string needle) : needle_(std::move(needle)) {
  needle_ascii_ = is_ascii(needle_);
  needle_has_i_or_k_ = needle_.find_first_of("ik") != std::string::npos;
}

void LineMatcher::scan(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_hit) {
  if (needle_.find('\n') != std::string::npos) return;
  if (needle_.empty()) {
    uint64_t number = 1;
    for (size_t start = 0; start < text.size(); ++number) {
      const LineEnd e = line_end(text, start);
      if (!on_hit(number, text.substr(start, e.content - start))) return;
      start = e.end + 1;
    }
    return;
  }
  if (needle_ascii_ && !(needle_has_i_or_k_ && holds_ascii_lowering_character(text))) {
    scan_lowered(text, on_hit);
  } else {
    scan_by_line(text, on_hit);
  }
}

// Searches the whole text at once, with its ASCII letters lowered, and turns each
// occurrence into its line; the line count is brought up to date only at hits.
void LineMatcher::scan_lowered(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_hit) {
  lower_ascii_into(text, lowered_);
  const char* base = lowered_.data();
  uint64_t number = 1;
  size_t counted_to = 0;  // newlines before this position are in `number`
  size_t pos = 0;         // always the start of a line
  while (pos < text.size()) {
    const void* found = memmem(base + pos, text.size() - pos, needle_.data(), needle_.size());
    if (found == nullptr) return;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - base);
    const void* before = at > pos ? memrchr(base + pos, '\n', at - pos) : nullptr;
    const size_t start = before == nullptr ? pos : static_cast<size_t>(static_cast<const char*>(before) - base) + 1;
    number += static_cast<uint64_t>(std::count(base + counted_to, base + start, '\n'));
    counted_to = start;
    const LineEnd e = line_end(text, at);
    // An occurrence that takes in the "\r" of a line end is not in the line's text, and no
    // later one in the same line can end earlier.
    if (at + needle_.size() <= e.content && !on_hit(number, text.substr(start, e.content - start))) return;
    pos = e.end + 1;
  }
}

void LineMatcher::scan_by_line(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_hit) {
  if (needle_ascii_) lower_ascii_into(text, lowered_);
  uint64_t number = 1;
  for (size_t start = 0; start < text.size(); ++number) {
    const LineEnd e = line_end(text, start);
    const std::string_view line = text.substr(start, e.content - start);
    bool hit;
    if (is_ascii(line)) {
      // An ASCII line lower-cases to ASCII: a needle with other characters is never in it.
      hit = needle_ascii_ && memmem(lowered_.data() + start, line.size(), needle_.data(), needle_.size()) != nullptr;
    } else {
      hit = core::to_lower(line).find(needle_) != std::string::npos;
    }
    if (hit && !on_hit(number, line)) return;
    start = e.end + 1;
  }
}

std::string hit_snippet(std::string_view line, std::string_view needle) {
  const std::string_view trimmed = core::trim_white_space(line);
  if (trimmed.size() <= kWholeSnippetBytes) return std::string(trimmed);
  const std::string lower = core::to_lower(trimmed);
  const size_t at = lower.find(needle);
  if (at == std::string::npos || lower.size() != trimmed.size()) {
    return core::cut_at_char_boundary(trimmed, kWholeSnippetBytes) + "...";
  }
  const size_t occurrence_end = at + needle.size();
  size_t start = at >= kWindowContext ? at - kWindowContext : 0;
  size_t end = std::min(occurrence_end + kWindowContext, trimmed.size());
  while (start > 0 && is_continuation(trimmed[start])) --start;
  while (end < trimmed.size() && is_continuation(trimmed[end])) ++end;
  std::string snippet;
  if (at > kWindowContext) snippet += "...";
  snippet.append(trimmed.substr(start, end - start));
  if (occurrence_end + kWindowContext < trimmed.size()) snippet += "...";
  return snippet;
}

}  // namespace tarvo::tools_read::internal
