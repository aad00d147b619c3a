// The bytes a changing tool writes: content that an AI sent as Base64, cleaned of what
// transports add to it, and the SHA-256 digest the saving tools compare with what the
// AI expected, and the formats never changed as text. Pure functions over memory; nothing
// here touches a file.
#pragma once

#include <string>
#include <string_view>

#include "core/base64.h"
#include "core/sha256.h"
#include "platform/result.h"

namespace tarvo::tools_change {

// The bytes of Base64 content an AI sent, read leniently (core/base64.h): the same
// reading as a write into a cloud account gets.
using core::decode_base64_content;

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
using core::sha256_hex;

// True when the digest an AI expected (white space around it and ASCII case ignored)
// equals `actual`, a sha256_hex result.
bool digest_matches(std::string_view expected, const std::string& actual);

// The formats that the text-changing tools never treat as text (by lower-case extension,
// without the dot): pictures, PDF, programs, archives, media, fonts, databases.
bool is_uneditable_binary_extension(std::string_view extension);

}  // namespace tarvo::tools_change
