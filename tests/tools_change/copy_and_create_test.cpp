// copy_file and create_directory at each level: the copy named in the interface language
// and set green, never over a user's own file, only from an active item; folders made
// with their parents, an existing one reported, links that lead out never followed.
#include "tools_change/copy_and_create.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "tests/tools_change/item_fixture.h"
#include "tools_change/prepare_for_editing.h"
#include "tools_change/save_file.h"
#include "tools_change/write_file.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
namespace fs = std::filesystem;

using ToolHandler = mcp::ToolOutcome (*)(const mcp::CallRecord&);

// Runs the two handlers and compares their whole answer texts. The answers quote full paths, so
// at() builds both the input and the expected path.
class CopyCreateTest : public testing::ItemTest {
 protected:
  std::string at(const std::string& relative) const { return dir_ + "/" + relative; }
  std::string copy(Json arguments) { return run(handle_copy_file, "copy_file", std::move(arguments)); }
  std::string create(const std::string& path) {
    return run(handle_create_directory, "create_directory", {{"path", path}});
  }
};

// Every tool that makes a copy of an orange file (or copy_file of any file) sets the copy
// green where the copy really lies, whatever spelling the file was named in: the copy
// spelled plainly is green, and a later change of it changes the copy itself.
TEST_F(CopyCreateTest, ACopyIsGreenInEverySpellingOfItsPlace) {
  // Each tool runs with each spelling, so a tool that stores the level under the path as typed
  // fails here even if the others resolve it first.
  const struct {
    const char* tool;
    Json arguments;  // besides "path"
    ToolHandler handler;
  } tools[] = {
      {"write_file", {{"content", "NEU"}}, handle_write_file},
      {"save_file", {{"content", "NEU"}}, handle_save_file},
      {"prepare_for_editing", Json::object(), handle_prepare_for_editing},
      {"copy_file", Json::object(), handle_copy_file},
  };
  // All of these name the one file o/a.txt. The plain spelling of its copy is therefore always
  // o/a_Kopie.txt, whichever row is running.
  const struct {
    const char* name;
    std::string path;
  } spellings[] = {
      {"//", dir_ + "//o/a.txt"},
      {"///", dir_ + "///o///a.txt"},
      {"./", dir_ + "/./o/./a.txt"},
      {"..", dir_ + "/c/../o/a.txt"},
      {"a folder that is a link", dir_ + "/verweis/a.txt"},
  };
  for (const auto& tool : tools) {
    for (const auto& spelling : spellings) {
      SCOPED_TRACE(std::string(tool.tool) + ", " + spelling.name);
      // Starts every pair from an empty folder. A copy left by the pair before would otherwise
      // satisfy the exists check below even if this tool made none.
      fs::remove_all(dir_);
      // The ".." spelling walks through c, so the folder must exist or the system can't resolve
      // the path.
      fs::create_directories(at("c"));
      put("o/a.txt", "ORIGINAL");
      fs::create_symlink(at("o"), at("verweis"));
      // The folder o is orange, so a copy inside it would inherit orange. It can only resolve to
      // green through an entry of its own.
      levels({{dir_, "green"}, {at("o"), "orange"}});
      Json arguments = tool.arguments;
      arguments["path"] = spelling.path;
      run(tool.handler, tool.tool, arguments);
      const std::string copy_path = at("o/a_Kopie.txt");
      ASSERT_TRUE(fs::exists(copy_path));
      auto snapshot = core::cached_state_snapshot();
      ASSERT_TRUE(snapshot.ok()) << snapshot.error();
      EXPECT_EQ(core::resolve_permission(copy_path, *snapshot).text(), "green");
      // The second write shows what the stored level is for. Were the copy still orange, this
      // write would go to a_Kopie_Kopie.txt and leave the copy's text as it was.
      run(handle_write_file, "write_file", {{"path", copy_path}, {"content", "ZWEITE"}});
      EXPECT_EQ(testing::file_text(copy_path), "ZWEITE");
      EXPECT_EQ(testing::file_text(at("o/a.txt")), "ORIGINAL");
      EXPECT_FALSE(fs::exists(at("o/a_Kopie_Kopie.txt")));
    }
  }
}

