// prepare_for_editing at every level: red and yellow refused (as written and where the
// file really lies), green and teal answered directly without writing, orange through
// the copy that is set green; the copy never replaces a user's own file of that name;
// the 50,000-byte text cut; Office, binary and unreadable texts.
#include "tools_change/prepare_for_editing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/state_snapshot.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_read/outcome_text.h"
#include "zip/archive_writer.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
using ::testing::StartsWith;
using testing::outcome_text;
using testing::record_for;
namespace fs = std::filesystem;

// Builds the smallest document the tests need: a zip with one paragraph in word/document.xml. The
// text goes into the XML unescaped, so callers must not pass & or <. EXPECT is used because ASSERT
// cannot stand in a function that returns a value; if finish() fails, the empty string makes the
// caller's comparisons fail.
std::string docx_with(const std::string& text) {
  zip::ArchiveWriter writer;
  EXPECT_OK(writer.start_entry("word/document.xml"));
  EXPECT_OK(writer.write("<w:document><w:body><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body></w:document>"));
  auto bytes = writer.finish();
  return bytes.ok() ? *bytes : std::string();
}

class PrepareTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    dir_ = shared_folder();
  }
  void levels(Json permissions) { state(items_state({{"permissions", std::move(permissions)}})); }
  // Answers and errors both come back as one string, errors with their code in front, such as
  // "-32004 ...", so a single comparison covers either kind.
  static std::string prepare(const std::string& path) { return outcome_text(handle_prepare_for_editing(record_for("prepare_for_editing", {{"path", path}}))); }
  std::string dir_;
};

TEST_F(PrepareTest, EachLevel) {
  const std::string outside = make_temp_dir("draussen");
  shared_file("rot.txt", "r");
  shared_file("gelb.txt", "g");
  shared_file("teal.txt", "teal text");
  shared_file("gruen.txt", "gruen text");
  shared_file("foto.png", "\x89PNG");
  shared_file("teal.png", "\x89PNG");
  // "PK" is valid UTF-8, so the binary answer expected for this file cannot come from a failed
  // text decoding.
  shared_file("ARCHIV.ZIP", "PK");
  fs::create_directory(dir_ + "/ordner");
  fs::create_directory(dir_ + "/orange-ordner");
  std::ofstream(outside + "/gelb-draussen.txt") << "x";
  fs::create_symlink(dir_ + "/gelb.txt", dir_ + "/link-auf-gelb.txt");
  // gelb.txt gets no entry, which leaves it at yellow. The link to it is stored green, so that row
  // passes only if the level is also checked where the link leads.
  levels({{dir_ + "/rot.txt", "red"}, {dir_ + "/teal.txt", "teal"}, {dir_ + "/gruen.txt", "green"},
          {dir_ + "/foto.png", "orange"}, {dir_ + "/teal.png", "teal"}, {dir_ + "/ARCHIV.ZIP", "green"},
          {dir_ + "/ordner", "green"}, {dir_ + "/orange-ordner", "orange"}, {dir_ + "/fehlt-rot", "red"},
          {dir_ + "/link-auf-gelb.txt", "green"}});

  // The level is judged before existence: a missing path stored red gets the same refusal as an
  // existing red file, while one below the green folder is reported as not found. A read failure
  // on a green path stays inside a normal answer, because there is nothing to prepare. On an
  // orange folder it is an error, since the copy itself cannot be made. An orange picture is still
  // copied, although no text can be shown.
  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } cases[] = {
      {"red", dir_ + "/rot.txt", "⚠ Blockiert: Berechtigung 'red' (min. orange)."},
      {"missing in red", dir_ + "/fehlt-rot", "⚠ Blockiert: Berechtigung 'red' (min. orange)."},
      {"yellow", dir_ + "/gelb.txt", "⚠ Blockiert: Berechtigung 'yellow' (min. orange)."},
      // A green link to a yellow file: the file's own level wins.
      {"green link to yellow", dir_ + "/link-auf-gelb.txt", "⚠ Blockiert: Berechtigung 'yellow' (min. orange)."},
      {"missing", dir_ + "/ordner/fehlt.txt", "⚠ Datei nicht gefunden: " + dir_ + "/ordner/fehlt.txt"},
      {"teal", dir_ + "/teal.txt", "Datei (direkt bearbeitbar): " + dir_ + "/teal.txt\n---\nteal text"},
      {"green via file address", "file://" + dir_ + "/gruen.txt", "Datei (direkt bearbeitbar): " + dir_ + "/gruen.txt\n---\ngruen text"},
      {"teal picture", dir_ + "/teal.png",
       "Datei (direkt bearbeitbar): " + dir_ + "/teal.png\n---\n[Binaerdatei: Textextraktion nicht moeglich. Nutze read_file mit content_encoding=base64.]"},
      {"upper-case binary", dir_ + "/ARCHIV.ZIP",
       "Datei (direkt bearbeitbar): " + dir_ + "/ARCHIV.ZIP\n---\n[Binaerdatei: Textextraktion nicht moeglich. Nutze read_file mit content_encoding=base64.]"},
      {"green folder", dir_ + "/ordner", "Datei (direkt bearbeitbar): " + dir_ + "/ordner\n---\n[Lesefehler: Is a directory]"},
      {"orange folder", dir_ + "/orange-ordner", "-32004 Lesen fehlgeschlagen: Is a directory\nDatei: " + dir_ + "/orange-ordner"},
      {"orange picture", dir_ + "/foto.png",
       "Kopie: " + dir_ + "/foto_Kopie.png\n---\n[Binaerdatei: Textextraktion nicht moeglich. Kopie wurde erstellt.]"},
      {"outside", outside + "/gelb-draussen.txt", "⚠ Blockiert: Berechtigung 'yellow' (min. orange)."},
      {"no argument", "", ""},
  };
  for (const auto& c : cases) {
    if (c.path.empty()) continue;
    EXPECT_EQ(prepare(c.path), c.expected) << c.name;
  }
  // prepare() sends a path each time, so the call without arguments builds its record directly.
  EXPECT_EQ(outcome_text(handle_prepare_for_editing(record_for("prepare_for_editing", Json::object()))), "-32602 Parameter 'uri' oder 'path' fehlt");
  // Green and teal write nothing.
  EXPECT_FALSE(fs::exists(dir_ + "/teal_Kopie.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/gruen_Kopie.txt"));
  // levels() gave the copy no entry, so this one can only come from the call that made the copy.
  EXPECT_EQ(stored_level(dir_ + "/foto_Kopie.png"), "green");
}

