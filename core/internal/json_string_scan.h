// The byte scan the JSON reader and writer share: where the next byte stands that a JSON
// string cannot hold as it is ('"', '\' and controls below U+0020). Strings are most of
// the bytes of every request and state file, so on little-endian machines the scan tests
// eight bytes at a time; it is inline because both callers run it once per string piece.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarvo::core::internal {

// True for '"', '\' and bytes below 0x20.
inline bool is_json_string_special(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Offset of the first special byte of `text` at or after `from`, or text.size().
inline size_t next_json_string_special(std::string_view text, size_t from) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    while (i + 8 <= text.size()) {
      uint64_t chunk;
      std::memcpy(&chunk, s + i, 8);
      uint64_t control = (chunk - kOnes * 0x20) & ~chunk;
      uint64_t quote = chunk ^ (kOnes * '"');
      quote = (quote - kOnes) & ~quote;
      uint64_t backslash = chunk ^ (kOnes * '\\');
      backslash = (backslash - kOnes) & ~backslash;
      uint64_t found = (control | quote | backslash) & kHigh;
      if (found != 0) return i + static_cast<size_t>(std::countr_zero(found)) / 8;
      i += 8;
    }
  }
  while (i < text.size() && !is_json_string_special(s[i])) ++i;
  return i;
}

}  // namespace tarvo::core::internal
