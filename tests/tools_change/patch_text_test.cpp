// patch_text on real files: the argument and level answers in their order, hostile
// spellings and links judged on what is really opened, the plain-text patch (counting,
// line-ending adaptation, strict UTF-8, the size check), orange copies rewritten from the
// original, teal backups before the change, and Office documents patched on disk.
#include "tools_change/patch_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/backup_hook.h"
#include "core/state_snapshot.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/link_flipper.h"
#include "tests/tools_change/office_documents.h"
#include "tools_change/office_patch.h"
#include "files/file_retry.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
using testing::outcome_text;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Fixture that calls the patch_text handler directly on real files in a shared folder. Tests
// compare the complete answer text where it is fixed, then look at the bytes left on disk, because
// an answer alone does not show what was written.
class PatchTextTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    // The pause is set through a returned reference and outlives the test, so TearDown puts 200 ms
    // back. At zero, a read that is retried costs the test no waiting time.
    files::retry_pause() = std::chrono::milliseconds(0);
    dir_ = shared_folder();
  }
  void TearDown() override {
    files::retry_pause() = std::chrono::milliseconds(200);
    McpTest::TearDown();
  }
  // Takes a map from path to level name. A test lists its levels in one call, with a folder entry
  // for the general case and file entries for the exceptions.
  void levels(Json permissions) { state(items_state({{"permissions", std::move(permissions)}})); }
  // Sends the arguments through build_call_record like a tool call and flattens the outcome to one
  // string. Errors appear there with their code in front, such as "-32602 ...", while refusals
  // begin with the warning sign.
  static std::string patch(Json arguments) {
    return outcome_text(handle_patch_text(mcp::build_call_record({{"name", "patch_text"}, {"arguments", std::move(arguments)}})));
  }
  static std::string patch(const std::string& path, const std::string& search, const std::string& replace) {
    return patch(Json{{"path", path}, {"search", search}, {"replace", replace}});
  }
  std::string dir_;
};

