// Turning the body of an HTTP answer into text the way browsers do (the decode algorithm
// of the WHATWG Encoding Standard): a byte-order mark first, then the charset named in
// Content-Type, UTF-8 otherwise. The labels and encodings are the standard's; the
// legacy encodings are decoded by ICU's converters. Decoding never fails: malformed
// input becomes U+FFFD.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::core::internal {

// The standard's name of the encoding a label stands for ("latin1" → "windows-1252",
// " UTF8 " → "UTF-8"); ASCII white space around the label and ASCII case are ignored.
// Nothing for a label the standard does not know.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// The value of the "charset" parameter of a Content-Type value (quotes and their escapes
// resolved), or nothing when the value is no MIME type or has no such parameter. The
// first charset parameter counts.
std::optional<std::string> charset_parameter(std::string_view content_type);

// The body as UTF-8 text: a leading EF BB BF, FF FE or FE FF picks UTF-8, UTF-16LE or
// UTF-16BE and is removed; otherwise the encoding of the Content-Type's charset, or UTF-8
// when there is none or the label is unknown. Ill-formed input gives U+FFFD, the
// "replacement" encoding one U+FFFD for a non-empty body. When ICU cannot open the
// converter for an encoding, the body is read as UTF-8.
std::string decode_http_body(std::string_view body, std::string_view content_type);

}  // namespace tarvo::core::internal
