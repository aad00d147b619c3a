// The SHA-256 digest of bytes as text, for the places that compare a file's content with a
// digest given elsewhere (an AI's expected digest, a backup's mark, a pinned download).
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace tarvo::core
