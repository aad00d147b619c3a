// UTF-8 validity, needed wherever bytes from outside (environment, files, pipes) become
// text. Pure functions; no OS facility behind them.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Offset of the first byte that does not start a well-formed sequence, or npos when the
// whole text is well-formed. Runs of ASCII are skipped eight bytes at a time, since the
// JSON layer checks multi-megabyte texts with it.
size_t find_invalid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal subpart).
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tarvo::platform
