/*
 * Works on bytes without any locale; UTF-8 survives the lowering because every byte of a
 * multi-byte sequence is 0x80 or above.
 */
#include "platform/plain_text.h"

#include <cstdint>
#include <cstring>

namespace tarvo::platform {

std::string replace_all(std::string text, std::string_view search, std::string_view replacement) {
  // An empty search matches at every position, so the loop below would never end.
  if (search.empty()) return text;
  for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
  return text;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool is_ascii(std::string_view text) {
  // Eight bytes at a time: search judges every line of every file with it.
  const char* p = text.data();
  size_t n = text.size();
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // The mask picks the top bit of each of the eight bytes, so byte order does not matter.
    if ((word & 0x8080808080808080ULL) != 0) return false;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) {
    // Where char is signed, 0xC3 would compare as -61 and pass for ASCII without the cast.
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

}  // namespace tarvo::platform
