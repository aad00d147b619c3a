// The byte-level text helpers: replacing everywhere (overlaps, a replacement holding the
// search text, the empty search text), lowering ASCII only, and telling ASCII at every
// position of the eight-byte pass.
#include "platform/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::platform {
namespace {

TEST(PlainText, ReplaceAll) {
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"{{A}} und {{A}}", "{{A}}", "x", "x und x"},
      {"kein Treffer", "{{A}}", "x", "kein Treffer"},
      {"", "a", "b", ""},
      // The replacement holds the search text: it is not searched again, so this ends.
      {"aXa", "a", "aa", "aaXaa"},
      // Overlapping occurrences: found left to right, each byte used once.
      {"aaa", "aa", "b", "ba"},
      {"abc", "abc", "", ""},
      // An empty search text finds nothing (every earlier copy looped for ever).
      {"abc", "", "x", "abc"},
      {"Grüße", "ü", "ue", "Grueße"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_all(c.text, c.search, c.replacement), c.expected) << c.text << " / " << c.search;
  }
}

TEST(PlainText, AsciiLowerLowersOnlyAToZ) {
  EXPECT_EQ(ascii_lower("HTTPS://Example.COM/Pfad"), "https://example.com/pfad");
  // "@" and "[" stand right before "A" and after "Z"; non-ASCII letters stay as written.
  EXPECT_EQ(ascii_lower("@AZ[`az{"), "@az[`az{");
  // The Kelvin sign (U+212A) lowers to "k" in Unicode, not here.
  EXPECT_EQ(ascii_lower("ÄÖÜ İ \xE2\x84\xAA"), "ÄÖÜ İ \xE2\x84\xAA");
  EXPECT_EQ(ascii_lower(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(ascii_lower(""), "");
}

TEST(PlainText, IsAsciiAtEveryPositionOfTheEightBytePass) {
  EXPECT_TRUE(is_ascii(""));
  EXPECT_TRUE(is_ascii(std::string("\0\x7f", 2)));
  for (size_t length = 1; length <= 20; ++length) {
    const std::string plain(length, 'a');
    EXPECT_TRUE(is_ascii(plain)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string text = plain;
      text[at] = '\x80';
      EXPECT_FALSE(is_ascii(text)) << length << " at " << at;
      text[at] = '\xff';
      EXPECT_FALSE(is_ascii(text)) << length << " at " << at;
    }
  }
}

}  // namespace
}  // namespace tarvo::platform
