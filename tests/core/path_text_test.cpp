// The parts of a path as text, every function on the same paths side by side, so the
// edges the callers rely on stand next to each other: the root, a bare name, closing
// "/"s, a doubled "/" and the empty text; and the whole-name test of a path below a folder.
#include "core/path_text.h"

#include <gtest/gtest.h>

#include "core/path_forms.h"

#include <optional>
#include <string>

namespace tarvo::core {
namespace {

constexpr const char* kNone = "(none)";

std::string shown(std::optional<std::string_view> text) { return text ? std::string(*text) : kNone; }

TEST(PathText, PartsOfAPath) {
  const struct {
    const char* path;
    const char* trimmed;  // without_trailing_slashes
    const char* last;     // last_name
    const char* before;   // text_before_last_slash
    const char* parent;   // parent_folder
  } cases[] = {
      {"/a/b", "/a/b", "b", "/a", "/a"},
      {"a/b", "a/b", "b", "a", "a"},
      // Right below the root: the text before the slash is empty, the parent is "/".
      {"/a", "/a", "a", "", "/"},
      // A bare name: no folder is told.
      {"a", "a", "a", "", kNone},
      {"/", "/", "", "", kNone},
      {"", "", "", "", kNone},
      // Closing "/"s are passed over only by without_trailing_slashes.
      {"/a/b/", "/a/b", "", "/a/b", "/a/b"},
      {"/a/b//", "/a/b", "", "/a/b/", "/a/b/"},
      {"//", "/", "", "/", "/"},
      // A doubled "/" inside is kept as written.
      {"/a//b", "/a//b", "b", "/a/", "/a/"},
      {"//a", "//a", "a", "/", "/"},
      {"./a", "./a", "a", ".", "."},
      {"/a/..", "/a/..", "..", "/a", "/a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(without_trailing_slashes(c.path), c.trimmed) << c.path;
    EXPECT_EQ(last_name(c.path), c.last) << c.path;
    EXPECT_EQ(text_before_last_slash(c.path), c.before) << c.path;
    EXPECT_EQ(shown(parent_folder(c.path)), c.parent) << c.path;
  }
  // Composed as the file tools do it: closing "/"s first passed over.
  EXPECT_EQ(last_name(without_trailing_slashes("/a/b//")), "b");
  EXPECT_EQ(shown(parent_folder(without_trailing_slashes("/a/b//"))), "/a");
  EXPECT_EQ(shown(parent_folder(without_trailing_slashes("//"))), kNone);
}

TEST(PathText, JoinBelow) {
  const struct {
    const char* folder;
    const char* name;
    const char* expected;
  } cases[] = {
      {"/a", "b", "/a/b"},
      {"/", "b", "/b"},
      {"/a/", "b", "/a/b"},
      // Only one "/" is looked at: a doubled one stays.
      {"/a//", "b", "/a//b"},
      {"", "b", "b"},
      {"a", "", "a/"},
      {"/a", "b/c", "/a/b/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_below(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

TEST(PathText, LiesAtOrBelow) {
  const struct {
    const char* path;
    const char* folder;
    bool expected;
  } cases[] = {
      {"/x/share", "/x/share", true},
      {"/x/share/f.txt", "/x/share", true},
      // A name that only begins with the folder's name is another folder.
      {"/x/share2/f.txt", "/x/share", false},
      {"/x/sharered", "/x/share", false},
      {"/x/shar", "/x/share", false},
      // A folder written with its closing "/" holds what follows it, but not its bare name.
      {"/x/share/f.txt", "/x/share/", true},
      {"/x/share", "/x/share/", false},
      // The root holds everything absolute, nothing relative.
      {"/x", "/", true},
      {"/", "/", true},
      {"x/y", "/", false},
      {"share/a", "share", true},
      {"/x/share", "", false},
      {"", "", false},
      // Case and spelling are compared as given.
      {"/x/Share/f.txt", "/x/share", false},
      {"/x//share/f.txt", "/x/share", false},
  };
  for (const auto& c : cases) EXPECT_EQ(lies_at_or_below(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
}

// The spelling an answer shows a name in, and the decoding of a path argument that reads
// it back: every name comes back byte for byte, a name of plain text is shown as it is,
// and what would break a line or is no UTF-8 is written as "%XX".
TEST(ShownPath, ShowsEveryNameInASpellingThatDecodesBackToIt) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"/S/a.txt", "/S/a.txt"},
      {"", ""},
      {"Gr\xC3\xBC\xC3\x9F" "e 100%.txt", "Gr\xC3\xBC\xC3\x9F" "e 100%.txt"},
      {"U\xCC\x88" "bergabe.txt", "U\xCC\x88" "bergabe.txt"},  // NFD is text: as it is
      {"kaputt\xFF.txt", "kaputt%FF.txt"},
      {"kaputt\xEF\xBF\xBD.txt", "kaputt\xEF\xBF\xBD.txt"},  // a real U+FFFD is text
      {"\xC3", "%C3"},                                          // a lead byte at the end
      {"\xC3(", "%C3("},
      {"\xED\xA0\x80", "%ED%A0%80"},                            // a surrogate's bytes
      {"\xC0\xAF", "%C0%AF"},                                    // an overlong "/"
      {"a\xC3\xA4\xFF", "a\xC3\xA4%FF"},
      {"zeile.txt\numbruch.txt", "zeile.txt%0Aumbruch.txt"},
      {"a\tb\r", "a%09b%0D"},
      {std::string("a\0b", 3), "a%00b"},
      {"\x7F", "%7F"},
      {"\xC2\x85", "%C2%85"},                                    // NEXT LINE
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a%E2%80%A8b%E2%80%A9"},  // line and paragraph separators
      // A "%" is written "%25" only where two hexadecimal digits follow it.
      {"a%41.txt", "a%2541.txt"},
      {"kaputt%FF.txt", "kaputt%25FF.txt"},
      {"kaputt%ff.txt", "kaputt%25ff.txt"},
      {"100%.txt", "100%.txt"},
      {"50% off", "50% off"},
      {"%4", "%4"},
      {"%", "%"},
      {"%zz", "%zz"},
      {"%4\xFF", "%4%FF"},
      {"%\n", "%%0A"},
      {"%%41", "%%2541"},
      {"%25", "%2525"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_path(c.name), c.shown) << c.name;
    EXPECT_EQ(percent_decode_bytes(c.shown), c.name) << c.shown;
  }
  // Names shown one by one and joined by "/" read back as the joined path.
  std::string joined_names, joined_shown;
  for (const auto& c : cases) {
    if (c.name.find('/') != std::string::npos) continue;
    joined_names += "/" + c.name;
    joined_shown += "/" + shown_path(c.name);
  }
  EXPECT_EQ(percent_decode_bytes(joined_shown), joined_names);
  EXPECT_EQ(shown_path(joined_names), joined_shown);
}

// Bytes that are no UTF-8 stay bytes where a path argument is decoded; a text whose
// decoding is UTF-8 means what it always meant, and percent_decode stays as it is.
TEST(PercentDecodeBytes, KeepsWhatIsNoUtf8AsBytes) {
  EXPECT_EQ(percent_decode_bytes("/S/kaputt%FF.txt"), "/S/kaputt\xFF.txt");
  EXPECT_EQ(percent_decode_bytes("/S/a%2F%FF"), "/S/a/\xFF");
  EXPECT_EQ(percent_decode_bytes("/S/My%20Docs/a%41.txt"), "/S/My Docs/aA.txt");
  EXPECT_EQ(percent_decode_bytes("/S/100%.txt"), "/S/100%.txt");
  EXPECT_EQ(percent_decode("/S/kaputt%FF.txt"), "/S/kaputt%FF.txt");
  EXPECT_EQ(uri_to_path_as_written("file:///S/kaputt%FF.txt"), "/S/kaputt\xFF.txt");
  EXPECT_EQ(uri_to_path("file:///S/kaputt%FF.txt"), "/S/kaputt%FF.txt");
}

}  // namespace
}  // namespace tarvo::core
