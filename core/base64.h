// Standard Base64 of RFC 4648 (A-Z a-z 0-9 + /) with "=" padding, used for sealed
// values, binary file content and image items.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::core {

std::string base64_encode(std::string_view bytes);

// The bytes, or nothing unless the text is canonical padded Base64: a length that is a
// multiple of four, only alphabet characters, and "=" only as the last one or two.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tarvo::core