// Most cases break more than one rule at once, so the expected answer also fixes which check comes
// first. "No search" names a file that does not exist and still gets the parameter error. "Yellow"
// searches for "a", which "Rechnung" does not contain, and still gets the level answer.
TEST_F(PatchTextTest, AnswersInTheirOrder) {
  const std::string outside = make_temp_dir("draussen");
  std::ofstream(outside + "/fremd.txt") << "Rechnung";
  const std::string inactive = make_temp_dir("inaktiv");
  std::ofstream(inactive + "/a.txt") << "Rechnung";
  shared_file("gruen.txt", "Rechnung");
  shared_file("gelb.txt", "Rechnung");
  shared_file("rot.txt", "Rechnung");
  shared_file("bild.PNG", "Rechnung");
  shared_file("daten.sqlite", "Rechnung");
  shared_file("LIESMICH", "Rechnung");
  // A folder passes the level and extension checks because its name has no extension, so the
  // failure shows up at the read, with the system's own error text.
  fs::create_directory(dir_ + "/ordner");
  // The link's own path falls under the green folder and only its target is red. The expected red
  // answer shows that the opened file decides, not the name that was asked for.
  fs::create_symlink(dir_ + "/rot.txt", dir_ + "/link-auf-rot.txt");
  fs::create_symlink(outside + "/fremd.txt", dir_ + "/link-nach-draussen.txt");
  // gruen.txt, LIESMICH and the pictures have no entry of their own and are covered by the green
  // folder. The inactive folder is green as well, so its refusal can come only from kiActive.
  Json st = items_state({{"permissions",
                          {{dir_, "green"}, {dir_ + "/gelb.txt", "yellow"}, {dir_ + "/rot.txt", "red"},
                           {inactive, "green"}}}});
  st["items"].push_back({{"type", "folder"}, {"name", "Aus"}, {"path", inactive}, {"kiActive", false}});
  state(st);

  // Shared by three cases: the red file, the link to it and the link leaving the share. The
  // dot-dot path to the same outside file gets the yellow answer instead, because there the
  // spelling itself already names a place outside.
  const std::string red = "\u26a0 Blockiert: Berechtigung 'red' (min. orange).";
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no path", {{"search", "a"}, {"replace", "b"}}, "-32602 Parameter 'uri' oder 'path' fehlt"},
      {"path not a text", {{"path", 7}, {"search", "a"}, {"replace", "b"}}, "-32602 Parameter 'uri' oder 'path' fehlt"},
      {"no search", {{"path", dir_ + "/fehlt.txt"}, {"replace", "b"}}, "-32602 Parameter 'search' fehlt"},
      {"no replace", {{"path", dir_ + "/fehlt.txt"}, {"search", "a"}}, "-32602 Parameter 'replace' fehlt"},
      {"empty search", {{"path", dir_ + "/gruen.txt"}, {"search", ""}, {"replace", "b"}},
       "\u26a0 Suchtext ist leer: patch_text braucht einen Text, der ersetzt werden soll."},
      {"yellow", {{"path", dir_ + "/gelb.txt"}, {"search", "a"}, {"replace", "b"}},
       "\u26a0 Blockiert: Berechtigung 'yellow' (min. orange)."},
      {"red", {{"path", dir_ + "/rot.txt"}, {"search", "a"}, {"replace", "b"}}, red},
      {"green link to a red file", {{"path", dir_ + "/link-auf-rot.txt"}, {"search", "a"}, {"replace", "b"}}, red},
      {"link out of the share", {{"path", dir_ + "/link-nach-draussen.txt"}, {"search", "a"}, {"replace", "b"}}, red},
      {"dot-dot out of the share", {{"path", dir_ + "/../" + fs::path(outside).filename().string() + "/fremd.txt"}, {"search", "a"}, {"replace", "b"}},
       "\u26a0 Blockiert: Berechtigung 'yellow' (min. orange)."},
      {"inactive folder", {{"path", inactive + "/a.txt"}, {"search", "a"}, {"replace", "b"}},
       "\u26a0 Datei nicht in aktivem Tarvo-Ordner."},
      {"missing", {{"path", dir_ + "/fehlt.txt"}, {"search", "a"}, {"replace", "b"}},
       "\u26a0 Datei nicht gefunden: " + dir_ + "/fehlt.txt"},
      {"binary by extension, any case", {{"path", dir_ + "/bild.PNG"}, {"search", "a"}, {"replace", "b"}},
       "\u26a0 patch_text nicht moeglich: .png ist ein Binaerformat."},
      {"sqlite", {{"path", dir_ + "/daten.sqlite"}, {"search", "a"}, {"replace", "b"}},
       "\u26a0 patch_text nicht moeglich: .sqlite ist ein Binaerformat."},
      {"a folder fails at the read", {{"path", dir_ + "/ordner"}, {"search", "a"}, {"replace", "b"}},
       "-32004 patch_text Lesen (Text) fehlgeschlagen: Is a directory\nPfad: " + dir_ + "/ordner"},
      {"uri that is no text: path is used", {{"uri", 3}, {"path", dir_ + "/LIESMICH"}, {"search", "Rech"}, {"replace", "Zeich"}},
       "patch_text: 1 Ersetzung(en)"},
  };
  // All cases run against one set of files without a reset. That works because only the last one
  // changes anything.
  for (const auto& c : cases) EXPECT_EQ(patch(c.arguments), c.expected) << c.name;
  // Answers can be right while a write still went through a link, so both link targets are read
  // again.
  EXPECT_EQ(testing::file_text(outside + "/fremd.txt"), "Rechnung");
  EXPECT_EQ(testing::file_text(dir_ + "/rot.txt"), "Rechnung");
  // The number in "uri" is passed over and "path" is used. "Rech" becomes "Zeich", which turns
  // "Rechnung" into "Zeichnung". The name has no extension and is handled as plain text.
  EXPECT_EQ(testing::file_text(dir_ + "/LIESMICH"), "Zeichnung");
}

// The cases form a chain on one file: each searches for the text the previous one wrote. A
// spelling that reached another file, or none, would break its own step and the ones after it.
TEST_F(PatchTextTest, SpellingsOfOneFile) {
  levels({{dir_, "green"}});
  // The name holds umlauts, a space and a real percent sign. The percent sign is followed by ".t",
  // which is no hex pair, so the path as written has to survive decoding, while "%25" in the
  // encoded spelling has to become "%".
  const std::string file = shared_file("Grüße 100%.txt", "v0");
  // The folder must exist for "sub/.." to resolve when the path is followed on disk.
  fs::create_directories(dir_ + "/sub");
  const struct {
    const char* name;
    Json arguments;
  } cases[] = {
      {"as written", {{"path", file}}},
      {"percent-encoded", {{"path", dir_ + "/Gr%C3%BC%C3%9Fe%20100%25.txt"}}},
      {"file URI in uri", {{"uri", "file://" + dir_ + "/Gr%C3%BC%C3%9Fe%20100%25.txt"}}},
      {"dots and doubled slashes", {{"path", dir_ + "/./sub/..//Grüße 100%.txt"}}},
  };
  int n = 0;
  // Copied, not referenced, because the table is const and search and replace are added per case.
  for (auto c : cases) {
    c.arguments["search"] = "v" + std::to_string(n);
    // The increment belongs here, after the search text was built from the old value: the first
    // case replaces v0 with v1, the fourth v3 with v4.
    c.arguments["replace"] = "v" + std::to_string(++n);
    EXPECT_EQ(patch(c.arguments), "patch_text: 1 Ersetzung(en)") << c.name;
  }
  EXPECT_EQ(testing::file_text(file), "v4");
}

