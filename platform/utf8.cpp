#include "platform/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvo::platform {
namespace {

// Length of the well-formed sequence starting at i, or 0 when it is ill-formed; sets
// `consumed` to the length of the maximal ill-formed subpart in that case.
size_t sequence_length(std::string_view s, size_t i, size_t& consumed) {
  auto byte = [&](size_t k) -> uint8_t { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i);
  consumed = 1;
  if (b0 < 0x80) return 1;
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    uint8_t b = byte(i + k);
    uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    consumed = k + 1;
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
      if constexpr (std::endian::native == std::endian::little) {
        // Straight to the first byte above ASCII.
        i += static_cast<size_t>(std::countr_zero(high)) / 8;
      }
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    size_t consumed;
    size_t n = sequence_length(bytes, i, consumed);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

bool is_valid_utf8(std::string_view bytes) { return find_invalid_utf8(bytes) == std::string_view::npos; }

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t consumed;
    size_t n = sequence_length(bytes, i, consumed);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += consumed;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace tarvo::platform
