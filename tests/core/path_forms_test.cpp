// Path forms: normal form, backslash form, percent decoding, decoded path arguments,
// "file://" addresses and the excluded-entry form.
#include "core/path_forms.h"

#include <gtest/gtest.h>

#include "core/internal/resolver_forms.h"
#include "core/path_text.h"

#include <string>

namespace tarvo::core {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

// "é" composed (NFC) and decomposed (NFD: "e" + U+0301).
constexpr const char* kNfc = "Caf\xC3\xA9";
constexpr const char* kNfd = "Cafe\xCC\x81";

TEST(NormalizePath, FoldsDotsAndSeparators) {
  const Case cases[] = {
      {"C:\\Docs\\.\\a\\..\\b.txt", "C:/Docs/b.txt"},
      {"C:\\a\\..\\..\\x", "C:/x"},  // the drive component stops the climb
      {"../a", "a"},                 // a ".." is never kept
      {"C:\\Docs\\", "C:/Docs/"},    // a trailing separator survives
      {"C:/a/./b/../../c", "C:/c"},
      {"C:/..", "C:"},
      {"plain", "plain"},
      {"", ""},
      {"a//b", "a//b"},         // doubled separators are kept as empty components
      {"a//../b", "a//b"},      // ".." does not climb over an empty component
      {"../../x/..", ""},
      {"a/../../b", "b"},
      {"C:/Docs", "C:/Docs"},   // case is kept
      {"c:/docs", "c:/docs"},
      {"x:y/..", "x:y"},        // any component holding ":" stops the climb
      {"a/b/c/../..", "a"},
      // Linux absolute paths: the root's empty component stops the climb.
      {"/home/u/./a/../b", "/home/u/b"},
      {"/home/u/../../../etc", "/etc"},
      {"/home\\u/a.txt", "/home/u/a.txt"},
      {"/", "/"},
      {"/a/..", "/"},  // nothing left but the root: "/", never ""
      {"/..", "/"},
      {"/.", "/"},
      {"/a/../", "/"},
      {"//", "//"},
      {"/home/u/", "/home/u/"},
      // Names that only look like dots are names.
      {"/a/.../b", "/a/.../b"},
      {"/a/.b/..c/d..", "/a/.b/..c/d.."},
      {"/a/b/...", "/a/b/..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_path(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(NormalizePath, BringsNamesToNfc) {
  EXPECT_EQ(normalize_path(std::string("/home/") + kNfd + "/x"), std::string("/home/") + kNfc + "/x");
  EXPECT_EQ(normalize_path(std::string("C:\\") + kNfd), normalize_path(std::string("C:/") + kNfc));
  // Compatibility mappings are not applied: the ligature "ﬁ" stays.
  EXPECT_EQ(normalize_path("/\xEF\xAC\x81le"), "/\xEF\xAC\x81le");
}

TEST(ToBackslashPath, NfcThenBackslashes) {
  EXPECT_EQ(to_backslash_path("C:/Docs/a.txt"), "C:\\Docs\\a.txt");
  EXPECT_EQ(to_backslash_path("/home/u/"), "\\home\\u\\");
  EXPECT_EQ(to_backslash_path("a\\./b"), "a\\.\\b");  // nothing else is folded
  EXPECT_EQ(to_backslash_path(std::string("/") + kNfd), std::string("\\") + kNfc);
}

TEST(PercentDecode, Cases) {
  const Case cases[] = {
      {"a%20b", "a b"},
      {"100%", "100%"},     // "%" at the end
      {"%zz", "%zz"},       // not hexadecimal
      {"%C3%A4", "\xC3\xA4"},  // "ä"
      {"%c3%a4", "\xC3\xA4"},  // lower-case digits
      {"%FF", "%FF"},       // decodes to invalid UTF-8: the input comes back whole
      {"a%20%FF", "a%20%FF"},  // never a partial decoding
      {"a%2", "a%2"},       // only one digit left
      {"%2", "%2"},
      {"%", "%"},
      {"a+b", "a+b"},       // "+" is not a blank here
      {"%2B", "+"},
      {"%25zz", "%zz"},     // decoded once, not again
      {"%%41", "%A"},
      {"%2F%5C", "/\\"},
      {"", ""},
      {"\xC3\xA4%20", "\xC3\xA4 "},  // multibyte text around an escape
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(DecodePathArgument, DecodesThenNfc) {
  EXPECT_EQ(decode_path_argument("/home/u/My%20Docs"), "/home/u/My Docs");
  // "e" + "%CC%81" (combining acute) composes to "é" after decoding.
  EXPECT_EQ(decode_path_argument("/Cafe%CC%81"), std::string("/") + kNfc);
  // Separators and the scheme stay as they came.
  EXPECT_EQ(decode_path_argument("file:///a\\b"), "file:///a\\b");
  EXPECT_EQ(decode_path_argument("%FF"), "%FF");
}

TEST(UriToPath, LinuxAddresses) {
  const Case cases[] = {
      {"file:///home/u/a", "/home/u/a"},  // the leading "/" stays: an absolute path
      {"file:///home/u/My%20Docs/a.txt", "/home/u/My Docs/a.txt"},
      {"file://server/share/a", "server/share/a"},  // a host becomes a relative component
      {"FILE:///C:/x", "FILE:///C:/x"},             // the scheme test is case-sensitive
      {"C:/x", "C:/x"},                             // a plain path: no scheme, only decoded
      {"/home/u/a%20b", "/home/u/a b"},
      {"file:///C:/My%20Docs/a.txt", "/C:/My Docs/a.txt"},  // separators are never turned
      {"file:///tmp/%FF", "/tmp/%FF"},              // undecodable: kept as written
      {"file://", ""},
      {"file:/x", "file:/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uri_to_path(c.input), c.expected) << "input: " << c.input;
  }
  EXPECT_EQ(uri_to_path("file:///home/Cafe%CC%81"), std::string("/home/") + kNfc);
}

TEST(NormalizeExcludedEntry, LowerCaseNormalFormWithoutTrailingSlash) {
  const Case cases[] = {
      {"C:\\Users\\Me\\Secret\\", "c:/users/me/secret"},
      {"/home/U/Private//", "/home/u/private"},
      {"/home/u/./x/../y", "/home/u/y"},
      {"/", ""},  // dropped
      {"", ""},   // dropped
      {"/HOME/\xC3\x84RGER", "/home/\xC3\xA4rger"},  // Unicode lower-casing: Ä -> ä
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_excluded_entry(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(ListedFileMatches, FolderAndNameFilters) {
  struct Row {
    const char* path;
    const char* folder;  // already in normal form
    const char* filter;  // already lower-cased
    bool expected;
  };
  const Row rows[] = {
      {"/home/u/docs/Report.PDF", "", "", true},
      {"/home/u/docs/Report.PDF", "/home/u/docs", "", true},
      {"/home/u/docs/../pics/a.png", "/home/u/docs", "", false},  // compared in normal form
      {"/home/u/Docs/a.txt", "/home/u/docs", "", false},          // prefix is case-sensitive
      {"/home/u/docs/Report.PDF", "", "report.pdf", true},        // file name lower-cased
      {"/home/u/docs/Report.PDF", "", "docs", false},             // only the final component
      {"/home/u/docs/Report.PDF", "/home/u", "port", true},
      {"/home/u/docs/Report.PDF", "/home/v", "port", false},
      // Whole names: a folder holds no file of a folder whose name only begins with its own.
      {"/home/u/docs2/a.txt", "/home/u/docs", "", false},
      {"/home/u/docsred/a.txt", "/home/u/doc", "", false},
      {"/home/u/docs/a.txt", "/home/u/docs/", "", true},
      {"/home/u/docs/a.txt", "/", "", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(listed_file_matches(r.path, r.folder, r.filter), r.expected)
        << r.path << " | " << r.folder << " | " << r.filter;
  }
}

// Most paths are taken as they are, without building their normal form: the answer must
// be the normal form's for every spelling, plain or not, with a local path's "\" kept as
// part of a name ("/home/u\\docs\\a" is no file of "/home/u").
TEST(PathLiesAtOrBelow, AnswersAsTheNormalFormDoes) {
  const std::string paths[] = {
      "/home/u/docs/a.txt", "/home/u/docs", "/home/u/docsx/a", "/home/u//docs/a", "/home/u/docs/", "/home/u/./docs/a",
      "/home/u/x/../docs/a", "/home/u\\docs\\a", "/home/u/docs/.", "/home/u/docs/..", "/home/u/docs/...", "/home/u/docs/.a",
      "../home/u/docs/a", "/", "", "//", std::string("/home/u/docs/") + kNfd, std::string("/home/u/") + kNfd + "/../docs/a",
      "/home/u/docs/\xFF", "/home/u/docs/a..", "/home/u/..docs/a",
  };
  const std::string prefixes[] = {"", "/", "/home/u/docs", "/home/u/docs/", "/home/u//docs", "/home/u", "/home/u/docs/..."};
  for (const std::string& path : paths) {
    for (const std::string& prefix : prefixes) {
      EXPECT_EQ(path_lies_at_or_below(path, prefix), lies_at_or_below(normalize_path_here(path), prefix))
          << path << " | " << prefix;
    }
  }
  EXPECT_FALSE(path_lies_at_or_below("/home/u\\docs\\a", "/home/u"));
  EXPECT_TRUE(path_lies_at_or_below("/home/u\\docs/a", "/home/u\\docs"));
  EXPECT_FALSE(path_lies_at_or_below("/home/u\\docs/a", "/home/u/docs"));
  EXPECT_TRUE(path_lies_at_or_below("home\\u\\docs", "home/u"));
}

// A walk appends each entry's name to its folder's forms; that must give the forms of the
// whole path for every folder spelling and name, the quick ASCII case and the rest alike.
TEST(JoinedPathForms, SameAsTheWholePathsForms) {
  const std::string folders[] = {
      "/", "/home/Anna/", "/home/Anna//Doku/", "/a/b/../", "/../", "/x/./y/", "/daten/C:/../",
      std::string("/home/") + kNfd + "/", std::string("/home/") + kNfc + "/", "/\xCE\xA3\xCE\x9F\xCE\xA6/",  // ΣΟΦ
      "/bad/\xFF\xFE/", std::string("/mix/") + kNfd + "/\xFF/",
  };
  const std::string names[] = {
      "notiz.TXT", "A", "Rechnung 2026.PDF", "back\\slash", ".versteckt", "...", "~$tmp.docx",
      kNfd, kNfc, "\xCE\xA3", "x\xCE\xA3", "\xFF", "Stra\xC3\x9F" "e", "tab\tname",
  };
  for (const std::string& folder : folders) {
    const internal::PathForms folder_forms = internal::path_forms(folder);
    for (const std::string& name : names) {
      SCOPED_TRACE(folder + name);
      const internal::PathForms joined = internal::joined_path_forms(folder_forms, folder, name);
      const internal::PathForms whole = internal::path_forms(folder + name);
      EXPECT_EQ(joined.normal, whole.normal);
      EXPECT_EQ(joined.lower, whole.lower);
    }
  }
}

}  // namespace
}  // namespace tarvo::core
