// save_file: where a bare or relative name lands among several shared items (and that it
// never climbs out of one), the level rule with the orange copy and the teal backup, the
// size and digest checks that write nothing on a mismatch, the cut-back after a wrong
// digest of an append, the guards, no folders left by a new file not written, and hostile
// spellings and links for new files.
#include "tools_change/save_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/base64.h"
#include "platform/files.h"
#include "tests/support/link_flipper.h"
#include "tests/tools_change/change_fixture.h"
#include "tools_change/content_bytes.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
using testing::file_text;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Takes its argument by value, so the caller's digest stays as it was. The cast to unsigned char
// is needed because std::toupper is undefined for negative values, which a plain char can hold.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Adds a shortcut to the shared fixture. The tests set the levels and the files on disk first,
// then compare the tool's whole answer text, so a change in the wording of an answer fails here
// too.
class SaveFileTest : public testing::ChangeTest {
 protected:
  std::string save(Json arguments) { return call_text("save_file", std::move(arguments)); }
};

// The order of the items matters: a name that no item claims goes to the first active one, Arbeit.
// An existing file, an existing first segment or a matching folder_hint sends it to Projekte
// instead.
TEST_F(SaveFileTest, PlacesRelativeNamesAmongTheActiveItems) {
  const std::string base = make_temp_dir("ablage");
  const std::string a = base + "/Arbeit", b = base + "/Projekte", off = base + "/Aus";
  fs::create_directories(a);
  fs::create_directories(b + "/B-Unterordner");
  fs::create_directories(off);
  // This file exists only below Projekte, so the bare name must be updated there and not be
  // created in Arbeit, although Arbeit comes first.
  std::ofstream(b + "/notiz.txt") << "alt";
  const Json items = Json::array({{{"type", "folder"}, {"name", "Erste"}, {"path", a}, {"kiActive", true}},
                                  {{"type", "folder"}, {"name", "Privat"}, {"path", b}, {"kiActive", true}},
                                  {{"type", "folder"}, {"name", "Ausgeschaltet"}, {"path", off}, {"kiActive", false}}});
  // The switched-off folder is green as well, so a refusal there comes from kiActive being false
  // and not from its level.
  levels({{a, "green"}, {b, "green"}, {off, "green"}}, items);
  const std::string outside = "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: ";
  const struct {
    const char* name;
    Json arguments;
    std::string answer;
    std::string written;  // the file that now holds "x", or "" when none may
  } cases[] = {
      {"bare name existing only in the second", {{"path", "notiz.txt"}}, "✅ aktualisiert (1 B)", b + "/notiz.txt"},
      {"bare name in neither", {{"path", "frisch.txt"}}, "✅ neu erstellt (1 B)", a + "/frisch.txt"},
      {"first segment probed", {{"path", "B-Unterordner/neu.txt"}}, "✅ neu erstellt (1 B)", b + "/B-Unterordner/neu.txt"},
      {"hint in the path, any case", {{"path", "h1.txt"}, {"folder_hint", "PROJEKTE"}}, "✅ neu erstellt (1 B)", b + "/h1.txt"},
      {"hint in the name only", {{"path", "h2.txt"}, {"folder_hint", "privat"}}, "✅ neu erstellt (1 B)", b + "/h2.txt"},
      {"hint matching nothing", {{"path", "h3.txt"}, {"folder_hint", "nirgends"}}, "✅ neu erstellt (1 B)", a + "/h3.txt"},
      {"backslashes and dots folded", {{"path", "sub\\.\\x\\..\\b.txt"}}, "✅ neu erstellt (1 B)", a + "/sub/b.txt"},
      {"absolute inside the second", {{"path", b + "/abs.txt"}}, "✅ neu erstellt (1 B)", b + "/abs.txt"},
      {"climbing out", {{"path", "sub/../../Aus/x.txt"}}, outside + "sub/../../Aus/x.txt", ""},
      {"percent-encoded climb", {{"path", "%2e%2e/Aus/y.txt"}}, outside + "../Aus/y.txt", ""},
      {"the folder itself", {{"path", "."}}, outside + ".", ""},
      {"absolute in a switched-off item", {{"path", off + "/x.txt"}}, outside + off + "/x.txt", ""},
      // A sibling whose name merely begins like the item's is not inside it.
      {"absolute sibling with the same prefix", {{"path", a + "2/x.txt"}}, outside + a + "2/x.txt", ""},
  };
  // The folding case traced: backslashes become slashes, "." drops out and "x/.." cancels itself,
  // which leaves sub/b.txt. In "sub/../../Aus/x.txt" the first ".." cancels sub and the second one
  // leaves the item, so it is refused. The refusal repeats that path unfolded, but shows "%2e%2e"
  // already decoded as "..".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json arguments = c.arguments;
    // One byte of content, hence the "(1 B)" in each successful answer.
    arguments["content"] = "x";
    EXPECT_EQ(save(arguments), c.answer);
    if (!c.written.empty()) EXPECT_EQ(file_text(c.written), "x");
  }
  // Looking for the first segment must not create it in the item where it is missing.
  EXPECT_FALSE(fs::exists(a + "/B-Unterordner"));
  EXPECT_FALSE(fs::exists(off + "/x.txt"));
  EXPECT_FALSE(fs::exists(base + "/Aus/y.txt"));
  // A refused sibling path must not leave its folder behind either. A plain prefix comparison
  // would take Arbeit2 for something inside Arbeit.
  EXPECT_FALSE(fs::exists(a + "2"));

  // With no active item left, the answer is an error of its own, -32003, and not the refusal that
  // names a path.
  state(Json{{"items", Json::array({{{"type", "folder"}, {"name", "Aus"}, {"path", off}, {"kiActive", false}}})}});
  EXPECT_EQ(save({{"path", "a.txt"}, {"content", "x"}}), "-32003 Keine aktiven Tarvo-Ordner vorhanden.");
}

