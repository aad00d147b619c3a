// Standard Base64 of RFC 4648 (A-Z a-z 0-9 + /) with "=" padding, used for sealed
// values, binary file content and image items; and the one lenient reading of Base64
// content an AI sends, which every tool that writes such content uses, whether the file
// lies on the disk or in a cloud account.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::core {

std::string base64_encode(std::string_view bytes);

// The bytes, or nothing unless the text is canonical padded Base64: a length that is a
// multiple of four, only alphabet characters, and "=" only as the last one or two.
std::optional<std::string> base64_decode(std::string_view text);

// The bytes of Base64 content an AI sent, read leniently, since transports break its
// lines and clients wrap it in data URLs:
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

}  // namespace tarvo::core