TEST_F(PrepareTest, OrangeCopyIsMadeSetGreenAndRemade) {
  const std::string original = shared_file("Bericht.docx", docx_with("Erster Stand"));
  const std::string copy = dir_ + "/Bericht_Kopie.docx";
  levels({{original, "orange"}});

  EXPECT_EQ(prepare(original), "Kopie: " + copy + "\n---\nErster Stand");
  // The copy has to match byte for byte; comparing only the extracted text would miss a document
  // that was rebuilt on the way.
  EXPECT_EQ(testing::file_text(copy), testing::file_text(original));
  EXPECT_EQ(stored_level(copy), "green");
  EXPECT_EQ(stored_level(original), "orange");

  // A second call replaces the earlier copy with the original's current content.
  std::ofstream(original, std::ios::binary | std::ios::trunc) << docx_with("Zweiter Stand");
  // Replacing is allowed here because the first call stored the copy as green. That stored entry
  // is what sets it apart from a user's file that happens to have the same name.
  EXPECT_EQ(prepare(original), "Kopie: " + copy + "\n---\nZweiter Stand");
  EXPECT_EQ(testing::file_text(copy), testing::file_text(original));

  // "uri" wins over "path"; the copy is named in the interface language.
  write_state(items_state({{"permissions", {{original, "orange"}}}, {"profile", {{"sprache", "English"}}}}));
  core::invalidate_state_cache();
  // "/nirgends" does not exist, so an answer about the copy shows that "uri" was the one used.
  EXPECT_THAT(outcome_text(handle_prepare_for_editing(record_for("prepare_for_editing", {{"uri", original}, {"path", "/nirgends"}}))),
              StartsWith("Kopie: " + dir_ + "/Bericht_Copy.docx\n---\n"));
}

