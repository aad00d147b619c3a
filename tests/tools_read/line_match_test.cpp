// The line matching of search_in_files: the shortcuts must report exactly the lines that
// lower-casing each line with ICU reports (compared on generated texts full of the
// characters that make lower-casing tricky), the one assumption behind the shortcut is
// checked against ICU itself, and the snippet windows are checked at their byte
// boundaries.
#include "tools_read/internal/line_match.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/unicode.h"

namespace tarvo::tools_read::internal {
namespace {

using Hits = std::vector<std::pair<uint64_t, std::string>>;

// The rule as stated: cut at "\n", drop a "\r" before it, lower-case each whole line.
Hits reference_hits(const std::string& text, const std::string& needle) {
  Hits hits;
  uint64_t number = 1;
  for (size_t start = 0; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    size_t content = end == std::string::npos ? text.size() : end;
    if (end != std::string::npos && content > start && text[content - 1] == '\r') --content;
    std::string line = text.substr(start, content - start);
    if (core::to_lower(line).find(needle) != std::string::npos) hits.emplace_back(number, line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return hits;
}

Hits matcher_hits(LineMatcher& matcher, const std::string& text, size_t stop_after = SIZE_MAX) {
  Hits hits;
  matcher.scan(text, [&](uint64_t number, std::string_view line) {
    hits.emplace_back(number, std::string(line));
    return hits.size() < stop_after;
  });
  return hits;
}

std::string utf8(char32_t cp) {
  std::string out;
  icu::UnicodeString(static_cast<UChar32>(cp)).toUTF8String(out);
  return out;
}

TEST(LineMatch, OnlyTwoNonAsciiCharactersLowerCaseToAscii) {
  std::vector<char32_t> found;
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    for (char c : core::to_lower(utf8(cp))) {
      if (static_cast<unsigned char>(c) < 0x80) {
        found.push_back(cp);
        break;
      }
    }
  }
  EXPECT_EQ(found, (std::vector<char32_t>{0x130, 0x212A}));
}

TEST(LineMatch, SameLinesAsLowerCasingEachLine) {
  // Pieces that trip up shortcuts: the two characters that lower-case to ASCII, letters
  // whose lower case changes length, final sigma, line ends in all spellings.
  const std::vector<std::string> pieces = {
      "a", "b", "i", "k", "K", "I", "Kunde", "RECHNUNG", "todo", " ", "\t", "\n", "\r\n", "\r", "\n\n",
      "\xC4\xB0", "\xE2\x84\xAA", "ä", "Ä", "ß", "ẞ", "Σ", "ΟΔΟΣ", "ς", "İstanbul", "ǅ", "ﬃ", "日本", "😀", "x\r"};
  const std::vector<std::string> needles = {"", "a", "i", "k", "ki", "kunde", "todo", "rechnung", " ", "\r", "x\r",
                                            "ä", "ß", "i̇", "σ", "ς", "ος", "日本", "a\nb", "stanbul", "i̇stanbul"};
  std::mt19937 rng(20261214);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
    for (const std::string& raw : needles) {
      const std::string needle = core::to_lower(raw);
      LineMatcher matcher(needle);
      ASSERT_EQ(matcher_hits(matcher, text), reference_hits(text, needle))
          << "text: " << ::testing::PrintToString(text) << " needle: " << ::testing::PrintToString(needle);
    }
  }
}

TEST(LineMatch, CharactersThatLowerToAsciiFoundAtEveryByteOffset) {
  // The matcher notices these two while it lowers the text eight bytes at a time: each
  // must be seen wherever it stands, also across a word's edge and in the short tail.
  struct Case {
    const char* name;
    std::string character;
    std::string needle;
  };
  const Case cases[] = {{"dotted capital I", "\xC4\xB0", "i"}, {"Kelvin sign", "\xE2\x84\xAA", "k"}};
  for (const Case& c : cases) {
    for (size_t offset = 0; offset < 20; ++offset) {
      for (size_t after : {0, 1, 5, 13}) {
        const std::string text = "vorher\n" + std::string(offset, 'y') + c.character + std::string(after, 'y') + "\nnachher";
        LineMatcher matcher(c.needle);
        EXPECT_EQ(matcher_hits(matcher, text), (Hits{{2, text.substr(7, text.size() - 15)}}))
            << c.name << " at " << offset << ", " << after << " bytes after it";
      }
    }
  }
}

TEST(LineMatch, StopsWhenToldAndCountsLinesAcrossSkippedOnes) {
  LineMatcher matcher("todo");
  const std::string text = "TODO 1\nnichts\r\n\nToDo 4\r\nx\ntodo 6";
  EXPECT_EQ(matcher_hits(matcher, text), (Hits{{1, "TODO 1"}, {4, "ToDo 4"}, {6, "todo 6"}}));
  EXPECT_EQ(matcher_hits(matcher, text, 2), (Hits{{1, "TODO 1"}, {4, "ToDo 4"}}));
  LineMatcher everything("");
  EXPECT_EQ(matcher_hits(everything, "a\n\nb\n"), (Hits{{1, "a"}, {2, ""}, {3, "b"}}));
  EXPECT_EQ(matcher_hits(everything, ""), Hits{});
}

TEST(LineMatch, SnippetWindowsAtTheirByteBoundaries) {
  const std::string x200(200, 'x');
  const std::string x120(120, 'x'), x150(150, 'x'), x300(300, 'x');
  struct Case {
    const char* name;
    std::string line;
    std::string needle;
    std::string snippet;
  };
  const Case cases[] = {
      {"short line trimmed", "  \t TODO: x \u3000", "todo", "TODO: x"},
      {"200 bytes after trimming stay whole", "   " + x200 + "  ", "x", x200},
      // 201 bytes: a window around the first hit, at byte 0.
      {"201 bytes are shortened", "HIT" + std::string(198, 'y'), "hit", "HIT" + std::string(80, 'y') + "..."},
      {"hit at 150 of 300: both sides cut", x150 + "HIT" + std::string(147, 'y'), "hit",
       "..." + std::string(80, 'x') + "HIT" + std::string(80, 'y') + "..."},
      {"hit at 80: window from 0, no dots before", std::string(80, 'x') + "HIT" + std::string(200, 'y'), "hit",
       std::string(80, 'x') + "HIT" + std::string(80, 'y') + "..."},
      {"hit at 81: dots before", std::string(81, 'x') + "HIT" + std::string(200, 'y'), "hit",
       "..." + std::string(80, 'x') + "HIT" + std::string(80, 'y') + "..."},
      {"hit end plus 80 at the line end: no dots after", x300 + "HIT" + std::string(80, 'y'), "hit",
       "..." + std::string(80, 'x') + "HIT" + std::string(80, 'y')},
      {"hit end plus 80 one short of the end: dots after", x300 + "HIT" + std::string(81, 'y'), "hit",
       "..." + std::string(80, 'x') + "HIT" + std::string(80, 'y') + "..."},
      // "é" is two bytes: the window's start falls inside one and moves back, its end
      // falls inside one and moves forward.
      {"window widened to characters", std::string(119, 'x') + "é" + std::string(79, 'a') + "HIT" + std::string(79, 'b') +
                                           "é" + std::string(100, 'z'),
       "hit", "...é" + std::string(79, 'a') + "HIT" + std::string(79, 'b') + "é..."},
      // "İ" lower-cases to three bytes: the window's offsets would not fit the line.
      {"lower case changes the length", "İ" + x200 + "HIT", "hit", "İ" + std::string(198, 'x') + "..."},
      {"needle only in the trimmed white space", "  " + x300 + "  ", "  ", x200 + "..."},
      {"cut at a character boundary", std::string(199, 'x') + "ää" + "HIT", "nope",
       std::string(199, 'x') + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_snippet(c.line, c.needle), c.snippet) << c.name;
  }
}

}  // namespace
}  // namespace tarvo::tools_read::internal