// One set of files serves all rows, and the rows run in order before the files and stored levels
// are checked.
TEST_F(CopyCreateTest, CopyAtEachLevel) {
  const std::string outside = make_temp_dir("draussen");
  const std::string inactive = make_temp_dir("inaktiv");
  std::ofstream(outside + "/fremd.txt") << "fremd";
  std::ofstream(inactive + "/i.txt") << "i";
  put("rot.txt");
  put("gelb.txt");
  put("orange.txt", "O");
  put("teal.txt", "T");
  put("Bericht.docx", "B");
  put("eigen.txt", "neu");
  put("eigen_Kopie.txt", "EIGENE DATEI");
  fs::create_directory(at("ordner"));
  fs::create_symlink(outside + "/fremd.txt", at("raus.txt"));
  // The link is set green below while its target is yellow. The expected answer names yellow, so a
  // level given to a link can't raise that of the file behind it.
  fs::create_symlink(at("gelb.txt"), at("link-gelb.txt"));
  // The inactive folder is green on purpose: its level alone would allow the copy, so the refusal
  // can only come from the item being switched off.
  levels({{dir_, "green"}, {at("rot.txt"), "red"}, {at("gelb.txt"), "yellow"}, {at("orange.txt"), "orange"},
          {at("teal.txt"), "teal"}, {at("link-gelb.txt"), "green"}, {inactive, "green"}},
         Json::array({{{"type", "folder"}, {"name", "Aus"}, {"path", inactive}, {"kiActive", false}}}));

  // The same outside file is refused with two different levels: yellow when named by its own path,
  // red when reached through a link inside the shared folder. In the file address row, "path"
  // names the red file, so the row would be blocked if "path" were the one used. The folder row
  // passes the level check and fails only on reading.
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no source", Json::object(), "-32602 Parameter 'uri' oder 'path' fehlt"},
      {"red", {{"path", at("rot.txt")}}, "⚠ Blockiert: Berechtigung 'red' (min. orange)."},
      {"yellow", {{"path", at("gelb.txt")}}, "⚠ Blockiert: Berechtigung 'yellow' (min. orange)."},
      {"green link to a yellow file", {{"path", at("link-gelb.txt")}}, "⚠ Blockiert: Berechtigung 'yellow' (min. orange)."},
      {"link leading out", {{"path", at("raus.txt")}}, "⚠ Blockiert: Berechtigung 'red' (min. orange)."},
      {"outside", {{"path", outside + "/fremd.txt"}}, "⚠ Blockiert: Berechtigung 'yellow' (min. orange)."},
      // The source must lie in an active item, even at a level that allows the copy.
      {"inactive item", {{"path", inactive + "/i.txt"}}, "⚠ Quelldatei liegt nicht in einem aktiven Tarvo-Ordner."},
      {"missing", {{"path", at("fehlt.txt")}}, "⚠ Quelldatei nicht gefunden: " + at("fehlt.txt")},
      {"folder", {{"path", at("ordner")}}, "-32004 Lesen fehlgeschlagen: Is a directory\nDatei: " + at("ordner")},
      {"orange", {{"path", at("orange.txt")}}, "Kopie: " + at("orange_Kopie.txt")},
      // "uri" wins over "path" and may be a file address.
      {"teal by file address", {{"uri", "file://" + at("teal.txt")}, {"path", at("rot.txt")}}, "Kopie: " + at("teal_Kopie.txt")},
      {"green", {{"path", at("Bericht.docx")}}, "Kopie: " + at("Bericht_Kopie.docx")},
      {"a user's own file of the copy's name",
       {{"path", at("eigen.txt")}},
       "⚠ Kopie nicht erstellt: " + at("eigen_Kopie.txt") +
           " existiert bereits und ist keine Orange-Kopie. Benenne die Datei um oder verschiebe sie, dann erneut versuchen."},
  };
  for (const auto& c : cases) EXPECT_EQ(copy(c.arguments), c.expected) << c.name;
  EXPECT_EQ(testing::file_text(at("orange_Kopie.txt")), "O");
  // The refused copy must leave the user's file untouched, not just report the clash.
  EXPECT_EQ(testing::file_text(at("eigen_Kopie.txt")), "EIGENE DATEI");
  EXPECT_FALSE(fs::exists(at("ordner_Kopie")));
  // Read back from the state after all rows. A copy without an entry yields "" here and fails,
  // even though the green parent folder would make it resolve to green.
  const Json stored = stored_levels();
  for (const char* made : {"orange_Kopie.txt", "teal_Kopie.txt", "Bericht_Kopie.docx"})
    EXPECT_EQ(stored.value(at(made), ""), "green") << made;

  // A second copy replaces the first; the copy is named in the interface language.
  std::ofstream(at("orange.txt"), std::ios::trunc) << "O2";
  // This name is taken too, yet the copy goes through, unlike eigen_Kopie.txt above: the file
  // there was made by the tool and has a stored level, the user's file has none.
  EXPECT_EQ(copy({{"path", at("orange.txt")}}), "Kopie: " + at("orange_Kopie.txt"));
  EXPECT_EQ(testing::file_text(at("orange_Kopie.txt")), "O2");
  // Changes the state as it now stands instead of building a new one, so the levels stored for the
  // copies so far are kept.
  Json with_language = core::Json::parse(read_text(state_path()));
  with_language["profile"] = {{"sprache", "English"}};
  state(with_language);
  // The German copy from before is still there, but the English name is a different file, so
  // nothing clashes.
  EXPECT_EQ(copy({{"path", at("Bericht.docx")}}), "Kopie: " + at("Bericht_Copy.docx"));
}

