// Byte-level text helpers that every library uses and none owns a meaning of: replacing
// a piece of text everywhere, lowering ASCII letters, telling plain ASCII. They know
// nothing of Unicode beyond "a byte of 0x80 or above is not ASCII"; case mapping and
// normal forms of other characters are core/unicode.h's.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::platform {

// `text` with every occurrence of `search` replaced by `replacement`, found left to right
// in the original text: a replacement is never searched again, so "a" → "aa" ends.
// An empty `search` returns `text` unchanged.
std::string replace_all(std::string text, std::string_view search, std::string_view replacement);

// `text` with the letters A–Z lowered; every other byte (UTF-8 sequences included) kept.
std::string ascii_lower(std::string text);

// True when every byte of `text` is below 0x80 (the empty text included).
bool is_ascii(std::string_view text);

}  // namespace tarvo::platform
