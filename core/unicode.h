// Unicode text operations on UTF-8, backed by ICU: NFC, the default full lower-casing
// (no other case folding is used anywhere in the program), White_Space, and the code
// point walk. Invalid UTF-8 input is treated as U+FFFD where a function must read it.
// ICU is loaded on first use (core/icu_library.h); ASCII text and the code point walk
// never need it, so a server whose requests and state are ASCII does not load it.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// Normalization Form C (canonical decomposition, then canonical composition).
std::string to_nfc(std::string_view text);

// Full Unicode lower-casing of the whole text (may change the byte length).
std::string to_lower(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// The text without White_Space characters at both ends (a byte-order mark is not white space).
std::string_view trim_white_space(std::string_view text);

// Decodes the code point at `pos` and advances `pos` past it; an ill-formed sequence
// gives U+FFFD and advances by one byte.
char32_t next_code_point(std::string_view text, size_t& pos);

}  // namespace tarvo::core
