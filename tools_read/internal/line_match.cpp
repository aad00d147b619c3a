#include "tools_read/internal/line_match.h"

#include <string.h>

#include <algorithm>

#include "core/text_forms.h"
#include "core/unicode.h"
#include "platform/plain_text.h"

namespace tarvo::tools_read::internal {
namespace {

constexpr size_t kWholeSnippetBytes = 200;
constexpr size_t kWindowContext = 80;


// Whether one of the two characters whose lower case holds ASCII bytes (see the header)
// starts in text[from, to).
bool ascii_lowering_character_in(std::string_view text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\xC4\xB0") || rest.starts_with("\xE2\x84\xAA")) return true;
  }
  return false;
}

// Eight bytes at a time: a byte gets 0x20 added when it is an ASCII capital; other bytes,
// those of multi-byte characters included, stay as they are. With `look`, also whether
// the text holds one of the two characters whose lower case holds ASCII bytes: in the
// same pass, so each file is read once, and only a word holding one of their lead bytes
// (0xC4, 0xE2) is looked at byte by byte.
bool lower_ascii_into(std::string_view text, std::string& out, bool look) {
  out.resize(text.size());
  const char* in = text.data();
  char* to = out.data();
  size_t i = 0;
  bool found = false;
  constexpr uint64_t kHigh = 0x8080808080808080ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL, kOnes = 0x0101010101010101ULL;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    memcpy(&word, in + i, 8);
    if (look && !found) {
      // Non-zero when some byte equals the lead byte (borrows may mark more, never fewer).
      const uint64_t c4 = word ^ (kOnes * 0xC4), e2 = word ^ (kOnes * 0xE2);
      if ((((c4 - kOnes) & ~c4) | ((e2 - kOnes) & ~e2)) & kHigh) found = ascii_lowering_character_in(text, i, i + 8);
    }
    const uint64_t low7 = word & kLow7;
    const uint64_t at_least_a = low7 + kOnes * (0x80 - 'A');  // high bit: byte >= 'A'
    const uint64_t above_z = low7 + kOnes * (0x7F - 'Z');     // high bit: byte > 'Z'
    const uint64_t capital = (at_least_a ^ above_z) & ~word & kHigh;
    word |= capital >> 2;
    memcpy(to + i, &word, 8);
  }
  if (look && !found) found = ascii_lowering_character_in(text, i, text.size());
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    to[i] = static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
  }
  return found;
}

// How common a byte is in text, higher for more common (letters as lowered); the search
// waits on the needle's rarest byte, so that it seldom stops to compare.
int byte_commonness(char c) {
  constexpr std::string_view kCommonFirst = " enisratdhulcgmobwfkzpvjyxq0123456789.,-\n";
  const size_t at = kCommonFirst.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(kCommonFirst.size() - at);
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
  needle_ascii_ = platform::is_ascii(needle_);
  needle_has_i_or_k_ = needle_.find_first_of("ik") != std::string::npos;
  for (size_t i = 1; i < needle_.size(); ++i) {
    if (byte_commonness(needle_[i]) < byte_commonness(needle_[rare_])) rare_ = i;
  }
}

size_t LineMatcher::find_lowered(size_t from, size_t end) const {
  const char* base = lowered_.data();
  const char rare = needle_[rare_];
  for (size_t p = from + rare_; p < end;) {
    const void* hit = memchr(base + p, rare, end - p);
    if (hit == nullptr) return std::string::npos;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - base) - rare_;
    if (at + needle_.size() <= end && memcmp(base + at, needle_.data(), needle_.size()) == 0) return at;
    p = at + rare_ + 1;
  }
  return std::string::npos;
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
  // An ASCII needle is looked for in the text with its ASCII letters lowered, line by line
  // only where the text holds a character that lowers to the needle's "i" or "k".
  if (needle_ascii_ && !lower_ascii_into(text, lowered_, needle_has_i_or_k_)) {
    scan_lowered(text, on_hit);
  } else {
    scan_by_line(text, on_hit);
  }
}

// Searches the whole text at once, with its ASCII letters lowered (already in lowered_),
// and turns each occurrence into its line; the line count is brought up to date only at hits.
void LineMatcher::scan_lowered(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_hit) {
  const char* base = lowered_.data();
  uint64_t number = 1;
  size_t counted_to = 0;  // newlines before this position are in `number`
  size_t pos = 0;         // always the start of a line
  while (pos < text.size()) {
    const size_t at = find_lowered(pos, text.size());
    if (at == std::string::npos) return;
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

// For an ASCII needle, lowered_ already holds the text with its ASCII letters lowered.
void LineMatcher::scan_by_line(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_hit) {
  uint64_t number = 1;
  for (size_t start = 0; start < text.size(); ++number) {
    const LineEnd e = line_end(text, start);
    const std::string_view line = text.substr(start, e.content - start);
    bool hit;
    if (platform::is_ascii(line)) {
      // An ASCII line lower-cases to ASCII: a needle with other characters is never in it.
      hit = needle_ascii_ && find_lowered(start, start + line.size()) != std::string::npos;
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