TEST_F(PatchTextTest, PlainText) {
  levels({{dir_, "green"}});
  // Input for the size check. Removing one run of 2001 bytes leaves 999 and is refused; removing
  // 2000 leaves 1000 and passes. Neither run fits twice into 3000 bytes, so there is one
  // replacement each time. The 1000-byte file may even become empty.
  const std::string big(3000, 'a');
  const struct {
    const char* name;
    std::string content;
    // On a CRLF file each LF in both texts is turned into CR LF before the search. "a\nb"
    // therefore finds "a\r\nb", and a replacement "x\r\ny" ends up as "x\r\r\ny". An LF file gets
    // no such change, so a CRLF search finds nothing there.
    std::string search, replace;
    std::string answer;
    // The file's bytes after the call. For refused cases they equal the content before it.
    std::string after;
  } cases[] = {
      {"three times", "Rechnung, Rechnung, Rechnung", "Rechnung", "Angebot", "patch_text: 3 Ersetzung(en)",
       "Angebot, Angebot, Angebot"},
      {"empty replacement removes", "a-b-c", "-", "", "patch_text: 2 Ersetzung(en)", "abc"},
      {"LF search on a CRLF file", "a\r\nb\r\nc", "a\nb", "x\ny", "patch_text: 1 Ersetzung(en)", "x\r\ny\r\nc"},
      {"a CR LF already in the replacement gains a CR", "a\r\nb", "a\nb", "x\r\ny", "patch_text: 1 Ersetzung(en)",
       "x\r\r\ny"},
      {"LF search on an LF file", "a\nb", "a\nb", "x\ny", "patch_text: 1 Ersetzung(en)", "x\ny"},
      {"CRLF search on an LF file", "a\nb", "a\r\nb", "x", "\u26a0 Suchtext 'a\r\nb' nicht in der Datei gefunden.", "a\nb"},
      {"XML-like text is not escaped", "<b>x</b>", "x", "&", "patch_text: 1 Ersetzung(en)", "<b>&</b>"},
      {"not UTF-8", "Rechnung \xFF", "Rechnung", "x",
       "-32004 patch_text Lesen (Text) fehlgeschlagen: stream did not contain valid UTF-8\nPfad: " + dir_ + "/f.txt",
       "Rechnung \xFF"},
      {"3000 to 999 bytes", big, std::string(2001, 'a'), "",
       "\u26a0 Sicherheitscheck: Ergebnis (999 B) zu klein vs Original (3000 B). Datei NICHT ueberschrieben.", big},
      {"3000 to 1000 bytes", big, std::string(2000, 'a'), "", "patch_text: 1 Ersetzung(en)", std::string(1000, 'a')},
      {"1000 bytes to nothing", std::string(1000, 'a'), std::string(1000, 'a'), "", "patch_text: 1 Ersetzung(en)", ""},
  };
  for (const auto& c : cases) {
    // Every case writes f.txt anew, so no case depends on the one before. The fixed name also lets
    // the UTF-8 case spell out the path in its answer.
    const std::string file = shared_file("f.txt", c.content);
    EXPECT_EQ(patch(file, c.search, c.replace), c.answer) << c.name;
    EXPECT_EQ(testing::file_text(file), c.after) << c.name;
  }
}

