// The parts of a path as text, every function on the same paths side by side, so the
// edges the callers rely on stand next to each other: the root, a bare name, closing
// "/"s, a doubled "/" and the empty text; and the whole-name test of a path below a folder.
#include "core/path_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvo::core