TEST_F(SaveFileTest, EachLevel) {
  file("g.txt", "alt");
  file("t.txt", "alt");
  file("o.txt", "alt");
  file("y.txt", "alt");
  // New files have no entry of their own: gruen/neu.txt, teal/neu.txt and orange/neu.txt are
  // judged by the level of their folder.
  levels({{"", "yellow"}, {"g.txt", "green"}, {"t.txt", "teal"}, {"o.txt", "orange"}, {"gruen", "green"},
          {"teal", "teal"}, {"orange", "orange"}});
  fs::create_directories(dir_ + "/gruen");
  fs::create_directories(dir_ + "/teal");
  fs::create_directories(dir_ + "/orange");
  // The suffix goes before the extension: o.txt becomes o_Kopie.txt.
  const std::string copy = dir_ + "/o_Kopie.txt";
  const struct {
    const char* name;
    std::string path;
    std::string answer;
  } cases[] = {
      {"green existing", dir_ + "/g.txt", "✅ aktualisiert (3 B)"},
      {"green new", dir_ + "/gruen/neu.txt", "✅ neu erstellt (3 B)"},
      {"teal existing", dir_ + "/t.txt", "✅ aktualisiert (3 B) Backup: /sicherung/t.txt"},
      {"teal new: no backup", dir_ + "/teal/neu.txt", "✅ neu erstellt (3 B)"},
      {"orange: the copy", dir_ + "/o.txt", "✅ neu erstellt (3 B)\nOrange-Kopie erstellt: " + copy},
      {"orange again: the copy replaced", dir_ + "/o.txt", "✅ aktualisiert (3 B)\nOrange-Kopie erstellt: " + copy},
      {"orange new", dir_ + "/orange/neu.txt",
       "⚠ Blockiert: Berechtigung 'orange' (min. orange). Datei: " + dir_ + "/orange/neu.txt"},
      {"yellow", dir_ + "/y.txt", "⚠ Blockiert: Berechtigung 'yellow' (min. orange). Datei: " + dir_ + "/y.txt"},
  };
  // The order of the cases matters. The first orange save creates the copy and the second finds it
  // there, so the same call answers "neu erstellt" and then "aktualisiert".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(save({{"path", c.path}, {"content", "neu"}}), c.answer);
  }
  // Two orange saves have run by now, and the original still holds its first content.
  EXPECT_EQ(file_text(dir_ + "/o.txt"), "alt");
  EXPECT_EQ(file_text(copy), "neu");
  // The copy gets a stored level of its own, green, although the file it came from is orange.
  EXPECT_EQ(stored_level(copy), "green");
  EXPECT_EQ(file_text(dir_ + "/y.txt"), "alt");
  EXPECT_FALSE(fs::exists(dir_ + "/orange/neu.txt"));
  // Exactly one backup was asked for, by the teal file that already existed. The new teal file had
  // nothing to back up, and the green and orange saves ask for none.
  EXPECT_EQ(backups_asked_, std::vector<std::string>{dir_ + "/t.txt"});

  // From here the fixture's backup reports an error. The save must then stop before it writes, so
  // t.txt keeps the "neu" from the loop above and does not become "weg".
  backup_error_ = "Platte voll";
  EXPECT_EQ(save({{"path", dir_ + "/t.txt"}, {"content", "weg"}}),
            "-32004 Backup fehlgeschlagen, Datei nicht geaendert: Platte voll\nDatei: " + dir_ + "/t.txt");
  EXPECT_EQ(file_text(dir_ + "/t.txt"), "neu");
}

