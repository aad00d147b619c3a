// The Unicode operations against ICU itself, called directly here: the code point walk,
// White_Space and what shows as nothing, which settle ASCII without ICU, and NFC and
// lower-casing through the table of ICU's functions, each checked against ICU's own C++
// interface.
#include "core/unicode.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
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

// Its own answer for ASCII included, and so what the recogniser of masks takes for
// nothing beside them (the fillers and selectors that show as nothing among them).
TEST(Invisible, AgreesWithIcusPropertiesOnEveryCodePoint) {
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    const int8_t type = u_charType(cp);
    const bool expected = u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE) ||
                          u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || type == U_CONTROL_CHAR ||
                          type == U_FORMAT_CHAR;
    ASSERT_EQ(is_invisible(static_cast<char32_t>(cp)), expected) << std::hex << cp;
  }
  for (char32_t cp : {U'\u034F', U'\uFE0F', U'\U000E0020', U'\u3164', U'\u115F', U'\u200B', U'\u00AD', U'\u0000'}) {
    EXPECT_TRUE(is_invisible(cp)) << std::hex << static_cast<uint32_t>(cp);
  }
  for (char32_t cp : {U'*', U'a', U'\u00E9', U'\u0301', U'\uFFFD'}) {
    EXPECT_FALSE(is_invisible(cp)) << std::hex << static_cast<uint32_t>(cp);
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
      "A\xCC\x88 \xFF",
      "\xF0\x9F\x98\x80 \xE2\x80\x94",        // beyond the BMP, and an em dash
  };
  for (const std::string& text : texts) {
    // A name on disk that is no UTF-8 keeps its bytes in NFC (below).
    if (text.find('\xFF') == std::string::npos) EXPECT_EQ(to_nfc(text), icu_nfc(text)) << text;
    EXPECT_EQ(to_lower(text), icu_lower(text)) << text;
  }
}

// A U+FFFD in place of an ill-formed byte would spell another name on disk: NFC keeps each
// such byte and normalises the text around it.
TEST(Nfc, KeepsBytesThatAreNoUtf8) {
  const struct {
    const char* text;
    const char* nfc;
  } cases[] = {
      {"kaputt\xFF.txt", "kaputt\xFF.txt"},
      {"A\xCC\x88 \xFF", "\xC3\x84 \xFF"},
      {"\xFF" "A\xCC\x88", "\xFF\xC3\x84"},
      {"O\xCC\x88rdner/\xC3\x28/U\xCC\x88", "\xC3\x96rdner/\xC3\x28/\xC3\x9C"},  // a lead byte without its follower
      {"\xED\xA0\x80" "A\xCC\x88", "\xED\xA0\x80\xC3\x84"},                       // a surrogate's bytes
      {"\xEF\xBF\xBD" "A\xCC\x88", "\xEF\xBF\xBD\xC3\x84"},                       // a real U+FFFD stays one
  };
  for (const auto& c : cases) EXPECT_EQ(to_nfc(c.text), c.nfc) << c.text;
}

std::string utf8_of(UChar32 cp) {
  std::string utf8;
  return icu::UnicodeString(cp).toUTF8String(utf8);
}

// What each of the two rules makes of one code point, by ICU's C++ interface: the full
// case folding, and the upper case of the letter alone.
std::string icu_folded(UChar32 cp) {
  std::string utf8;
  return icu::UnicodeString(cp).foldCase().toUTF8String(utf8);
}

// Every two names that either rule takes for one meet in the key: each code point that
// either rule changes has its key shared with what the rule makes of it, and decomposed
// spellings meet their composed ones. A name is a string of code points and both rules
// work letter by letter, so this holds for every name made of them.
TEST(CaselessKey, JoinsWhatFullFoldingOrTheUpperCaseOfEachLetterJoins) {
  size_t changed = 0;
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    if (U_IS_SURROGATE(cp)) continue;
    const UChar32 upper = u_toupper(cp);
    const std::string folded = icu_folded(cp);
    const std::string text = utf8_of(cp);
    if (upper == cp && folded == text) continue;
    ++changed;
    const std::string key = caseless_key(text);
    ASSERT_EQ(key, caseless_key(utf8_of(upper))) << std::hex << "U+" << cp << " and its upper case";
    ASSERT_EQ(key, caseless_key(folded)) << std::hex << "U+" << cp << " and its folding";
    ASSERT_EQ(key, caseless_key(key)) << std::hex << "U+" << cp << ": the key is its own key";
  }
  EXPECT_GT(changed, 2000u);
}

TEST(CaselessKey, NamesACaseInsensitiveServiceTakesForOne) {
  const struct {
    const char* a;
    const char* b;
  } same[] = {
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\x94\xCE\x9F\xCF\x83"},  // ΟΔΟΣ, ΟΔΟσ (medial sigma)
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ, οδος (final sigma)
      {"Secret", "\xC5\xBF" "ecret"},                  // long s
      {"IRIS", "\xC4\xB1r\xC4\xB1s"},                  // dotless i: its upper case is I
      {"\xC2\xB5-Werte", "\xCE\xBC-Werte"},             // MICRO SIGN and the small mu
      {"\xC2\xB5-Werte", "\xCE\x9C-WERTE"},             // and the capital
      {"\xCF\x90-Test", "\xCE\xB2-Test"},               // BETA SYMBOL and beta
      {"\xCF\x90-Test", "\xCE\x92-TEST"},
      {"\xE2\x84\xAA" "elvin", "Kelvin"},              // KELVIN SIGN
      {"Stra\xC3\x9F" "e", "STRASSE"},                  // ß folds to ss
      {"STRA\xE1\xBA\x9E" "E", "strasse"},             // and so does the capital ẞ
      {"\xC3\x9C" "bersicht", "u\xCC\x88" "BERSICHT"},  // composed and decomposed, either case
      {"\xE1\xBE\xB4", "\xCE\xB1\xCC\x81\xCE\xB9"},      // ᾴ: its folding, taken apart
  };
  for (const auto& c : same) EXPECT_EQ(caseless_key(c.a), caseless_key(c.b)) << c.a << " " << c.b;
  // What neither rule joins stays apart: I WITH DOT ABOVE folds to i and a combining dot.
  EXPECT_NE(caseless_key("\xC4\xB0" "ris"), caseless_key("iris"));
  EXPECT_NE(caseless_key("Secret"), caseless_key("Secrets"));
  EXPECT_EQ(caseless_key("Docs/A.TXT"), "docs/a.txt");
  EXPECT_EQ(caseless_key("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83");  // οδοσ
}

}  // namespace
}  // namespace tarvo::core