// Checks that the new text arrives as a new file put in the old one's place, not as a write into
// the existing file.
TEST_F(PatchTextTest, AWriteReplacesTheFileWholeAndKeepsItsMode) {
  levels({{dir_, "green"}});
  const std::string file = shared_file("f.txt", "alt");
  ::chmod(file.c_str(), 0640);
  std::ifstream reader(file);  // a reader that opened the file before still sees it whole
  EXPECT_EQ(patch(file, "alt", "neu"), "patch_text: 1 Ersetzung(en)");
  std::string before;
  // The first read happens only now, after the patch. Had the file been rewritten in place, the
  // open stream would deliver "neu"; "alt" means it still holds the replaced file.
  std::getline(reader, before);
  EXPECT_EQ(before, "alt");
  EXPECT_EQ(testing::file_text(file), "neu");
  // Mode 0640 is owner read and write plus group read. A file put in place of another starts with
  // a mode of its own, so the old one has to be carried over. The comparison is exact and would
  // also notice added bits.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PatchTextTest, OrangeWritesTheCopyFromTheOriginalEachTime) {
  const std::string original = shared_file("Bericht.txt", "Rechnung 1, Rechnung 2");
  shared_file("bild.png", "x");
  // The folder gets no level here. The green found for the copy further down must therefore have
  // been stored by patch_text itself.
  levels({{original, "orange"}, {dir_ + "/bild.png", "orange"}});
  const std::string copy = dir_ + "/Bericht_Kopie.txt";

  EXPECT_EQ(patch(original, "Rechnung 1", "Angebot 1"), "patch_text: 1 Ersetzung(en)\nOrange-Kopie: " + copy);
  EXPECT_EQ(testing::file_text(copy), "Angebot 1, Rechnung 2");
  EXPECT_EQ(testing::file_text(original), "Rechnung 1, Rechnung 2");
  EXPECT_EQ(stored_level(copy), "green");
  // The second call starts from the original again.
  EXPECT_EQ(patch(original, "Rechnung 2", "Angebot 2"), "patch_text: 1 Ersetzung(en)\nOrange-Kopie: " + copy);
  // "Angebot 1" from the first call is gone again, which shows that the copy was rewritten from
  // the original and not patched further.
  EXPECT_EQ(testing::file_text(copy), "Rechnung 1, Angebot 2");
  // Changes that build on each other go to the copy, which is green.
  EXPECT_EQ(patch(copy, "Rechnung 1", "Angebot 1"), "patch_text: 1 Ersetzung(en)");
  EXPECT_EQ(testing::file_text(copy), "Angebot 1, Angebot 2");

  // Found nothing, or a refused type: no copy, and no level for one.
  EXPECT_EQ(patch(dir_ + "/bild.png", "x", "y"), "\u26a0 patch_text nicht moeglich: .png ist ein Binaerformat.");
  EXPECT_EQ(stored_level(dir_ + "/bild_Kopie.png"), "<none>");
  EXPECT_FALSE(fs::exists(dir_ + "/bild_Kopie.png"));
}

TEST_F(PatchTextTest, OrangeNeverOverwritesAUsersFileOfTheCopysName) {
  const std::string original = shared_file("Plan.txt", "Rechnung");
  // Carries exactly the name the copy would get, but has no stored level. In the test before, the
  // existing copy had one and was written again.
  const std::string own = shared_file("Plan_Kopie.txt", "mein eigener Text");
  levels({{dir_, "green"}, {original, "orange"}});
  // A call that finds nothing must not make the user's file the copy either.
  EXPECT_EQ(patch(original, "fehlt", "x"), "\u26a0 Suchtext 'fehlt' nicht in der Datei gefunden.");
  // Called twice because a first refusal that stored a level for the user's file would make it
  // look like an earlier copy, and the second call would then overwrite it.
  for (int call = 0; call < 2; ++call) {
    EXPECT_THAT(patch(original, "Rechnung", "Angebot"), StartsWith("\u26a0 Kopie nicht erstellt: " + own)) << call;
  }
  EXPECT_EQ(testing::file_text(own), "mein eigener Text");
  EXPECT_EQ(stored_level(own), "<none>");
}

