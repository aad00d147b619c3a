// Base64 content as AI clients send it: broken lines, data URLs, lost characters.
#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

TEST(DecodeBase64Content, CleansPadsAndDecodes) {
  const std::string lines76 = std::string(76, 'Q') + "\n" + std::string(76, 'Q') + "\r\n" + "QUJD";
  const struct {
    const char* name;
    std::string content;
    std::string bytes;
  } cases[] = {
      {"plain", "SGFsbG8=", "Hallo"},
      {"empty", "", ""},
      {"only dropped characters", " \n=\t-_", ""},
      // The padding is dropped and put back by the length rule.
      {"missing padding, n%4==2", "SGFsbG8gV2VsdA", "Hallo Welt"},
      {"missing padding, n%4==3", "SGFsbG8", "Hallo"},
      {"too much padding", "SGFsbG8====", "Hallo"},
      {"data URL keeps only what follows the comma", "data:application/pdf;base64,JVBERi0=", "%PDF-"},
      // Only the first mark is cut off; the second is cleaned like any other text.
      {"only the first data URL mark counts", "x;base64,QUJD;base64,", "ABCm\xab\x1e\xeb"},
      // Six kept characters get "==" and give four bytes.
      {"six characters", "QUJDRA", "ABCD"},
      // Unused bits of the last character need not be zero.
      {"non-zero unused bits", "QUJDRB==", "ABCD"},
      {"non-ASCII dropped", "SGF\xc3\xa4sbG8=", "Hallo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> decoded = decode_base64_content(c.content);
    ASSERT_OK(decoded);
    EXPECT_EQ(*decoded, c.bytes);
  }
  Result<std::string> wrapped = decode_base64_content(lines76);
  ASSERT_OK(wrapped);
  EXPECT_EQ(wrapped->size(), 117u);  // 156 characters without the breaks
}

TEST(DecodeBase64Content, ALostCharacterIsReported) {
  const struct {
    const char* name;
    std::string content;
    size_t kept;
  } cases[] = {
      {"five characters", "QUJDR", 5},
      // URL-safe characters are not read as "+" and "/": dropped, the rest is one short.
      {"url-safe alphabet", "QU-JD_R", 5},
      {"one character", "Q", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> decoded = decode_base64_content(c.content);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(),
              "Base64-Laenge ungueltig: " + std::to_string(c.kept) +
                  " Zeichen (Rest 1 mod 4) - es ging mindestens ein Zeichen verloren, die Daten kamen beschaedigt an. "
                  "Bitte erneut senden - fuer Binaerdateien zuverlaessiger: save_file_chunked (mit "
                  "expected_bytes/expected_sha256) oder run_node_script.");
  }
}

}  // namespace
}  // namespace tarvo::core
