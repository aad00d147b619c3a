/*
 * Walks the text one code point at a time and appends it between double quotes: the switch settles
 * the named escapes, and shown_as_is decides between the original bytes and a hex escape, asking
 * ICU for the character's properties.
 */
#include "core/internal/json_quoted_text.h"

#include <fmt/format.h>
#include "core/icu_library.h"
#include "core/unicode.h"

namespace tarvo::core::internal {
namespace {

bool shown_as_is(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return true;
  const IcuLibrary& icu = icu_library();
  // Combining marks are escaped so that they cannot attach to the quotation mark.
  if (icu.u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND)) return false;
  switch (icu.u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

void append_quoted_text(std::string& out, std::string_view text) {
  out += '"';
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t cp = next_code_point(text, pos);
    // Each `continue` goes on with the for loop, past the general handling below.
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (shown_as_is(cp)) {
      out.append(text.substr(start, pos - start));
    } else {
      out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
    }
  }
  out += '"';
}

}  // namespace tarvo::core::internal