TEST_F(PatchTextTest, TealBacksUpBeforeTheChangeAndStopsWithoutIt) {
  const std::string file = shared_file("t.txt", "Rechnung");
  levels({{file, "teal"}});
  std::vector<std::string> backed_up;
  std::string content_at_backup;
  // The hook is shared by the whole process and holds references to this test's locals, so it must
  // be replaced or removed before the test returns.
  core::install_backup_before_change([&](const std::string& path, const platform::OpenedFile&, const core::StateSnapshot&) -> Result<std::optional<std::string>> {
    backed_up.push_back(path);
    // Reads the file while the hook runs. Each call overwrites the value, so the check below sees
    // the state at the second backup, just before "Rechnung" was replaced.
    content_at_backup = testing::file_text(path);
    return std::optional<std::string>(path + ".bak");
  });
  EXPECT_EQ(patch(file, "fehlt", "x"), "\u26a0 Suchtext 'fehlt' nicht in der Datei gefunden.");
  EXPECT_EQ(patch(file, "Rechnung", "Angebot"), "patch_text: 1 Ersetzung(en)");
  // Two entries for one change: the call that found nothing was backed up too, since the backup
  // comes before the search.
  EXPECT_EQ(backed_up, (std::vector<std::string>{file, file}));
  EXPECT_EQ(content_at_backup, "Rechnung");

  core::install_backup_before_change(
      [](const std::string&, const platform::OpenedFile&, const core::StateSnapshot&) -> Result<std::optional<std::string>> {
        return Error("Platte voll");
      });
  // "Angebot" is in the file and would be replaced. The failed backup is what stops the call, and
  // its text is passed on in the answer.
  EXPECT_EQ(patch(file, "Angebot", "x"),
            "-32004 Backup fehlgeschlagen, Datei nicht geaendert: Platte voll\nDatei: " + file);
  EXPECT_EQ(testing::file_text(file), "Angebot");
  // Takes the hook out again so that later tests in this process run without it.
  core::install_backup_before_change(nullptr);
}

TEST_F(PatchTextTest, OfficeDocumentsOnDisk) {
  using testing::build_document;
  using testing::word_paragraph;
  // The word is split over two runs, so neither run contains "Rechnung" alone. The match has to be
  // put together across them, which the answer reports as "cross-run".
  const std::string docx = build_document(testing::word_parts(word_paragraph({"*Rech", "nung"}), ""));
  const std::string green = shared_file("Brief.docx", docx);
  // The upper-case extension must still lead to the Office path, and the copy keeps it as written:
  // Vorlage_Kopie.DOCX.
  const std::string orange = shared_file("Vorlage.DOCX", docx);
  // An Office extension on plain text. It cannot be opened as a document, so it is patched as
  // text, and the answer marks this with "(Fallback)" and words the orange note differently.
  const std::string fallback = shared_file("notiz.odt", "Rechnung als Text");
  levels({{dir_, "green"}, {orange, "orange"}, {fallback, "orange"}});

  EXPECT_EQ(patch(green, "Rechnung", "Angebot"), "patch_text: 1 in word/document.xml (cross-run)");
  // The whole replacement must close a single text element instead of being spread over the two
  // old runs.
  EXPECT_THAT(testing::member_of(testing::read_document(testing::file_text(green)), "word/document.xml"),
              HasSubstr(">Angebot</w:t>"));

  // A document packed again with the same content would pass a comparison of texts. The write time
  // shows that a search without a match does not write at all.
  const auto before = fs::last_write_time(green);
  EXPECT_THAT(patch(green, "fehlt", "x"), StartsWith("\u26a0 Suchtext 'fehlt' nicht gefunden. Hinweis:"));
  EXPECT_EQ(fs::last_write_time(green), before);

  EXPECT_EQ(patch(orange, "Rechnung", "Angebot"),
            "patch_text: 1 in word/document.xml (cross-run)\nOrange-Kopie: " + dir_ + "/Vorlage_Kopie.DOCX");
  EXPECT_EQ(testing::file_text(orange), docx);
  EXPECT_EQ(patch(fallback, "Rechnung", "Angebot"), "patch_text: 1 Ersetzung(en) (Fallback)\nDas Original ist "
                                                    "geschuetzt (orange). Kopie: " + dir_ + "/notiz_Kopie.odt");
  EXPECT_EQ(testing::file_text(dir_ + "/notiz_Kopie.odt"), "Angebot als Text");
}

