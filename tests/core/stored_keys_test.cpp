// The stored-key form of a path on a real tree (every hostile spelling, links on the way,
// a share reached through a link, a cloud path), which keys count as roundabout, and a
// state file holding keys an earlier version stored in such spellings: they protect the
// place they name, the stricter level winning, while the file keeps its text.
#include "core/stored_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resolver.h"
#include "platform/files.h"
#include "tests/core/access_fixture.h"

namespace tarvo::core {
namespace {

using testing::json;

class StoredKeysTest : public testing::AccessTest {};

TEST_F(StoredKeysTest, EverySpellingOfAPlaceGivesTheKeyTheJudgeLooksUp) {
  const std::string s = tree();
  make_file(s + "/b/x.txt");
  make_dir(s + "/c");
  make_dir(s + "/real");
  make_link(s + "/real", s + "/link");
  make_link(s + "/b/x.txt", s + "/b/zeiger");
  // A link whose name on disk is decomposed: it is found as spelled, its key is in NFC.
  make_link(s + "/real", s + "/Lu\u0308cke");
  // A share reached through a link: its levels are stored under its own spelling.
  const std::string data = tree();
  make_dir(data + "/docs/b");
  const std::string home = tree();
  make_link(data + "/docs", home + "/Docs");
  // One reached through a link to a folder whose name on disk is decomposed.
  make_dir(data + "/O\u0308rdner/b");
  make_link(data + "/O\u0308rdner", home + "/Ablage");
  const std::vector<SharedItem> items = {{"S", s, true}, {"Docs", home + "/Docs", true}, {"Ablage", home + "/Ablage", true}};

  const struct {
    const char* name;
    std::string path;
    std::string key;
  } cases[] = {
      {"plain", s + "/b/x.txt", s + "/b/x.txt"},
      {"an inner //", s + "//b/x.txt", s + "/b/x.txt"},
      {"///", s + "///b", s + "/b"},
      {"// twice, below a folder that does not exist yet", s + "//neu//b", s + "/neu/b"},
      {"./", s + "/./b/./x.txt", s + "/b/x.txt"},
      {"..", s + "/c/../b", s + "/b"},
      {".. past a folder that does not exist", s + "/fehlt/../b", s + "/b"},
      {"a closing /", s + "/b/", s + "/b"},
      {"a closing // on a new place", s + "/neu//", s + "/neu"},
      // On this disk a "\\" is part of a name: the key names that file, not ".../b/x.txt".
      {"backslashes", s + "\\b\\x.txt", s + "\\b\\x.txt"},
      {"a folder whose name holds a backslash", s + "/p\\q//r.txt", s + "/p\\q/r.txt"},
      // decode_path_argument gives NFC; a key made elsewhere is brought to it here.
      {"NFD", s + "/u\u0308ber", s + "/\u00fcber"},
      {"a folder on the way that is a link named in NFD", s + "/Lu\u0308cke/neu", s + "/real/neu"},
      {"a last name in NFD below it", s + "/Lu\u0308cke/u\u0308ber", s + "/real/\u00fcber"},
      {"a folder on the way that is a link", s + "/link//neu", s + "/real/neu"},
      {"a last name that is a link keeps its own key", s + "/b/zeiger", s + "/b/zeiger"},
      {"a last .. is resolved whole", s + "/b/..", s},
      {"a share reached through a link keeps its spelling", home + "/Docs//b/x.txt", home + "/Docs/b/x.txt"},
      {"its real place is spelled through the share", data + "/docs/./b", home + "/Docs/b"},
      {"also where the real place's name is decomposed", data + "/O\u0308rdner/b", home + "/Ablage/b"},
      {"a relative path is folded as text", "a//b/./c/../d/", "a/b/d"},
      {"a cloud path: its exact form", "dropbox:///Docs//a.txt/", "dropbox://Docs/a.txt"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(stored_key_form(c.path, items), c.key) << c.name;
}

TEST_F(StoredKeysTest, RoundaboutKeys) {
  const struct {
    const char* key;
    bool roundabout;
  } cases[] = {
      {"/S/b/x.txt", false},  {"/", false},           {"\\S\\b", false},
      {"/S//b/x.txt", true},  {"//S/b", true},        {"/S/./b", true},
      {"/S/x/../b", true},    {"/S/b/", true},        {"\\S\\\\b", true},
      {"/S/a..b/.x", false},  {"C:\\Docs\\.\\a", false},  // another system's keys name no place here
      {"\\\\server\\share\\.\\a", false},
      {"dropbox://Docs//a", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_roundabout_key(c.key), c.roundabout) << c.key;
}

// A state file an earlier version wrote after a move to "S//b": its keys protect S/b.
TEST_F(StoredKeysTest, KeysAnEarlierVersionStoredInARoundaboutSpellingCountForTheirPlace) {
  const std::string s = tree();
  for (const char* name : {"x.txt", "y.txt", "z.txt", "w.txt", "v.txt", "u.txt", "t.txt", "r.txt"}) {
    make_file(s + "/b/" + name);
  }
  make_file(s + "/b/c_Backup.txt");
  make_dir(s + "/c");
  const struct {
    const char* name;
    std::string key;   // stored in "permissions"
    const char* level;
    std::string file;  // the plain spelling asked for
    const char* expected;
  } cases[] = {
      {"//", s + "//b/x.txt", "red", s + "/b/x.txt", "red"},
      {"///", s + "///b/y.txt", "orange", s + "/b/y.txt", "orange"},
      {"/./", s + "/./b/w.txt", "red", s + "/b/w.txt", "red"},
      {"..", s + "/c/../b/v.txt", "red", s + "/b/v.txt", "red"},
      {"a closing /", s + "/b/u.txt/", "red", s + "/b/u.txt", "red"},
      // The folder's key reaches what lies below it.
      {"a folder's key", s + "//b//", "yellow", s + "/b/t.txt", "yellow"},
      // Where two keys meet, the stricter counts, whichever spelling holds it.
      {"a plain green beside a roundabout red", s + "/b//r.txt", "red", s + "/b/r.txt", "red"},
  };
  Json permissions = {{s, "green"}, {s + "/b/r.txt", "green"}};
  for (const auto& c : cases) permissions[c.key] = c.level;
  const Json state = {{"items", {{{"type", "folder"}, {"name", "S"}, {"path", s}, {"kiActive", true}}}},
                      {"permissions", permissions},
                      {"excluded", {s + "//b/z.txt"}},
                      {"backups", {{s + "/b/c.txt", s + "//b/c_Backup.txt"}}}};
  write_state(state);
  const std::string text_before = read_text(state_path());
  Result<StateSnapshot> snapshot = cached_state_snapshot();
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_permission(c.file, *snapshot).text(), c.expected) << c.name;
  }
  EXPECT_TRUE(is_excluded_path(s + "/b/z.txt", *snapshot));
  EXPECT_EQ(resolve_permission(s + "/b/z.txt", *snapshot).text(), "red");
  EXPECT_TRUE(is_backup_file(s + "/b/c_Backup.txt", *snapshot));
  EXPECT_EQ(resolve_permission(s + "/b/c_Backup.txt", *snapshot).text(), "red");
  // The file keeps what it holds.
  EXPECT_EQ(read_text(state_path()), text_before);
}

}  // namespace
}  // namespace tarvo::core
