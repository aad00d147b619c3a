// UTF-8 checking for the JSON layer: the reader accepts only well-formed UTF-8 and the
// writer repairs ill-formed strings, and both run over multi-megabyte texts, so the
// check skips runs of ASCII eight bytes at a time. Same rules as platform/utf8.h (no
// overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvo::core::internal {

// Offset of the first byte that does not start a well-formed sequence, or npos when
// the whole text is well-formed.
size_t find_invalid_utf8(std::string_view bytes);

}  // namespace tarvo::core::internal