TEST_F(PatchTextTest, TealOfficeDocumentIsBackedUpBeforeItIsRead) {
  const std::string docx = testing::build_document(testing::word_parts(testing::word_paragraph({"Rechnung"}), ""));
  const std::string file = shared_file("Angebot.docx", docx);
  levels({{file, "teal"}});
  std::string backed_up;
  core::install_backup_before_change([&](const std::string& path, const platform::OpenedFile&, const core::StateSnapshot&) -> Result<std::optional<std::string>> {
    backed_up = testing::file_text(path);
    // Success without a backup path. The patch still goes ahead, so only an error from the hook
    // stops it.
    return std::optional<std::string>();
  });
  // The word sits in one run here, so the answer has no "(cross-run)".
  EXPECT_EQ(patch(file, "Rechnung", "Angebot"), "patch_text: 1 in word/document.xml");
  EXPECT_EQ(backed_up, docx);
  core::install_backup_before_change(
      [](const std::string&, const platform::OpenedFile&, const core::StateSnapshot&) -> Result<std::optional<std::string>> {
        return Error("Platte voll");
      });
  // Keeps the bytes of the packed document, so that the check after the failed backup covers the
  // whole file and not just its text.
  const std::string patched = testing::file_text(file);
  EXPECT_EQ(patch(file, "Angebot", "x"), "-32004 Backup fehlgeschlagen, Datei nicht geaendert: Platte voll\nDatei: " + file);
  EXPECT_EQ(testing::file_text(file), patched);
  core::install_backup_before_change(nullptr);
}

// An Office document past the cap is refused from its size alone: nothing is read, no
// backup is made, no orange copy is written. The file is a hole of 256 MiB and a byte.
TEST_F(PatchTextTest, OfficeDocumentPastTheCapIsRefusedBeforeAnythingIsRead) {
  const std::string teal = shared_file("gross.docx", "");
  const std::string orange = shared_file("gross.xlsx", "");
  // One byte over the limit, the smallest size that must be refused. Growing the file by resizing
  // writes no data, so the test stays quick where the file system supports holes.
  for (const std::string& file : {teal, orange}) fs::resize_file(file, kMaxPatchedDocumentBytes + 1);
  levels({{teal, "teal"}, {orange, "orange"}});
  bool backed_up = false;
  core::install_backup_before_change([&](const std::string&, const platform::OpenedFile&, const core::StateSnapshot&)
                                         -> Result<std::optional<std::string>> {
    backed_up = true;
    return std::optional<std::string>();
  });
  for (const std::string& file : {teal, orange}) {
    // Both sizes round to 256.0 MB, since 268435457 is only one byte above 268435456. The exact
    // byte count in the answer is what tells them apart.
    EXPECT_EQ(patch(file, "Rechnung", "Angebot"),
              "\u26a0 Office-Dokument zu gross fuer patch_text: " + file +
                  " (256.0 MB, 268435457 Bytes; Grenze 256.0 MB). Datei NICHT ueberschrieben.");
    EXPECT_EQ(fs::file_size(file), kMaxPatchedDocumentBytes + 1);
  }
  // The teal file would normally reach the hook before anything else happens to it; the size check
  // has to come earlier still.
  EXPECT_FALSE(backed_up);
  EXPECT_FALSE(fs::exists(dir_ + "/gross_Kopie.xlsx"));
  core::install_backup_before_change(nullptr);
}

// A link swapped between a green file inside and a file outside the share while patching:
// the outside file is never changed.
TEST_F(PatchTextTest, ALinkSwappedDuringTheCallNeverLeadsOut) {
  const std::string outside = make_temp_dir("draussen");
  std::ofstream(outside + "/geheim.txt") << "Rechnung";
  const std::string inside = shared_file("innen.txt", "Rechnung");
  levels({{dir_, "green"}});
  const std::string link = dir_ + "/wechsel.txt";
  testing::LinkFlipper flipper(link, inside, outside + "/geheim.txt");
  for (int i = 0; i < 200; ++i) {
    // Ties each call to a fresh swap. Without the wait, the 200 calls could all finish while the
    // link points to one target.
    flipper.await_swap();
    (void)patch(link, "Rechnung", "Geaendert");
  }
  // Guards the test itself: if the link had hardly moved, the checks below would pass without any
  // race having taken place.
  EXPECT_GE(flipper.stop(), 200);
  EXPECT_EQ(testing::file_text(outside + "/geheim.txt"), "Rechnung");
  // symlink_status does not follow links, so this also notices if the outside file had been
  // replaced by a link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(outside + "/geheim.txt")));
  // With the link standing still inside, the patch reaches the inside file (whose text the
  // race may have patched already).
  std::ofstream(inside) << "Rechnung";
  (void)patch(link, "Rechnung", "Ruhig");
  // The call went through the link, yet the target has the new text: the write landed on the file
  // behind the link and did not just replace the link.
  EXPECT_EQ(testing::file_text(inside), "Ruhig");
  EXPECT_EQ(testing::file_text(outside + "/geheim.txt"), "Rechnung");
}

}  // namespace
}  // namespace tarvo::tools_change
