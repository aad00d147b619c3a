// list_files: paging at the page size, offsets past the end, groups and display paths,
// the tree with its depth limit and order, name patterns and folder filters, the answers
// when nothing matches (inactive items, unknown folders), and links that lead out.
#include "tools_read/list_files.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/mcp/mcp_fixture.h"
#include "tests/tools_read/outcome_text.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::outcome_text;
using testing::record_for;
namespace fs = std::filesystem;

// Each test puts real files on disk, describes the shares with state() and compares the text that
// list() gets from handle_list_files. The answers carry absolute paths, so the expected texts are
// built from dir_ and other folders made for the test.
class ListFilesTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    dir_ = shared_folder();
  }
  // Missing parent folders are created first, because the stream would not create them. Binary
  // mode writes the bytes unchanged, and the temporary stream closes at the end of the statement,
  // so the file is complete before a listing looks for it.
  void file(const std::string& folder, const std::string& relative, const std::string& bytes = "x") {
    fs::create_directories(fs::path(folder + "/" + relative).parent_path());
    std::ofstream(folder + "/" + relative, std::ios::binary) << bytes;
  }
  // The type stays "folder" even when the path is a single file, as with "notiz.md" below. Passing
  // false for active makes a switched-off item, which the hint tests need.
  static Json item(const std::string& name, const std::string& path, bool active = true) {
    return {{"type", "folder"}, {"name", name}, {"path", path}, {"kiActive", active}};
  }
  // Without arguments this asks for the flat list from its start with no filter. Errors come back
  // as text too, with the code in front, so a test can compare them like any other answer.
  static std::string list(Json arguments = Json::object()) { return outcome_text(handle_list_files(record_for("list_files", arguments))); }

  // Root of the share that the answers call "Geteilt".
  std::string dir_;
};

// Walks the text from one "\n" to the next and compares only at line starts: "a\nab" with start
// "a" gives 2. compare() stops at the end of the text, so a last line shorter than start is simply
// unequal. A closing "\n" adds no further line, and an empty text gives 0.
size_t count_lines_starting(const std::string& text, const std::string& start) {
  size_t n = 0, pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (text.compare(pos, start.size(), start) == 0) ++n;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return n;
}

// 301 files are one full page plus one. The checks count marked lines instead of naming files, so
// they do not depend on which file ends up on the second page.
TEST_F(ListFilesTest, PagesOfThreeHundred) {
  for (int i = 0; i < 301; ++i) file(dir_, fmt::format("f{:03}.txt", i));
  state(items_state());

  const std::string first = list();
  EXPECT_THAT(first, ::testing::StartsWith("Dateien 1-300 von 301:\n\n📁 Geteilt [" + dir_ + "]:\n"));
  EXPECT_EQ(count_lines_starting(first, "  👁 f"), 300u);
  // The head line counts from 1, the offset from 0: after files 1-300 the next page starts at
  // offset=300, which is file 301.
  EXPECT_THAT(first, ::testing::EndsWith("\n\n➡ Weitere 1 Dateien mit offset=300"));

  const std::string last = list({{"offset", 300}});
  EXPECT_THAT(last, ::testing::StartsWith("Dateien 301-301 von 301:\n\n📁 Geteilt [" + dir_ + "]:\n  👁 f"));
  EXPECT_EQ(count_lines_starting(last, "  👁 f"), 1u);
  EXPECT_THAT(last, Not(HasSubstr("Weitere")));

  // An offset equal to the total is already past the end, since the last valid one is 300.
  EXPECT_EQ(list({{"offset", 301}}), "Offset 301 ueberschreitet Gesamtzahl 301.");
  // 2^63 does not fit a signed 64-bit number. It must be reported as too large with its digits
  // intact, not turn negative and count as absent like -5 below.
  EXPECT_EQ(list({{"offset", Json(uint64_t{1} << 63)}}), fmt::format("Offset {} ueberschreitet Gesamtzahl 301.", uint64_t{1} << 63));
  // A negative or fractional offset counts as absent.
  EXPECT_EQ(list({{"offset", -5}}), first);
  EXPECT_EQ(list({{"offset", 1.5}}), first);

  // Exactly one full page remains, the case in which a hint to a further page would lead to
  // nothing.
  fs::remove(dir_ + "/f300.txt");
  // The file was removed without a new state() call, so the cached state is dropped by hand before
  // the next listing.
  core::invalidate_state_cache();
  const std::string exact = list();
  EXPECT_THAT(exact, ::testing::StartsWith("Dateien 1-300 von 300:\n"));
  EXPECT_THAT(exact, Not(HasSubstr("Weitere")));
}

