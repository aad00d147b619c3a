/*
 * Finds the first ill-formed byte by skipping ASCII in blocks and giving each other byte to
 * sequence_length, which also refuses a stray continuation byte. The index moves only over checked
 * bytes, so it stands at the start of a sequence each time round.
 */
#include "core/internal/json_utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvo::core::internal {
namespace {

// Length of the well-formed sequence at `i`, or 0.
size_t sequence_length(const unsigned char* s, size_t size, size_t i) {
  unsigned char b0 = s[i];
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // Only the second byte's range is narrowed: E0 80 80 would be overlong, ED A0 80 the surrogate
    // U+D800.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // i + need is the last byte's index, so a sequence cut off by the end is refused before it is
  // read.
  if (i + need >= size) return 0;
  for (size_t k = 1; k <= need; ++k) {
    unsigned char b = s[i + k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
  }
  return need + 1;
}

}  // namespace

size_t find_invalid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      uint64_t chunk;
      std::memcpy(&chunk, s + i, 8);
      uint64_t high = chunk & 0x8080808080808080ULL;
      if (high == 0) {
        i += 8;
        continue;
      }
      // For 41 42 C3 the lowest set bit is 23, and 23 / 8 = 2 skips both letters.
      if constexpr (std::endian::native == std::endian::little) {
        // Straight to the first byte above ASCII.
        i += static_cast<size_t>(std::countr_zero(high)) / 8;
      }
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    size_t n = sequence_length(s, size, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

}  // namespace tarvo::core::internal