TEST_F(PrepareTest, NeverOverwritesAUsersOwnFile) {
  const std::string outside = make_temp_dir("draussen");
  const std::string a = shared_file("a.txt", "neu");
  const std::string b = shared_file("b.txt", "neu");
  const std::string c = shared_file("c.txt", "neu");
  const std::string d = shared_file("d.txt", "neu");
  shared_file("a_Kopie.txt", "EIGENE DATEI");  // inherits green from the folder only
  shared_file("b_Kopie.txt", "EIGENE DATEI");  // stored yellow
  std::ofstream(outside + "/ziel.txt") << "DRAUSSEN";
  fs::create_symlink(outside + "/ziel.txt", dir_ + "/c_Kopie.txt");  // a link leading out
  // A check that follows links would find nothing at this name and take it as free, and writing
  // the copy would then create fehlt.txt outside the share.
  fs::create_symlink(outside + "/fehlt.txt", dir_ + "/d_Kopie.txt");  // a dangling link leading out
  // The green on the folder gives a_Kopie.txt a green level by inheritance, so the test tells that
  // apart from an entry of its own. Both links do have their own green entry and must be refused
  // for being links. The orange entries on a to d override the folder's green; without them the
  // files would be answered directly and no copy would be tried.
  levels({{dir_, "green"}, {a, "orange"}, {b, "orange"}, {c, "orange"}, {d, "orange"}, {dir_ + "/b_Kopie.txt", "yellow"},
          {dir_ + "/c_Kopie.txt", "green"}, {dir_ + "/d_Kopie.txt", "green"}});

  const std::string refusal = " existiert bereits und ist keine Orange-Kopie. Benenne die Datei um oder verschiebe sie, dann erneut versuchen.";
  EXPECT_EQ(prepare(a), "⚠ Kopie nicht erstellt: " + dir_ + "/a_Kopie.txt" + refusal);
  EXPECT_EQ(prepare(b), "⚠ Kopie nicht erstellt: " + dir_ + "/b_Kopie.txt" + refusal);
  EXPECT_EQ(prepare(c), "⚠ Kopie nicht erstellt: " + dir_ + "/c_Kopie.txt" + refusal);
  EXPECT_EQ(prepare(d), "⚠ Kopie nicht erstellt: " + dir_ + "/d_Kopie.txt" + refusal);
  // The refusal text alone would not show a write that happened before it, so the contents are
  // checked as well, including the file behind the link.
  EXPECT_EQ(testing::file_text(dir_ + "/a_Kopie.txt"), "EIGENE DATEI");
  EXPECT_EQ(testing::file_text(dir_ + "/b_Kopie.txt"), "EIGENE DATEI");
  EXPECT_EQ(testing::file_text(outside + "/ziel.txt"), "DRAUSSEN");
  // Nothing may be created through the dangling link either.
  EXPECT_FALSE(fs::exists(outside + "/fehlt.txt"));
}

TEST_F(PrepareTest, TextIsCutAtFiftyThousandBytes) {
  const std::string big = shared_file("gross.txt", std::string(60'000, 'a'));
  const std::string exact = shared_file("genau.txt", std::string(50'000, 'b'));
  // A three-byte character starting at byte 49,999 does not fit.
  const std::string wide = shared_file("breit.txt", std::string(49'999, 'c') + "€" + "dd");
  // In UTF-8 the byte E4 opens a three-byte character, but the "s" after it cannot continue one,
  // so the file is not valid text.
  const std::string latin1 = shared_file("latin1.txt", "K\xe4se");
  levels({{dir_, "green"}});
  const std::string head = "Datei (direkt bearbeitbar): ";
  // The notice follows the first 50,000 bytes after an empty line and gives the limit and the full
  // size, here 50000 of 60000.
  EXPECT_EQ(prepare(big), head + big + "\n---\n" + std::string(50'000, 'a') + "\n\n[Gekuerzt: 50000 von 60000 Zeichen]");
  // A file of exactly 50,000 bytes is complete, so it must carry no notice.
  EXPECT_EQ(prepare(exact), head + exact + "\n---\n" + std::string(50'000, 'b'));
  // The notice names the limit of 50000 although 49,999 bytes were kept, and both of its numbers
  // count bytes: the euro sign adds three to the total.
  EXPECT_EQ(prepare(wide), head + wide + "\n---\n" + std::string(49'999, 'c') + "\n\n[Gekuerzt: 50000 von 50004 Zeichen]");
  // The decoding failure takes the place of the text, while the head still says that the file can
  // be edited directly.
  EXPECT_EQ(prepare(latin1), head + latin1 + "\n---\n[Lesefehler: stream did not contain valid UTF-8]");
  EXPECT_FALSE(fs::exists(dir_ + "/gross_Kopie.txt"));
}

}  // namespace
}  // namespace tarvo::tools_change