TEST_F(CopyCreateTest, CreateDirectory) {
  const std::string outside = make_temp_dir("draussen");
  const std::string inactive = make_temp_dir("inaktiv");
  put("datei.txt");
  fs::create_directories(at("da"));
  fs::create_directories(at("gelb"));
  fs::create_symlink(outside, at("raus"));
  // The target doesn't exist, so the link can't be followed to a real folder. Making the missing
  // parents through it would create fehlt outside the shared folder.
  fs::create_symlink(outside + "/fehlt", at("haengt"));
  // The teal folder has a level but isn't on disk yet, so the row below it shows that a level
  // counts for a path before the folder exists, and that the missing parent is made along with x.
  levels({{dir_, "green"}, {at("gelb"), "yellow"}, {at("teal"), "teal"}, {inactive, "green"}},
         Json::array({{{"type", "folder"}, {"name", "Aus"}, {"path", inactive}, {"kiActive", false}}}));

  // A path that leads out through a link gets the same answer as one that is outside from the
  // start, and the answer quotes the path as asked, not the link's target. The percent-encoded row
  // is decoded first: "mit%20leer" makes "mit leer". The two rows about datei.txt pass the level
  // check and carry the system's own error text.
  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } cases[] = {
      {"existing", at("da"), "📁 Ordner existiert bereits: " + at("da")},
      {"with every missing parent", at("neu/a/b"), "✅ Ordner erstellt: " + at("neu/a/b")},
      {"percent-encoded", at("mit%20leer"), "✅ Ordner erstellt: " + at("mit leer")},
      {"below teal", at("teal/x"), "✅ Ordner erstellt: " + at("teal/x")},
      {"below yellow", at("gelb/x"), "⚠ Blockiert: Berechtigung 'yellow' (min. gruen). Pfad: " + at("gelb/x")},
      {"outside", outside + "/x", "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + outside + "/x"},
      {"inactive item", inactive + "/x", "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + inactive + "/x"},
      // A file address is not converted here.
      {"file address", "file://" + at("y"), "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: file://" + at("y")},
      {"a file of that name", at("datei.txt"), "-32004 Ordner konnte nicht erstellt werden: File exists"},
      {"below a file", at("datei.txt/x"), "-32004 Ordner konnte nicht erstellt werden: Not a directory"},
      {"through a link leading out", at("raus/x"), "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + at("raus/x")},
      {"through a dangling link", at("haengt/x"), "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + at("haengt/x")},
  };
  for (const auto& c : cases) EXPECT_EQ(create(c.path), c.expected) << c.name;
  EXPECT_EQ(run(handle_create_directory, "create_directory", Json::object()), "-32602 Parameter 'path' fehlt");
  EXPECT_TRUE(fs::is_directory(at("neu/a/b")));
  EXPECT_FALSE(fs::exists(at("gelb/x")));
  // Covers both links at once: neither x behind raus nor fehlt behind haengt may have been made
  // here, nor the x asked for by its direct path.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_empty(inactive));
  // No level is stored for a new folder.
  EXPECT_EQ(stored_levels().size(), 4u);
}

}  // namespace
}  // namespace tarvo::tools_change
