#include "core/unicode.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/icu_library.h"
#include "platform/plain_text.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

// Runs an ICU function that writes into (dest, capacity) and returns the whole length
// twice: once for the length, once to write. Nothing when it fails.
template <typename Text, typename Write>
std::optional<Text> preflighted(Write write) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = write(nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  Text out(static_cast<size_t>(length), typename Text::value_type());
  status = U_ZERO_ERROR;
  write(out.data(), length, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  return out;
}

// UTF-8 to UTF-16 and back, an ill-formed sequence (or a lone surrogate) becoming
// U+FFFD; empty when ICU refuses.
std::u16string to_utf16(std::string_view text) {
  auto out = preflighted<std::u16string>([&](UChar* dest, int32_t capacity, UErrorCode* error) {
    int32_t length = 0;
    icu_library().u_strFromUTF8WithSub(dest, capacity, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                                       nullptr, error);
    return length;
  });
  return out ? std::move(*out) : std::u16string();
}

std::string to_utf8(std::u16string_view units) {
  auto out = preflighted<std::string>([&](char* dest, int32_t capacity, UErrorCode* error) {
    int32_t length = 0;
    icu_library().u_strToUTF8WithSub(dest, capacity, &length, units.data(), static_cast<int32_t>(units.size()), 0xFFFD,
                                     nullptr, error);
    return length;
  });
  return out ? std::move(*out) : std::string();
}

// `units` in the normalisation form of `form`; unchanged when ICU refuses.
std::u16string normalized(const UNormalizer2* form, std::u16string units) {
  const IcuLibrary& icu = icu_library();
  const int32_t size = static_cast<int32_t>(units.size());
  auto out = preflighted<std::u16string>([&](UChar* dest, int32_t capacity, UErrorCode* error) {
    return icu.unorm2_normalize(form, units.data(), size, dest, capacity, error);
  });
  return out ? std::move(*out) : units;
}

// Full default case folding (no Turkic rule); unchanged when ICU refuses.
std::u16string folded(std::u16string units) {
  const IcuLibrary& icu = icu_library();
  auto out = preflighted<std::u16string>([&](UChar* dest, int32_t capacity, UErrorCode* error) {
    return icu.u_strFoldCase(dest, capacity, units.data(), static_cast<int32_t>(units.size()), U_FOLD_CASE_DEFAULT,
                             error);
  });
  return out ? std::move(*out) : units;
}

}  // namespace

std::string to_nfc(std::string_view text) {
  // ASCII is already in NFC; paths mostly are ASCII and are normalised on every lookup.
  if (platform::is_ascii(text)) return std::string(text);
  // A name on disk need not be UTF-8: each well-formed run is brought to NFC and every
  // ill-formed byte kept, since a U+FFFD in its place would spell another name.
  if (platform::find_invalid_utf8(text) != std::string_view::npos) {
    std::string out;
    while (!text.empty()) {
      const size_t bad = std::min(platform::find_invalid_utf8(text), text.size());
      out += to_nfc(text.substr(0, bad));
      if (bad < text.size()) out += text[bad];
      text.remove_prefix(std::min(bad + 1, text.size()));
    }
    return out;
  }
  const IcuLibrary& icu = icu_library();
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = icu.unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::string(text);
  const std::u16string src = to_utf16(text);
  const int32_t size = static_cast<int32_t>(src.size());
  if (icu.unorm2_isNormalized(nfc, src.data(), size, &status) && U_SUCCESS(status)) return std::string(text);
  auto out = preflighted<std::u16string>([&](UChar* dest, int32_t capacity, UErrorCode* error) {
    return icu.unorm2_normalize(nfc, src.data(), size, dest, capacity, error);
  });
  if (!out) return std::string(text);
  return to_utf8(*out);
}

std::string to_lower(std::string_view text) {
  if (platform::is_ascii(text)) return platform::ascii_lower(std::string(text));
  const IcuLibrary& icu = icu_library();
  const std::u16string src = to_utf16(text);
  // The root locale (""): the default case mapping, no language-specific rules.
  auto out = preflighted<std::u16string>([&](UChar* dest, int32_t capacity, UErrorCode* error) {
    return icu.u_strToLower(dest, capacity, src.data(), static_cast<int32_t>(src.size()), "", error);
  });
  return out ? to_utf8(*out) : std::string(text);
}

std::string caseless_key(std::string_view text) {
  // Every rule below maps ASCII into ASCII lower case, and nothing else into it by way of
  // an ASCII input.
  if (platform::is_ascii(text)) return platform::ascii_lower(std::string(text));
  const IcuLibrary& icu = icu_library();
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = icu.unorm2_getNFDInstance(&status);
  const UNormalizer2* nfc = icu.unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return to_lower(text);
  // Decomposed first, so a folding that differs between a composed letter and its
  // pieces (U+0345 after an accent) meets both spellings; composed again at the end.
  const std::u16string once = folded(normalized(nfd, to_utf16(text)));
  // The simple upper case joins what folding keeps apart (ı stays ı, its upper case is
  // I); folded once more, every name of such a pair comes out alike.
  std::u16string upper;
  upper.reserve(once.size());
  const int32_t size = static_cast<int32_t>(once.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c;
    U16_NEXT(once.data(), i, size, c);
    c = icu.u_toupper(c);
    if (U_IS_BMP(c)) {
      upper += static_cast<char16_t>(c);
    } else {
      upper += static_cast<char16_t>(U16_LEAD(c));
      upper += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  return to_utf8(normalized(nfc, folded(std::move(upper))));
}

bool is_white_space(char32_t cp) {
  // ASCII's White_Space characters are TAB, LF, VT, FF, CR and SPACE.
  if (cp < 0x80) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  return icu_library().u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE);
}

bool is_invisible(char32_t cp) {
  // ASCII's are its controls and SPACE.
  if (cp < 0x80) return cp <= 0x20 || cp == 0x7F;
  const IcuLibrary& icu = icu_library();
  const UChar32 c = static_cast<UChar32>(cp);
  if (icu.u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || icu.u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
    return true;
  }
  const int8_t type = icu.u_charType(c);
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

char32_t next_code_point(std::string_view text, size_t& pos) {
  const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    pos += 1;
    return lead;
  }
  // The well-formed sequences of the Unicode standard (its table 3-7): no overlong forms,
  // no surrogates, nothing above U+10FFFF.
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || text.size() - pos < length) {
    pos += 1;
    return 0xFFFD;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
      pos += 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  pos += length;
  return cp;
}

std::string_view trim_white_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!is_white_space(next_code_point(text, next))) break;
    start = next;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last code point.
    size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    size_t probe = back;
    char32_t cp = next_code_point(text, probe);
    if (probe != end || !is_white_space(cp)) break;
    end = back;
  }
  return text.substr(start, end - start);
}

}  // namespace tarvo::core
