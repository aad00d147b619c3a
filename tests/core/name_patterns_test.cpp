// The "*" wildcard matcher of the protected-file patterns and the names that folder walks
// skip.
#include "core/name_patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::core {
namespace {

TEST(WildcardMatch, Table) {
  struct Row {
    const char* pattern;
    const char* text;
    bool expected;
  };
  const Row rows[] = {
      {"*.env", "x.env", true},
      {"*.env", "x.env.bak", false},
      {"*.env", ".env", true},
      {"*passwort*", "passwort", true},
      {"*passwort*", "mein_passwort_2024.txt", true},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"**", "abc", true},
      {"a*", "", false},
      {"id_rsa", "id_rsa", true},
      {"id_rsa", "id_rsa.pub", false},  // the whole text must match
      {"id_rsa", "ID_RSA", false},      // exact: callers lower-case when they want to
      {"*.p*2", "cert.p12", true},
      {"*.p*2", "cert.pem", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"a*bc", "abcbc", true},          // the star must give back and retry
      {"*aab", "aaab", true},
      {"?", "a", false},                // "?" is no wildcard
      {"?", "?", true},
      {"[ab]", "a", false},             // nor are classes
      {"*a", "*ba", true},              // a "*" in the pattern stays a wildcard against a "*" in the text
      {"a\\*", "a\\xyz", true},         // no escape: "\" is literal, "*" still a wildcard
      // Compared as code points, not bytes: "*" absorbs whole characters.
      {"*\xC3\xA4", "x\xC3\xA4", true},
      {"\xC3\xA4*", "\xC3\xA4rger.txt", true},
      {"*\xC3\xA4", "x\xC3\xB6", false},
      {"\xE2\x82\xAC*\xF0\x9F\x98\x80", "\xE2\x82\xAC 5 \xF0\x9F\x98\x80", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(wildcard_match(r.pattern, r.text), r.expected) << "'" << r.pattern << "' vs '" << r.text << "'";
  }
}

TEST(WildcardMatch, ManyStarsOverALongTextDoNotBacktrackEndlessly) {
  // The remembered-star algorithm never backtracks over earlier stars, so this does not
  // blow up the way a recursive matcher would.
  const std::string text(5000, 'a');
  EXPECT_FALSE(wildcard_match("*a*a*a*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(wildcard_match("*a*a*a*a*a*a*a*a*a*a*", text));
}

TEST(IsIgnoredName, Table) {
  struct Row {
    const char* name;
    bool expected;
  };
  const Row rows[] = {
      {"node_modules", true}, {"target", true},   {"dist", true},      {"build", true},
      {"out", true},          {"__pycache__", true}, {".venv", true},  {"venv", true},
      {".next", true},        {".cache", true},   {".gradle", true},   {".idea", true},
      {".vscode", true},      {".git", true},     {".hidden", true},   {".", true},
      {"~$report.docx", true}, {"debug.log", true}, {".log", true},
      {"Node_Modules", false},  // case-sensitive
      {"Build", false},
      {"debug.LOG", false},
      {"debug.log.txt", false},
      {"~report.docx", false},
      {"outbox", false},
      {"my.venv", false},
      {"report.docx", false},
      {"", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(is_ignored_name(r.name), r.expected) << r.name;
  }
}

}  // namespace
}  // namespace tarvo::core
