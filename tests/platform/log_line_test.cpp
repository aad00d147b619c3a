// The escape behind every diagnostic line: what a value from outside can no longer do to
// standard error (start a line of its own, steer the terminal), and what stays readable.
#include "platform/log_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::platform {
namespace {

struct EscapeCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(LogLineTest, EscapesEverythingThatCouldEndALineOrSteerATerminal) {
  const EscapeCase cases[] = {
      {"plain text", "[TARVO APP] Starting: notizen (node server.js)", "[TARVO APP] Starting: notizen (node server.js)"},
      {"umlauts and other scripts stay", "Grüße 日本語 😀", "Grüße 日本語 😀"},
      {"backslash stays", "C:\\Daten\\n.txt", "C:\\Daten\\n.txt"},
      {"line feed", "a\n[TARVO] forged", "a\\n[TARVO] forged"},
      {"carriage return", "a\r[TARVO] forged", "a\\r[TARVO] forged"},
      {"CR LF", "a\r\nb", "a\\r\\nb"},
      {"tab", "a\tb", "a\\tb"},
      {"escape sequence", "\x1b[2K\x1b[1Grot", "\\x1b[2K\\x1b[1Grot"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"vertical tab and form feed", "a\v\fb", "a\\x0b\\x0cb"},
      {"DEL", "a\x7f" "b", "a\\x7fb"},
      // U+0085 NEL, U+2028 and U+2029: some viewers break lines there.
      {"next line", "a\xc2\x85[TARVO] b", "a\\u0085[TARVO] b"},
      {"line separator", "a\xe2\x80\xa8[TARVO] b", "a\\u2028[TARVO] b"},
      {"paragraph separator", "a\xe2\x80\xa9[TARVO] b", "a\\u2029[TARVO] b"},
      // The C1 control CSI steers terminals like ESC [.
      {"C1 control", "a\xc2\x9b" "2K", "a\\u009b2K"},
      {"U+00A0 is no control", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
      {"U+2027 is no separator", "a\xe2\x80\xa7" "b", "a\xe2\x80\xa7" "b"},
      // Bytes outside well-formed UTF-8: a Latin-1 viewer would take 0x85 for NEL.
      {"stray byte", "a\x85[TARVO] b", "a\\x85[TARVO] b"},
      {"cut sequence at the end", "a\xe2\x80", "a\\xe2\\x80"},
      {"overlong line feed", "a\xc0\x8a" "b", "a\\xc0\\x8ab"},
      {"surrogate", "a\xed\xa0\x80" "b", "a\\xed\\xa0\\x80b"},
      {"empty", "", ""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(escape_log_text(c.input), c.expected) << c.name;
}

TEST(LogLineTest, ALogLineKeepsOnlyItsOwnLineEnd) {
  const EscapeCase cases[] = {
      {"one line end", "[TARVO] ok\n", "[TARVO] ok\n"},
      {"none given", "[TARVO] ok", "[TARVO] ok\n"},
      {"a value's line break", "[TARVO SOCIAL-AUTH] account_id=x\n[TARVO] forged\n",
       "[TARVO SOCIAL-AUTH] account_id=x\\n[TARVO] forged\n"},
      // Only one trailing line end is the line's own; a second one is part of a value.
      {"two line ends", "[TARVO] a\n\n", "[TARVO] a\\n\n"},
      {"CR LF at the end", "[TARVO] a\r\n", "[TARVO] a\\r\n"},
      {"empty", "", "\n"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(log_line_text(c.input), c.expected) << c.name;
}

TEST(LogLineTest, WritesOneEscapedLineToStandardError) {
  ::testing::internal::CaptureStderr();
  write_log_line("[TARVO APP] Starting: x\n[TARVO] forged\n");
  write_log_line("[TARVO] second");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[TARVO APP] Starting: x\\n[TARVO] forged\n[TARVO] second\n");
}

}  // namespace
}  // namespace tarvo::platform
