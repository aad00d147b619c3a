// Unicode text operations on UTF-8, backed by ICU: NFC, the default full lower-casing
// (local paths and texts are compared in it), the caseless form that cloud paths are
// judged in, White_Space and what shows as nothing, and the code point walk. Invalid
// UTF-8 input is treated as U+FFFD where a function must read it. ICU is loaded on first
// use (core/icu_library.h); ASCII text and the code point walk never need it, so a server
// whose requests and state are ASCII does not load it.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// Normalization Form C (canonical decomposition, then canonical composition). Bytes that
// are not well-formed UTF-8 (a name on disk) are kept as they are, the text around them
// normalised.
std::string to_nfc(std::string_view text);

// Full Unicode lower-casing of the whole text (may change the byte length).
std::string to_lower(std::string_view text);

// A form in which two names meet whenever a case-insensitive service could take them for
// one: full Unicode case folding (ß and "ss", final and medial sigma, ſ and s, µ and μ)
// or the upper case of each letter alone, the rule Windows compares names by (ı and I).
// Built as NFD, full folding, the simple upper case of each code point, full folding
// again, NFC; ASCII text is lower-cased. Idempotent; it joins more names than either
// rule alone, which is safe where it only decides whether two names may be one item.
std::string caseless_key(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// What shows as nothing: White_Space, Default_Ignorable_Code_Point (joiners, variation
// selectors, fillers, tags) and the general categories Cc and Cf (controls, formats).
bool is_invisible(char32_t cp);

// The text without White_Space characters at both ends (a byte-order mark is not white space).
std::string_view trim_white_space(std::string_view text);

// Decodes the code point at `pos` and advances `pos` past it; an ill-formed sequence
// gives U+FFFD and advances by one byte.
char32_t next_code_point(std::string_view text, size_t& pos);

}  // namespace tarvo::core
