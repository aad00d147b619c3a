// Texts for people and logs: cutting at a character boundary, size texts, local date and
// time (under fixed time zones), and the masking of bearer tokens.
#include "core/text_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace tarvo::core {
namespace {

TEST(CutAtCharBoundary, NeverSplitsACharacter) {
  struct Row {
    const char* text;
    size_t n;
    const char* expected;
  };
  // "ä" and "ö" take 2 bytes, "€" 3, "😀" 4.
  const Row rows[] = {
      {"abc", 3, "abc"},
      {"abc", 100, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"", 0, ""},
      {"\xC3\xA4\xC3\xB6", 4, "\xC3\xA4\xC3\xB6"},  // exactly n bytes: whole
      {"\xC3\xA4\xC3\xB6", 3, "\xC3\xA4"},
      {"\xC3\xA4\xC3\xB6", 2, "\xC3\xA4"},
      {"\xC3\xA4\xC3\xB6", 1, ""},
      {"a\xE2\x82\xAC", 3, "a"},
      {"a\xE2\x82\xAC", 1, "a"},
      {"\xF0\x9F\x98\x80x", 3, ""},
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(cut_at_char_boundary(r.text, r.n), r.expected) << r.text << " / " << r.n;
  }
}

TEST(FormatSize, Table) {
  struct Row {
    uint64_t bytes;
    const char* expected;
  };
  const Row rows[] = {
      {0, "--"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "2 KB"},      // 1.5: the half goes to the even digit
      {2560, "2 KB"},      // 2.5: likewise, down
      {3584, "4 KB"},      // 3.5: up
      {2048, "2 KB"},
      {1048575, "1024 KB"},
      {1048576, "1.0 MB"},
      {1572864, "1.5 MB"},
      {1310720, "1.2 MB"},  // exactly 1.25: to the even digit
      {1835008, "1.8 MB"},  // exactly 1.75
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {1610612736, "1.5 GB"},
      {std::numeric_limits<uint64_t>::max(), "17179869184.0 GB"},  // rounds up to 2^64 as a double
  };
  for (const Row& r : rows) {
    EXPECT_EQ(format_size(r.bytes), r.expected) << r.bytes;
  }
}

// Runs the tests under a time zone of their own and puts the process's zone back after.
class LocalDatetimeTest : public ::testing::Test {
 protected:
  void use_zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

std::chrono::sys_seconds unix(int64_t seconds) { return std::chrono::sys_seconds{std::chrono::seconds{seconds}}; }

TEST_F(LocalDatetimeTest, Utc) {
  use_zone("UTC0");
  EXPECT_EQ(format_local_datetime(unix(0)), "01.01.1970 00:00");
  EXPECT_EQ(format_local_datetime(unix(1700000000)), "14.11.2023 22:13");  // seconds dropped
  EXPECT_EQ(format_local_datetime(unix(-1)), "31.12.1969 23:59");
  EXPECT_EQ(format_local_datetime(unix(-2208988800)), "01.01.1900 00:00");
  EXPECT_EQ(format_local_datetime(unix(-62135596800)), "01.01.0001 00:00");  // four-digit year
}

TEST_F(LocalDatetimeTest, TimePointBefore1970CountsTowardsTheEarlierSecond) {
  use_zone("UTC0");
  using std::chrono::system_clock;
  EXPECT_EQ(format_local_datetime(system_clock::time_point{}), "01.01.1970 00:00");
  EXPECT_EQ(format_local_datetime(system_clock::time_point{} - std::chrono::nanoseconds{1}), "31.12.1969 23:59");
  EXPECT_EQ(format_local_datetime(system_clock::time_point{} + std::chrono::seconds{59}), "01.01.1970 00:00");
}

TEST_F(LocalDatetimeTest, FollowsTheLocalZoneAndSummerTime) {
  use_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(format_local_datetime(unix(0)), "01.01.1970 01:00");
  EXPECT_EQ(format_local_datetime(unix(1688212800)), "01.07.2023 14:00");  // 12:00 UTC in summer
  EXPECT_EQ(format_local_datetime(unix(-3600)), "01.01.1970 00:00");
}

TEST_F(LocalDatetimeTest, OutsideTheCalendarGivesEmptyText) {
  use_zone("UTC0");
  EXPECT_EQ(format_local_datetime(unix(std::numeric_limits<int64_t>::max())), "");
}

TEST(RedactSecrets, Table) {
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"Authorization: Bearer abc123def4", "Authorization: Bearer [REDACTED_BEARER]"},
      {"bearer abcde", "bearer abcde"},        // under 8 bytes: stays
      {"bearer abcdefg", "bearer abcdefg"},    // 7 bytes
      {"bearer abcdefgh", "bearer [REDACTED_BEARER]"},  // 8 bytes
      {"bearer \xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4", "bearer [REDACTED_BEARER]"},  // 4 letters, 8 bytes
      {"BEARER abcdefghij", "BEARER [REDACTED_BEARER]"},  // the word keeps its case
      {"bEaReR abcdefghij!", "bEaReR [REDACTED_BEARER]"},  // "!" does not end a token
      // Every token is masked, not only the first.
      {"Bearer aaaaaaaaaa and bearer bbbbbbbbbb", "Bearer [REDACTED_BEARER] and bearer [REDACTED_BEARER]"},
      {"bearer short, then Bearer longenough1", "bearer short, then Bearer [REDACTED_BEARER]"},
      {"bearer bearer abcdefghij", "bearer bearer [REDACTED_BEARER]"},  // short token that is the next word
      {"bearer abcdefghij,next", "bearer [REDACTED_BEARER],next"},
      {"bearer abcdefghij;x", "bearer [REDACTED_BEARER];x"},
      {"\"Bearer abcdefghij\"", "\"Bearer [REDACTED_BEARER]\""},
      {"'bearer abcdefghij'", "'bearer [REDACTED_BEARER]'"},
      {"bearer abcdefghij\\n", "bearer [REDACTED_BEARER]\\n"},
      {"(bearer abcdefghij)", "(bearer [REDACTED_BEARER])"},
      {"[bearer abcdefghij]", "[bearer [REDACTED_BEARER]]"},
      {"{bearer abcdefghij}", "{bearer [REDACTED_BEARER]}"},
      {"bearer abcdefghij\tx", "bearer [REDACTED_BEARER]\tx"},
      {"bearer abcdefghij\nx", "bearer [REDACTED_BEARER]\nx"},
      {"bearer abcdefghij\xC2\xA0x", "bearer [REDACTED_BEARER]\xC2\xA0x"},  // no-break space is white space
      {"bearer abcdefghij\xE3\x80\x80x", "bearer [REDACTED_BEARER]\xE3\x80\x80x"},  // ideographic space
      {"xbearer abcdefghij", "xbearer [REDACTED_BEARER]"},  // found anywhere in the text
      {"{\"Authorization\":\"Bearer sk-1234567890\"}", "{\"Authorization\":\"Bearer [REDACTED_BEARER]\"}"},
      {"Bearer", "Bearer"},
      {"bearer ", "bearer "},
      {"bearer\tabcdefghij", "bearer\tabcdefghij"},  // the word must be followed by a blank
      {"no secret here", "no secret here"},
      {"", ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(redact_secrets(r.text), r.expected) << r.text;
  }
}

}  // namespace
}  // namespace tarvo::core
