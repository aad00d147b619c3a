// UTF-8 validity, needed wherever bytes from outside (environment, files, pipes) become
// text. Pure functions; no OS facility behind them.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal subpart).
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tarvo::platform
