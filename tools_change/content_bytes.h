// The bytes a changing tool writes: content that an AI sent as Base64, cleaned of what
// transports add to it, and the SHA-256 digest the saving tools compare with what the
// AI expected, and the formats never changed as text. Pure functions over memory; nothing
// here touches a file.
#pragma once

#include <string>
#include <string_view>

#include "core/sha256.h"
#include "platform/result.h"

namespace tarvo::tools_change {

// The bytes of Base64 content, read leniently:
//   1. a data URL prefix is dropped: everything up to and including the first ";base64,";
//   2. only "A"-"Z", "a"-"z", "0"-"9", "+" and "/" are kept; everything else (line
//      breaks, blanks, "=" padding, the URL-safe "-" and "_", non-ASCII) is dropped;
//   3. n kept characters: n % 4 == 2 gets "==", n % 4 == 3 gets "=", n % 4 == 1 fails with
//      "Base64-Laenge ungueltig: {n} Zeichen (Rest 1 mod 4) - es ging mindestens ein
//      Zeichen verloren, die Daten kamen beschaedigt an. Bitte erneut senden - fuer
//      Binaerdateien zuverlaessiger: save_file_chunked (mit expected_bytes/expected_sha256)
//      oder run_node_script.";
//   4. decoded with the standard alphabet; unused bits of the last character are ignored.
//      Should the decoder still refuse: "Base64-Dekodierung fehlgeschlagen: {reason}
//      (bereinigte Laenge: {n} Zeichen)."
// Empty content, or content of which nothing is kept, gives zero bytes.
Result<std::string> decode_base64_content(std::string_view content);

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
using core::sha256_hex;

// True when the digest an AI expected (white space around it and ASCII case ignored)
// equals `actual`, a sha256_hex result.
bool digest_matches(std::string_view expected, const std::string& actual);

// The formats that the text-changing tools never treat as text (by lower-case extension,
// without the dot): pictures, PDF, programs, archives, media, fonts, databases.
bool is_uneditable_binary_extension(std::string_view extension);

}  // namespace tarvo::tools_change
