// The Unicode operations against ICU itself, called directly here: the code point walk
// and White_Space, which settle ASCII without ICU, and NFC and lower-casing through the
// table of ICU's functions, each checked against ICU's own C++ interface.
#include "core/unicode.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

namespace tarvo::core {
namespace {

// What ICU's macro makes of the sequence at `pos`: the code point and the next position,
// an ill-formed sequence giving U+FFFD and one byte.
std::pair<uint32_t, size_t> icu_next(std::string_view text, size_t pos) {
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  if (c < 0) return {0xFFFD, pos + 1};
  return {static_cast<uint32_t>(c), static_cast<size_t>(i)};
}

TEST(NextCodePoint, AgreesWithIcuOnEveryShapeOfSequence) {
  // Every lead byte with every second byte, and the boundary values for the bytes after:
  // overlong forms, surrogates, beyond U+10FFFF, truncated and interrupted sequences.
  const std::vector<unsigned char> tails = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  size_t checked = 0;
  for (int lead = 0; lead < 0x100; ++lead) {
    for (int second = 0; second < 0x100; ++second) {
      std::vector<std::string> texts = {std::string{char(lead)}, std::string{char(lead), char(second)}};
      for (unsigned char third : tails) {
        if (lead < 0xE0) break;  // two-byte leads never read a third byte
        texts.push_back(std::string{char(lead), char(second), char(third)});
        for (unsigned char fourth : tails) texts.push_back(std::string{char(lead), char(second), char(third), char(fourth)});
      }
      for (const std::string& text : texts) {
        for (size_t start = 0; start < text.size(); ++start) {
          size_t pos = start;
          const uint32_t cp = next_code_point(text, pos);
          ASSERT_EQ(std::make_pair(cp, pos), icu_next(text, start))
              << std::hex << lead << " " << second << " length " << text.size() << " from " << start;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 500000u);
}

TEST(WhiteSpace, AgreesWithIcuOnEveryCodePoint) {
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    ASSERT_EQ(is_white_space(static_cast<char32_t>(cp)), static_cast<bool>(u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE)))
        << std::hex << cp;
  }
}

TEST(TrimWhiteSpace, BothEndsOnly) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {" \t{\"a\": 1}\r\n", "{\"a\": 1}"},
      {"\xC2\xA0x y\xE2\x80\x83", "x y"},  // NO-BREAK SPACE and EM SPACE
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // a byte-order mark is not white space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // nor is ZERO WIDTH SPACE
      {" \xFF ", "\xFF"},                  // an ill-formed byte stays
      {" \n ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.text;
}

// Text already in NFC comes back as it was, ill-formed bytes and all.
std::string icu_nfc(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString src = icu::UnicodeString::fromUTF8(text);
  if (nfc->isNormalized(src, status)) return text;
  std::string utf8;
  return nfc->normalize(src, status).toUTF8String(utf8);
}

std::string icu_lower(const std::string& text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  s.toLower(icu::Locale::getRoot());
  std::string utf8;
  return s.toUTF8String(utf8);
}

TEST(NfcAndLowerCase, AgreeWithIcusOwnInterface) {
  const std::string texts[] = {
      "Plain ASCII/Path.TXT",
      "\xC3\x84pfel/\xC3\x9C" "bersicht.docx",  // precomposed: NFC as it is
      "A\xCC\x88pfel",                        // A + COMBINING DIAERESIS composes
      "\xE1\xBA\x9E" "STRASSE",               // CAPITAL SHARP S
      "\xC4\xB0stanbul",                       // I WITH DOT ABOVE lowers to two code points
      "\xCE\xA3\xCE\x91\xCE\xA3 \xCE\xA3",    // final sigma depends on its context
      "\xEF\xAC\x81le",                        // the ligature fi is compatibility, not canonical
      "bad \xFF\xC3 bytes",                    // ill-formed input becomes U+FFFD when lowered
      "A\xCC\x88 \xFF",                        // and when normalised
      "\xF0\x9F\x98\x80 \xE2\x80\x94",        // beyond the BMP, and an em dash
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(to_nfc(text), icu_nfc(text)) << text;
    EXPECT_EQ(to_lower(text), icu_lower(text)) << text;
  }
}

}  // namespace
}  // namespace tarvo::core