TEST_F(ListFilesTest, GroupsMarksAndDisplayPaths) {
  const std::string second = make_temp_dir("zweiter");
  const std::string single = make_temp_dir("einzeln") + "/notiz.md";
  file(dir_, "sub/a.txt");
  file(second, "b.txt");
  std::ofstream(single) << "x";
  state({{"items", {item("Geteilt", dir_), item("Zweiter", second), item("Notiz", single)}},
         {"permissions", {{dir_ + "/sub/a.txt", "red"}, {second, "green"}, {single, "teal"}}}});

  // Groups follow the order of the items in the state. The level set on the second folder reaches
  // b.txt inside it, and an item that is itself a file shows its full path because no relative one
  // exists. The flat list writes the bare signs, while the tree adds a variation selector to the
  // pencil and the shield.
  EXPECT_EQ(list(), "Dateien 1-3 von 3:\n\n📁 Geteilt [" + dir_ + "]:\n  🚫 sub/a.txt\n\n📁 Zweiter [" + second +
                        "]:\n  \u270F b.txt\n\n📁 Notiz [" + single + "]:\n  \U0001F6E1 " + single);
}

// A level stored under a decomposed key (a hand-edited or imported state) for a folder
// whose name on disk is decomposed marks every file below it, in the list and the tree.
TEST_F(ListFilesTest, ALevelStoredDecomposedMarksTheFilesBelowItsFolder) {
  const std::string cafe = "Cafe\xcc\x81";
  file(dir_, cafe + "/karte.txt");
  file(dir_, cafe + "/unter/rezept.txt");
  file(dir_, "frei.txt");
  // Green on the share is the contrast: if the red key missed its folder, the files below would
  // inherit green and show the pencil, as frei.txt does.
  state(items_state({{"permissions", {{dir_, "green"}, {dir_ + "/" + cafe, "red"}}}}));
  const std::string listed = list();
  EXPECT_THAT(listed, HasSubstr("\n  🚫 " + cafe + "/karte.txt"));
  EXPECT_THAT(listed, HasSubstr("\n  🚫 " + cafe + "/unter/rezept.txt"));
  EXPECT_THAT(listed, HasSubstr("\n  \u270F frei.txt"));
  const std::string tree = list({{"format", "tree"}});
  EXPECT_THAT(tree, HasSubstr("[🚫] karte.txt"));
  EXPECT_THAT(tree, HasSubstr("[🚫] rezept.txt"));
  EXPECT_THAT(tree, Not(HasSubstr("[✏️] karte.txt")));
}

TEST_F(ListFilesTest, TreeDepthOrderAndLegend) {
  file(dir_, "a/b/c.txt");
  file(dir_, "z.txt");
  file(dir_, "B/y.txt");
  const std::string single = make_temp_dir("einzeln") + "/notiz.md";
  std::ofstream(single) << "x";
  // Only z.txt has a level of its own; c.txt shows the eye of the default level.
  state({{"items", {item("Geteilt", dir_), item("Notiz", single)}}, {"permissions", {{dir_ + "/z.txt", "green"}}}});

  const std::string legend = "\n\nLegende: 👁=lesen 📋=kopieren ✏️=bearbeiten 🛡️=bearbeiten+backup 🚫=gesperrt";
  // "B" sorts before "a" (bytes); folders come before the files of the same folder.
  EXPECT_EQ(list({{"format", "tree"}, {"max_depth", 1}}),
            "4 Dateien:\n\n📁 Geteilt (3 Dateien)\n  " + dir_ +
                "\n  ├── 📁 B/ (1 Dateien)\n  │     … (max_depth erreicht)\n  ├── 📁 a/ (1 Dateien)\n  │     … "
                "(max_depth erreicht)\n  └── [✏️] z.txt\n\n📁 Notiz (1 Dateien)\n  " +
                single + legend);
  // The pattern ignores case, and the counts cover matching files only, so "B" and z.txt vanish.
  // Below a last entry the indent is blank, with no vertical bar.
  EXPECT_EQ(list({{"format", "tree"}, {"name_pattern", "C.TXT"}}),
            "1 Dateien (gefiltert):\n\n📁 Geteilt (1 Dateien)\n  " + dir_ +
                "\n  └── 📁 a/ (1 Dateien)\n      └── 📁 b/ (1 Dateien)\n          └── [👁] c.txt" + legend);
  // Depth 2 opens a but not b; offset plays no part; "Tree" is not "tree".
  EXPECT_EQ(list({{"format", "tree"}, {"name_pattern", "c.txt"}, {"max_depth", 2}, {"offset", 99}}),
            "1 Dateien (gefiltert):\n\n📁 Geteilt (1 Dateien)\n  " + dir_ +
                "\n  └── 📁 a/ (1 Dateien)\n      └── 📁 b/ (1 Dateien)\n            … (max_depth erreicht)" + legend);
  // An unknown format falls back to the flat list, here with all four files of both items.
  EXPECT_THAT(list({{"format", "Tree"}}), ::testing::StartsWith("Dateien 1-4 von 4:\n"));
}

