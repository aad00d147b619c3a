// The listing's direct writer against the tree writer it stands in for: the same bytes
// for hostile names (quotes, backslashes, control bytes, ill-formed UTF-8, emoji, very
// long names), for listings read from a real folder, and for the "unchanged" answer.
#include "desktop/file_browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::desktop {
namespace {

using core::Json;

// What the command answered before the direct writer: the tree, written compactly.
std::string tree_text(const DirectoryContents& contents, bool with_token) {
  Json tree = to_json(contents);
  if (with_token) tree["token"] = contents.token;
  return core::to_compact_json(tree);
}

TEST(ListingWriter, WritesTheTreeWritersBytesForHostileNames) {
  struct Case {
    const char* label;
    std::string name;
  };
  const Case cases[] = {
      {"plain", "bericht.txt"},
      {"quotes and backslashes", R"(a"b\c\"d.txt)"},
      {"every control byte", [] {
         std::string name;
         for (char c = 1; c < 0x20; ++c) name += c;
         return name + "\x7f.txt";
       }()},
      // Stored names are made valid before they reach the writer; raw bytes that slip
      // through are still written as the tree writer writes them (U+FFFD).
      {"ill-formed UTF-8", "caf\xe9 \xff\xfe \xc3 \xed\xa0\x80.txt"},
      {"U+FFFD as read_directory leaves it", "caf\xef\xbf\xbd.txt"},
      {"emoji and combining marks", "\xf0\x9f\x98\x80 Gr\xc3\xbc\xc3\x9f""e e\xcc\x81.PDF"},
      {"slash-like and JSON-like", "</script>{\"x\":[1]}\\u0000"},
      {"very long", std::string(4000, 'n') + "\xf0\x9f\x93\x81" + std::string(300, '"')},
      {"empty", ""},
  };
  DirectoryContents all;
  all.path = "/tmp/Gro\xc3\x9f \"Ordner\"\\";
  all.name = "Gro\xc3\x9f \"Ordner\"\\";
  all.token = "3-00ff00ff00ff00ff";
  for (const Case& c : cases) {
    FileEntry entry;
    entry.name = c.name;
    entry.path = join_path(all.path, c.name);
    entry.entry_type = c.name.size() % 2 ? "directory" : "file";
    entry.size = c.name.size() % 2 ? 0 : 18446744073709551615ull;
    entry.modified = "31.12.2026 23:59";
    entry.extension = "txt";
    entry.children_count = c.name.size() % 2 ? 4294967295u : 0;
    // The reason is written only where there is one, the own level only where it is true.
    entry.level = c.name.size() % 3 ? "yellow" : "red";
    entry.level_reason = c.name.size() % 3 ? "" : "protected";
    entry.level_own = c.name.size() % 3 == 1;
    DirectoryContents one = all;
    one.entries = {entry};
    for (bool with_token : {false, true}) {
      EXPECT_EQ(to_compact_json(one, with_token).text, tree_text(one, with_token)) << c.label << " " << with_token;
    }
    all.entries.push_back(entry);
  }
  EXPECT_EQ(to_compact_json(all, true).text, tree_text(all, true));
  DirectoryContents empty;
  empty.path = "/";
  empty.name = "/";
  EXPECT_EQ(to_compact_json(empty, false).text, tree_text(empty, false));
}

class ListingWriterOnDisk : public testing::AppDataTest {};

TEST_F(ListingWriterOnDisk, ReadFoldersAndTheUnchangedAnswerAreWrittenAsBefore) {
  const std::string dir = make_temp_dir("listing \"writer\"");
  std::filesystem::create_directories(dir + "/Unter\\ordner/innen");
  for (const std::string name : {"a\"b.txt", "tab\there.md", "\xff\xfe.bin", "\xf0\x9f\x98\x80.png", "LEISE.TXT"}) {
    std::ofstream(dir + "/" + name) << name;
  }
  auto contents = read_directory(dir);
  ASSERT_OK(contents);
  ASSERT_EQ(contents->entries.size(), 6u);
  EXPECT_EQ(to_compact_json(*contents, false).text, tree_text(*contents, false));

  // A stale token: the whole listing with its token; the held one: "unchanged".
  auto changed = read_directory_since(dir, "0-0000000000000000");
  ASSERT_OK(changed);
  EXPECT_EQ(changed->text, tree_text(*contents, true));
  auto same = read_directory_since(dir, contents->token);
  ASSERT_OK(same);
  EXPECT_EQ(same->text, core::to_compact_json(Json{{"path", contents->path},
                                                   {"name", contents->name},
                                                   {"token", contents->token},
                                                   {"unchanged", true}}));
  auto missing = read_directory_since(dir + "/fehlt", contents->token);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Pfad existiert nicht: " + dir + "/fehlt");
}

}  // namespace
}  // namespace tarvo::desktop