// Both checks describe the file as it will stand after the call. When overwriting, that is the
// content alone, 20 bytes; when appending, it is old and new together, 100 + 20 = 120. A caller
// who sends the content's size or digest with an append is therefore refused.
TEST_F(SaveFileTest, SizeAndDigestChecks) {
  levels({{"", "green"}});
  // Different lengths and letters, so that old content, new content and both joined differ in size
  // as well as in digest.
  const std::string hundred(100, 'h'), twenty(20, 'z');
  const std::string digest_of_content = sha256_hex(twenty);
  const std::string digest_of_whole = sha256_hex(hundred + twenty);
  const struct {
    const char* name;
    Json arguments;
    std::string answer;
    std::string after;
  } cases[] = {
      {"size of the content", {{"expected_bytes", 20}}, "✅ aktualisiert (20 B)", twenty},
      {"wrong size", {{"expected_bytes", 21}},
       "-32602 Integritaetsfehler: erwartet 21 Bytes, ergaebe 20. Datei NICHT geschrieben.", hundred},
      {"size after appending", {{"append", true}, {"expected_bytes", 120}}, "✅ angehaengt (20 B)", hundred + twenty},
      {"content size when appending", {{"append", true}, {"expected_bytes", 20}},
       "-32602 Integritaetsfehler: erwartet 20 Bytes nach dem Anhaengen, ergaebe 120. Datei NICHT geschrieben.", hundred},
      {"digest in capitals with blanks", {{"expected_sha256", "  " + upper(digest_of_content) + "\n"}},
       "✅ aktualisiert (20 B)", twenty},
      {"wrong digest", {{"expected_sha256", digest_of_whole}},
       "-32602 Integritaetsfehler: SHA-256 erwartet " + digest_of_whole + ", erhalten " + digest_of_content +
           ". Datei NICHT geschrieben.",
       hundred},
      {"empty digest never matches", {{"expected_sha256", ""}},
       "-32602 Integritaetsfehler: SHA-256 erwartet , erhalten " + digest_of_content + ". Datei NICHT geschrieben.",
       hundred},
      {"whole digest after appending", {{"append", true}, {"expected_sha256", digest_of_whole}}, "✅ angehaengt (20 B)",
       hundred + twenty},
      {"wrong digest after appending: cut back", {{"append", true}, {"expected_sha256", digest_of_content}},
       "-32602 Integritaetsfehler nach dem Anhaengen: SHA-256 erwartet " + digest_of_content + ", erhalten " +
           digest_of_whole + ". Der angehaengte Teil wurde wieder entfernt.",
       hundred},
      {"a fraction is no size", {{"expected_bytes", 1.5}}, "✅ aktualisiert (20 B)", twenty},
  };
  // A wrong size is found before anything is written. A wrong digest of an append is reported
  // after the writing, and the appended part is taken off again; in both cases the file must end
  // with its old 100 bytes. An empty expected_sha256 counts as given and fails, while an
  // expected_bytes of 1.5 is ignored as if it were absent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the 100 bytes anew for each case, so no case sees what the one before it left.
    const std::string path = file("daten.bin.txt", hundred);
    Json arguments = c.arguments;
    arguments["path"] = path;
    arguments["content"] = twenty;
    EXPECT_EQ(save(arguments), c.answer);
    EXPECT_EQ(file_text(path), c.after);
  }
  // Appending to a file that does not exist creates it; the size is the content's.
  EXPECT_EQ(save({{"path", dir_ + "/neu.log"}, {"content", twenty}, {"append", true}, {"expected_bytes", 20}}),
            "✅ neu erstellt (20 B)");
}