TEST_F(ListFilesTest, PatternsAndFolderFilters) {
  const std::string other = make_temp_dir("andere");
  file(dir_, "Report.pdf");
  file(dir_, "pdf-notes.txt");
  file(dir_, "sub/tief.txt");
  file(other, "x.txt");
  state({{"items", {item("Geteilt", dir_), item("Andere", other)}}});

  // The folder "leer" is not created on disk: a path inside a share without files gives the plain
  // "nothing found" answer, while a path related to no share gets the list of available folders.
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"pattern in any case", {{"name_pattern", "PDF"}}, "Dateien 1-2 von 2 (gefiltert):"},
      {"* is an ordinary character", {{"name_pattern", "*.pdf"}}, "Keine Dateien gefunden (Filter aktiv)."},
      {"item name in other case", {{"folder", "aNDERE"}}, "Dateien 1-1 von 1 (gefiltert):\n\n📁 Andere [" + other + "]:\n  👁 x.txt"},
      {"path inside a shared folder", {{"folder", dir_ + "/sub"}},
       "Dateien 1-1 von 1 (gefiltert):\n\n📁 Geteilt [" + dir_ + "]:\n  👁 sub/tief.txt"},
      {"empty folder of a shared item", {{"folder", dir_ + "/leer"}}, "Keine Dateien gefunden (Filter aktiv)."},
      {"unrelated path", {{"folder", "/nirgends/da"}},
       "'/nirgends/da' ist kein Tarvo-Ordner (weder Name noch Pfad).\nVerfuegbare Ordner: Geteilt, Andere"},
      // A folder path that contains shared items is related to them.
      {"parent of the shared items", {{"folder", fs::path(dir_).parent_path().string()}, {"name_pattern", "nichts"}},
       "Keine Dateien gefunden (Filter aktiv)."},
  };
  // Only the beginning of each answer is compared, so the case with two hits can leave out the
  // file lines, whose order is not fixed.
  for (const auto& c : cases) {
    const std::string answer = list(c.arguments);
    EXPECT_EQ(answer.substr(0, c.expected.size()), c.expected) << c.name << "\n" << answer;
  }
}

TEST_F(ListFilesTest, NothingSharedAndInactiveHints) {
  EXPECT_EQ(list(), "Keine Dateien in der ZUB freigegeben.");

  const std::string off = make_temp_dir("aus");
  const std::string outside = make_temp_dir("draussen");
  file(dir_, "a.txt");
  file(off, "Bericht.txt");
  file(off, "tief/bericht-2.txt");
  file(off, ".versteckt/bericht-3.txt");  // ignored names are not counted
  file(outside, "bericht-draussen.txt");
  fs::create_symlink(outside, off + "/link-raus");  // a link out is not followed
  fs::create_symlink(off, off + "/tief/schleife");   // a loop ends
  // The active share holds only a.txt, which does not match "bericht", so the search finds nothing
  // there and the hint about switched-off items can appear.
  state({{"items", {item("Geteilt", dir_), item("Aus", off, false)}}});

  // The two hits are Bericht.txt and tief/bericht-2.txt. Following the loop would count them
  // again, and following the link out would add a third file.
  EXPECT_EQ(list({{"name_pattern", "bericht"}}),
            "Keine Dateien in aktiven Ordnern.\n⚠ Aber 2 Treffer in INAKTIVEN Ordnern (KI-Zugriff "
            "deaktiviert).\nAktiviere den KI-Schalter in Tarvo.");
  // Files of a switched-off item never appear in a listing.
  EXPECT_THAT(list(), Not(HasSubstr("Bericht")));

  // With only a switched-off item left, the answer is the same as with no items at all.
  state({{"items", {item("Aus", off, false)}}});
  EXPECT_EQ(list(), "Keine Dateien in der ZUB freigegeben.");
}

TEST_F(ListFilesTest, LinksLeadingOutAreNeverListed) {
  const std::string outside = make_temp_dir("draussen");
  file(outside, "geheim.txt", "VERTRAULICH");
  file(outside, "ordner/innen.txt");
  file(dir_, "echt.txt");
  fs::create_symlink(outside + "/geheim.txt", dir_ + "/link.txt");
  fs::create_symlink(outside + "/ordner", dir_ + "/link-ordner");
  fs::create_symlink(dir_ + "/echt.txt", dir_ + "/innen-link.txt");  // stays inside
  state(items_state());

  // Both formats must leave out the same links.
  for (const Json& arguments : {Json::object(), Json{{"format", "tree"}}}) {
    const std::string answer = list(arguments);
    EXPECT_THAT(answer, HasSubstr("echt.txt")) << answer;
    EXPECT_THAT(answer, HasSubstr("innen-link.txt")) << answer;
    // The leading space matters: without it the pattern would also match "innen-link.txt", which
    // has to be listed. Both formats put a space between the mark and the name.
    EXPECT_THAT(answer, Not(HasSubstr(" link.txt"))) << answer;
    EXPECT_THAT(answer, Not(HasSubstr("link-ordner"))) << answer;
    EXPECT_THAT(answer, Not(HasSubstr("innen.txt"))) << answer;
    EXPECT_THAT(answer, Not(HasSubstr("geheim"))) << answer;
  }
}

TEST_F(ListFilesTest, StateErrorIsAnError) {
  // The broken text is written past the state() helper, so the cache has to be dropped for the
  // listing to read it. Only the start of the message is compared, because the detail after the
  // colon describes the parse error.
  write_app_file("tarvo-state.json", "{kaputt");
  core::invalidate_state_cache();
  EXPECT_THAT(list(), ::testing::StartsWith("-32002 JSON-Fehler in tarvo-state.json: "));
}

}  // namespace
}  // namespace tarvo::tools_read
