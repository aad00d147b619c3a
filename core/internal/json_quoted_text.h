// The quoted form of a text inside reader error messages ("invalid type: string \"a\tb\",
// expected ..."): the text in double quotes with '"' and '\' escaped, tab, CR, LF and NUL
// by name, and every other control, format, separator (but the space), private-use,
// unassigned or combining character as \u{hex}. This is how serde_json's messages
// quote a string, so reader errors keep reading as they always did.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core::internal {

// Appends `text` (UTF-8) in quoted form.
void append_quoted_text(std::string& out, std::string_view text);

}  // namespace tarvo::core::internal