// The guard against plain text looks at the extension and at whether the file exists: text over an
// existing .png is refused, while a new .png takes it.
TEST_F(SaveFileTest, GuardsAndFailures) {
  // The capitals are deliberate: the guard must recognise the extension in any case, and its
  // answer names it as .docx.
  file("bericht.DOCX", "PK");
  file("bild.png", "\x89PNG");
  levels({{"", "green"}});
  EXPECT_THAT(save({{"path", dir_ + "/bericht.DOCX"}, {"content", "text"}}),
              StartsWith("⚠ STOPP: .docx ist ein Office-Format (ZIP-Archiv)."));
  // Base64 content passes the guard that stopped plain text. The size in the answer is that of the
  // decoded bytes, 4, not of the 8 Base64 characters sent.
  EXPECT_EQ(save({{"path", dir_ + "/bericht.DOCX"}, {"content", core::base64_encode("PK\x03\x04")},
                  {"content_encoding", "base64"}}),
            "✅ aktualisiert (base64 → binaer) (4 B)");
  EXPECT_EQ(save({{"path", dir_ + "/bild.png"}, {"content", "text"}}),
            "⚠ STOPP: .png ist eine Binaerdatei. Plaintext wuerde die Datei zerstoeren!\nVerwende save_file mit "
            "content_encoding: 'base64' fuer Binaerdateien.\nDatei: " + dir_ + "/bild.png");
  EXPECT_EQ(save({{"path", dir_ + "/neu.png"}, {"content", "text"}}), "✅ neu erstellt (4 B)");
  // The name of the encoding is compared exactly, so "Base64" with a capital is unknown.
  EXPECT_EQ(save({{"path", dir_ + "/x.txt"}, {"content", "x"}, {"content_encoding", "Base64"}}),
            "-32602 Unbekannte Kodierung: 'Base64'. Erlaubt: 'text' oder 'base64'.");
  EXPECT_EQ(save({{"content", "x"}}), "-32602 Parameter 'path' fehlt");
  EXPECT_EQ(save({{"path", "x.txt"}}), "-32602 Parameter 'content' fehlt");

  const std::string path = file("wichtig.txt", "alles da");
  // Two ways to fail: "replace" hits the save over an existing file, "write" the creation of a new
  // one. The target is chosen to match the operation.
  for (const char* op : {"replace", "write"}) {
    SCOPED_TRACE(op);
    platform::set_io_fault_for_testing([op](std::string_view o, const std::string&) { return o == op; });
    const std::string target = std::string(op) == "write" ? dir_ + "/ganz-neu.txt" : path;
    EXPECT_EQ(save({{"path", target}, {"content", "kaputt"}}),
              "-32004 Speichern fehlgeschlagen: simulated I/O failure\nDatei: " + target);
    // The fault stays installed until it is cleared, so it has to go before the next round and
    // before later tests.
    platform::set_io_fault_for_testing(nullptr);
  }
  // A failed replace must leave the old content whole, not cut short or half overwritten.
  EXPECT_EQ(file_text(path), "alles da");
  EXPECT_FALSE(fs::exists(dir_ + "/ganz-neu.txt"));
}

// The folders made for a new file go again when the file is not written (a check
// refuses the content, the write fails), so a refused save leaves nothing behind.
TEST_F(SaveFileTest, ANewFileNotWrittenLeavesNoFoldersMadeForIt) {
  levels({{"", "green"}});
  // This folder exists before the save, while neu and tief below it do not. The clean-up has to
  // tell the two kinds apart.
  fs::create_directories(dir_ + "/alt");
  const std::string target = dir_ + "/alt/neu/tief/x.txt";
  const struct {
    const char* name;
    Json arguments;
    bool write_fails;
    std::string answer;
  } cases[] = {
      {"wrong size", {{"expected_bytes", 9}}, false,
       "-32602 Integritaetsfehler: erwartet 9 Bytes, ergaebe 5. Datei NICHT geschrieben."},
      {"unknown encoding", {{"content_encoding", "hex"}}, false,
       "-32602 Unbekannte Kodierung: 'hex'. Erlaubt: 'text' oder 'base64'."},
      {"the write fails", Json::object(), true, "-32004 Speichern fehlgeschlagen: simulated I/O failure\nDatei: " + target},
  };
  // The three cases fail at different points: the size check, the reading of the encoding, and the
  // write itself. "Hallo" has 5 bytes, so an expected size of 9 cannot match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json arguments = c.arguments;
    arguments["path"] = target;
    arguments["content"] = "Hallo";
    if (c.write_fails) platform::set_io_fault_for_testing([](std::string_view op, const std::string&) { return op == "write"; });
    EXPECT_EQ(save(arguments), c.answer);
    platform::set_io_fault_for_testing(nullptr);
    // Checking neu is enough, since tief and the file would lie inside it. The next line makes
    // sure that the clean-up stops at the folder that was there before.
    EXPECT_FALSE(fs::exists(dir_ + "/alt/neu"));
    EXPECT_TRUE(fs::is_directory(dir_ + "/alt"));
  }
  // The same path works once nothing stands in the way, so the refusals above came from the checks
  // and the fault, not from the path.
  EXPECT_EQ(save({{"path", target}, {"content", "Hallo"}}), "✅ neu erstellt (5 B)");
  EXPECT_EQ(file_text(target), "Hallo");
}

