// Checks downloaded bytes against a minisign signature with Ed25519 from libsodium: the
// legacy form ("Ed": the signature is over the bytes) and the prehashed one ("ED": over
// their BLAKE2b-512 hash), and in both the global signature over the signature and its
// trusted comment. Nothing here is hand-written cryptography; this only takes the files
// apart.
#pragma once

#include <string_view>

#include "platform/result.h"

namespace tarvo::desktop {

// Whether `signature` signs `bytes` with the key of `public_key`. `public_key` is the
// Base64 of a minisign public-key file (a comment line and the key line); `signature`
// is a minisign signature file (four lines) or the Base64 of one. Errors:
// "Ungültiger öffentlicher Schlüssel für Updates", "Ungültige Signatur",
// "Signatur stammt von einem anderen Schlüssel", "Signatur stimmt nicht".
Result<void> verify_minisign(std::string_view bytes, std::string_view signature, std::string_view public_key);

}  // namespace tarvo::desktop