TEST_F(SaveFileTest, NewFilesNeverLandOutside) {
  const std::string outside = make_temp_dir("draussen");
  file("rot.txt", "rot");
  fs::create_symlink(outside, dir_ + "/raus-ordner");
  // The link's target does not exist, so a check that follows links would report haengend.txt as
  // missing. Creating it as a new file through the link would then put gepflanzt.txt in the
  // outside folder.
  fs::create_symlink(outside + "/gepflanzt.txt", dir_ + "/haengend.txt");
  levels({{"", "green"}, {"rot.txt", "red"}});
  const std::string refusal = "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: ";
  const std::string red = "⚠ Blockiert: Berechtigung 'red' (min. orange). Datei: ";
  const struct {
    const char* name;
    std::string path;
    std::string answer;
  } cases[] = {
      // A link that leads out makes what lies behind it red.
      {"folder link leading out", "raus-ordner/neu.txt", red + dir_ + "/raus-ordner/neu.txt"},
      {"new sub-folder behind a link", "raus-ordner/tief/neu.txt", red + dir_ + "/raus-ordner/tief/neu.txt"},
      {"dangling link leading out", dir_ + "/haengend.txt", refusal + dir_ + "/haengend.txt"},
      {"red file", dir_ + "/rot.txt", red + dir_ + "/rot.txt"},
  };
  // Relative and absolute paths are mixed; the answers to the relative ones show the full path
  // below the shared folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(save({{"path", c.path}, {"content", "boes"}}), c.answer);
  }
  // Empty means no file and no sub-folder either: tief must not have been made behind the link.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(file_text(dir_ + "/rot.txt"), "rot");
}

TEST_F(SaveFileTest, MissingFoldersAreMadeInsideWhileALinkOnTheWayFlips) {
  // The folders a new file needs are made below the folder that was opened and judged,
  // one level at a time: a link swapped to the outside between the checks and the making
  // leads nothing out.
  const std::string outside = make_temp_dir("draussen");
  fs::create_directories(dir_ + "/drinnen");
  levels({{"", "green"}});
  // The link stands before the first call, so no call can make a real folder of its name.
  fs::create_symlink(outside, dir_ + "/kippt");
  // From here the link is swapped while the calls run, between the folder inside and the one
  // outside.
  testing::LinkFlipper flipper(dir_ + "/kippt", dir_ + "/drinnen", outside);
  int written = 0;
  constexpr int kCalls = 2000;
  for (int i = 0; i < kCalls; ++i) {
    // Ties every call to a swap, so that the calls cannot all run while the link stands still. The
    // count of flips below relies on this.
    flipper.await_swap();
    // A new folder name for each call, so there are always folders left to make. With a fixed
    // name, a call after the first success would find them in place and no longer test the making.
    const std::string answer =
        save({{"path", dir_ + "/kippt/neu" + std::to_string(i) + "/tief/x.txt"}, {"content", "x"}});
    if (answer.starts_with("✅")) ++written;
  }
  // The flipper must stand still before the checks below, which read the link and then save
  // through it once more.
  const int flips = flipper.stop();
  EXPECT_GE(flips, kCalls);
  // The link must still be a link: no call may have replaced it with a real folder.
  EXPECT_TRUE(fs::is_symlink(dir_ + "/kippt"));
  // The streamed path is evaluated only when the check fails, that is, when the folder has an
  // entry to name.
  EXPECT_TRUE(fs::is_empty(outside)) << fs::directory_iterator(outside)->path();
  // How many calls in the race met the link leading inside is the scheduler's choice; with
  // the link standing still inside, the folders are made and the file written there.
  EXPECT_THAT(save({{"path", dir_ + "/kippt/ruhig/tief/x.txt"}, {"content", "x"}}), StartsWith("✅"));
  EXPECT_EQ(file_text(dir_ + "/drinnen/ruhig/tief/x.txt"), "x");
  EXPECT_TRUE(fs::is_empty(outside));
  // The number written inside is only printed, because it depends on timing and can differ from
  // run to run.
  std::cout << "[ info ] " << written << " of " << kCalls << " written inside, " << flips << " flips\n";
}

}  // namespace
}  // namespace tarvo::tools_change
