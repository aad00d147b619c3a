// diff_files: the comparison of two contents (identity, binary sizes, the rough count
// past 1,000 lines, hunks at context 0 and 3, the 50,000-byte cut, long lines), and the
// tool around it: its arguments, the refusals of red files and of files outside the
// shared items in every spelling, missing files and folders. Files live in a temporary
// shared folder set up through the state file.
#include "tools_read/diff_files.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text_forms.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/tools_read/outcome_text.h"
#include "files/file_retry.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::outcome_text;
namespace fs = std::filesystem;

// Ends each line with a line feed, so the text has exactly `count` lines, numbered from 1. The
// stem stands before the space: "Z\r" gives "Z\r 1\n", a carriage return inside the line and not
// at its end.
std::string numbered_lines(int count, const std::string& stem = "Zeile") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += fmt::format("{} {}\n", stem, i);
  return text;
}

// Compares whole answers, so a changed blank line or a changed word in the notices fails a case.
// The paths name no real files: diff_contents gets the bytes beside them, and the path supplies
// the extension and the name shown.
TEST(DiffContents, Answers) {
  struct Case {
    const char* name;
    std::string path_a, a, path_b, b;
    // Unchanged lines wanted on each side of a change. At UINT64_MAX, adding it to a line number
    // would wrap round in unsigned arithmetic, so that case expects the same answer as context 3
    // gives for these three lines.
    uint64_t context;
    std::string expected;
  };
  // The leading line feed makes the blank line before the summary, because the last line of a hunk
  // already ends with its own.
  const std::string summary_1_1 = "\nZusammenfassung: 1 Zeile(n) entfernt, 1 Zeile(n) hinzugefuegt";
  const Case cases[] = {
      {"identical bytes, any type", "/d/a.png", "\x89PNG", "/e/b.png", "\x89PNG", 3,
       "Dateien sind identisch.\n  A: a.png (4 Bytes)\n  B: b.png (4 Bytes)"},
      {"binary A compared by size", "/d/a.png", "\x89PNG1234", "/d/b.txt", "\x89PNG", 3,
       "Binaerdateien unterscheiden sich.\n  A: a.png (8 Bytes)\n  B: b.txt (4 Bytes)\n  Groessendifferenz: 4 Bytes"},
      {"unknown extension counts as binary", "/d/a.unbekannt", "x", "/d/b.txt", "yy", 3,
       "Binaerdateien unterscheiden sich.\n  A: a.unbekannt (1 Bytes)\n  B: b.txt (2 Bytes)\n  Groessendifferenz: 1 Bytes"},
      {"text A against binary B is diffed as text", "/d/a.txt", "a\n", "/d/b.png", "b\n", 3,
       "--- a.txt\n+++ b.png\n\n@@ Zeile A:1 / B:1 @@\n-a\n+b\n" + summary_1_1},
      {"line ends and a final line feed differ only", "/d/a.txt", "a\r\nb\r\n", "/d/b.txt", "a\nb", 3,
       "--- a.txt\n+++ b.txt\n\nZusammenfassung: 0 Zeile(n) entfernt, 0 Zeile(n) hinzugefuegt"},
      {"context 0", "/d/a.txt", "a\nb\nc\n", "/d/b.txt", "a\nx\nc\n", 0,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:2 / B:2 @@\n-b\n+x\n" + summary_1_1},
      {"context 3", "/d/a.txt", "a\nb\nc\n", "/d/b.txt", "a\nx\nc\n", 3,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1 / B:1 @@\n a\n-b\n+x\n c\n" + summary_1_1},
      {"two hunks when more than twice the context lies between", "/d/a.txt", "1\n2\n3\n4\n5\n6\n", "/d/b.txt",
       "x\n2\n3\n4\n5\ny\n", 1,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1 / B:1 @@\n-1\n+x\n 2\n\n@@ Zeile A:5 / B:5 @@\n 5\n-6\n+y\n"
       "\nZusammenfassung: 2 Zeile(n) entfernt, 2 Zeile(n) hinzugefuegt"},
      {"one hunk when exactly twice the context lies between", "/d/a.txt", "1\n2\n3\n4\n", "/d/b.txt", "x\n2\n3\ny\n", 1,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1 / B:1 @@\n-1\n+x\n 2\n 3\n-4\n+y\n"
       "\nZusammenfassung: 2 Zeile(n) entfernt, 2 Zeile(n) hinzugefuegt"},
      {"additions only, numbers follow each side", "/d/a.txt", "a\nc\n", "/d/b.txt", "a\nb1\nb2\nc\n", 0,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:2 / B:2 @@\n+b1\n+b2\n"
       "\nZusammenfassung: 0 Zeile(n) entfernt, 2 Zeile(n) hinzugefuegt"},
      {"a context without bound", "/d/a.txt", "a\nb\nc\n", "/d/b.txt", "a\nx\nc\n", UINT64_MAX,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1 / B:1 @@\n a\n-b\n+x\n c\n" + summary_1_1},
      {"ill-formed UTF-8 is replaced, not refused", "/d/a.txt", "M\xFCller\n", "/d/b.txt", "Mueller\n", 0,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1 / B:1 @@\n-M\uFFFDller\n+Mueller\n" + summary_1_1},
      {"a path without a last component is shown whole", "/d/", "a\n", "/d/b.txt", "b\n", 0,
       "Binaerdateien unterscheiden sich.\n  A: /d/ (2 Bytes)\n  B: b.txt (2 Bytes)\n  Groessendifferenz: 0 Bytes"},
      {"1,000 lines are diffed line by line", "/d/a.txt", numbered_lines(1000), "/d/b.txt",
       numbered_lines(999) + "anders\n", 0,
       "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1000 / B:1000 @@\n-Zeile 1000\n+anders\n" + summary_1_1},
      // 1,001 lines: A holds "Zeile 1001" and a second "Zeile 5" that B lacks; B holds
      // "neu" twice.
      {"1,001 lines get the rough count", "/d/a.txt", numbered_lines(1000) + "Zeile 5\n", "/d/b.txt",
       numbered_lines(999) + "neu\nneu\n", 3,
       "Dateien zu gross fuer zeilenweisen Diff (Limit: 1000 Zeilen).\n  A: a.txt (1001 Zeilen)\n  B: b.txt (1001 "
       "Zeilen)\n  Nur in A: ~2 Zeilen\n  Nur in B: ~2 Zeilen"},
  };
  // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
  for (const Case& c : cases) {
    EXPECT_EQ(diff_contents(c.path_a, c.a, c.path_b, c.b, c.context), c.expected) << c.name;
  }
}

TEST(DiffContents, CutAtFiftyThousandBytes) {
  // Two-byte characters on every line, so the cut falls inside one unless it is moved.
  std::string a, b;
  for (int i = 0; i < 900; ++i) {
    a += fmt::format("{:03} {}\n", i, std::string(40, 'a'));
    b += fmt::format("{:03} ä{}\n", i, std::string(30, 'b'));
  }
  const std::string text = diff_contents("/d/a.txt", a, "/d/b.txt", b, 3);
  const std::string notice = "\n\n[... Diff abgeschnitten (> 50 KB)]";
  ASSERT_THAT(text, EndsWith(notice));
  // The notice comes on top of the limit, so it is taken off before the kept part is measured.
  const std::string kept = text.substr(0, text.size() - notice.size());
  EXPECT_LE(kept.size(), kDiffAnswerLimit);
  // A UTF-8 character has at most four bytes, so moving the cut back to a character's start gives
  // up at most three.
  EXPECT_GE(kept.size(), kDiffAnswerLimit - 3);
  // The summary is the last part of an answer, so a cut one must have lost it.
  EXPECT_THAT(text, Not(HasSubstr("Zusammenfassung")));
  EXPECT_EQ(core::cut_at_char_boundary(kept, kept.size()), kept);
  // A lead byte of a longer character has both top bits set. "ä" is C3 A4: ending on C3 would fail
  // here, while ending on A4 gives 0x80 and passes.
  EXPECT_NE(static_cast<unsigned char>(kept.back()) & 0xC0, 0xC0) << "ends inside a character";

  // An answer of exactly 50,000 bytes is not cut.
  const std::string head = "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1 / B:1 @@\n-x\n+";
  const std::string tail = "\n\nZusammenfassung: 1 Zeile(n) entfernt, 1 Zeile(n) hinzugefuegt";
  // Fills what head and tail leave with one-byte characters, so the answer comes to the limit to
  // the byte. One more "y" would put it over.
  const std::string fill(kDiffAnswerLimit - head.size() - tail.size(), 'y');
  const std::string exact = diff_contents("/d/a.txt", "x\n", "/d/b.txt", fill + "\n", 0);
  EXPECT_EQ(exact.size(), kDiffAnswerLimit);
  EXPECT_THAT(exact, EndsWith(tail));
}

TEST(DiffContents, LongLinesCostTheirLengthOnce) {
  // 1,000 lines of 30 KB on each side that agree in all but their last bytes: compared
  // text by text in every cell this would be 30 GB of comparisons.
  std::string a, b;
  // A direct comparison of two different lines has to pass these 30,000 equal bytes before it
  // meets the four digits that tell them apart.
  const std::string common(30'000, 'q');
  for (int i = 0; i < 1000; ++i) {
    a += common + fmt::format("{:04}\n", i);
    b += common + fmt::format("{:04}\n", i == 500 ? 9999 : i);
  }
  const std::string text = diff_contents("/d/a.txt", a, "/d/b.txt", b, 0);
  EXPECT_THAT(text, StartsWith("--- a.txt\n+++ b.txt\n\n@@ Zeile A:501 / B:501 @@\n-" + common.substr(0, 100)));
  // One removed and one added line of 30,004 bytes each already exceed the limit, so even this
  // single change is cut.
  EXPECT_THAT(text, EndsWith("\n\n[... Diff abgeschnitten (> 50 KB)]"));
}

// Runs the tool on real files: file() writes them into the shared folder, state() sets their
// permissions, and diff() sends the call and returns the answer as text. Both folders exist once
// SetUp is done.
class DiffFilesTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    // The pause is reached through a reference and outlives the test object, so TearDown has to
    // set it again. A short pause keeps the cases with failing reads quick.
    files::retry_pause() = std::chrono::milliseconds(1);
    // Resolves links in the temporary path, so that the paths the tests build and expect in
    // answers are already in resolved form. canonical throws if the folder does not exist.
    dir_ = fs::canonical(shared_folder()).string();
    outside_ = fs::canonical(make_temp_dir("draussen")).string();
  }
  void TearDown() override {
    // Sets a fixed 200 ms, not the value found in SetUp; the number here has to follow if the
    // normal pause changes.
    files::retry_pause() = std::chrono::milliseconds(200);
    McpTest::TearDown();
  }
  // Creates missing parent folders and overwrites an existing file of that name. Binary mode keeps
  // "\r\n" and ill-formed bytes as given, and the temporary stream closes at the end of its
  // statement, so the bytes are written before the path is returned.
  std::string file(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(dir_ + "/" + relative).parent_path());
    std::ofstream(dir_ + "/" + relative, std::ios::binary) << bytes;
    return dir_ + "/" + relative;
  }
  // Goes through the call record as a real call does, so argument checks and access rules apply.
  // Errors come back as text starting with their code, refusals as text starting with "⚠ ".
  static std::string diff(Json arguments) {
    return outcome_text(handle_diff_files(mcp::build_call_record({{"name", "diff_files"}, {"arguments", std::move(arguments)}})));
  }

  std::string dir_, outside_;
};

TEST_F(DiffFilesTest, ArgumentsRefusalsAndErrorsInOrder) {
  const std::string a = file("a.txt", "a\nb\nc\n");
  const std::string b = file("b.txt", "a\nx\nc\n");
  const std::string red = file("rot.txt", "VERTRAULICH-ROT\n");
  const std::string red2 = file("rot2.txt", "VERTRAULICH-ROT2\n");
  fs::create_directory(dir_ + "/ordner");
  // Not named like a secret: the protected names would make it red before it is outside.
  std::ofstream(outside_ + "/fremd.txt") << "VERTRAULICH-AUSSEN\n";
  // Both files are red so that the first refusal case can show that A is the one named when
  // neither may be read.
  state(items_state({{"permissions", {{red, "red"}, {red2, "red"}}}}));
  const std::string missing = dir_ + "/fehlt.txt";
  const std::string secret = outside_ + "/fremd.txt";
  struct Case {
    const char* name;
    // The whole arguments object, so a case can leave a key out or give it the wrong type.
    Json arguments;
    std::string expected;
  };
  // The ordinary answer for a.txt and b.txt, shared by the cases whose odd arguments must still
  // work: "%61" decodes to "a", and an unusable context_lines is ignored instead of refused.
  const std::string hunk = "--- a.txt\n+++ b.txt\n\n@@ Zeile A:1 / B:1 @@\n a\n-b\n+x\n c\n\nZusammenfassung: 1 Zeile(n) "
                           "entfernt, 1 Zeile(n) hinzugefuegt";
  // A path outside the shares gets the same refusal whether or not the file exists; "nicht
  // gefunden" appears only for paths inside. A folder is not turned away as missing, and the error
  // comes from reading it.
  const Case cases[] = {
      {"path_a missing", {{"path_b", b}}, "-32602 Parameter 'path_a' fehlt"},
      {"path_a not a text", {{"path_a", 1}, {"path_b", b}}, "-32602 Parameter 'path_a' fehlt"},
      {"path_b missing", {{"path_a", a}}, "-32602 Parameter 'path_b' fehlt"},
      {"a red A before a red B", {{"path_a", red}, {"path_b", red2}}, "⚠ Zugriff verweigert (rot) auf Datei A: " + red},
      {"a red B", {{"path_a", a}, {"path_b", red}}, "⚠ Zugriff verweigert (rot) auf Datei B: " + red},
      {"A outside the shares", {{"path_a", secret}, {"path_b", a}}, "⚠ Datei A nicht in aktivem Tarvo-Ordner: " + secret},
      {"B outside the shares", {{"path_a", a}, {"path_b", secret}}, "⚠ Datei B nicht in aktivem Tarvo-Ordner: " + secret},
      // Outside the shares, whether a path exists is not told.
      {"a missing file outside", {{"path_a", outside_ + "/nichts.txt"}, {"path_b", a}},
       "⚠ Datei A nicht in aktivem Tarvo-Ordner: " + outside_ + "/nichts.txt"},
      {"a missing A in the share", {{"path_a", missing}, {"path_b", b}}, "-32001 Datei A nicht gefunden: " + missing},
      {"a missing B in the share", {{"path_a", a}, {"path_b", missing}}, "-32001 Datei B nicht gefunden: " + missing},
      {"a folder passes, its read fails", {{"path_a", dir_ + "/ordner"}, {"path_b", a}},
       "-32004 Lesefehler A: read fehlgeschlagen: Is a directory\nPfad: " + dir_ + "/ordner"},
      {"percent escapes decoded", {{"path_a", dir_ + "/%61.txt"}, {"path_b", b}}, hunk},
      {"context -1 counts as absent", {{"path_a", a}, {"path_b", b}, {"context_lines", -1}}, hunk},
      {"context as a text counts as absent", {{"path_a", a}, {"path_b", b}, {"context_lines", "5"}}, hunk},
  };
  for (const Case& c : cases) EXPECT_EQ(diff(c.arguments), c.expected) << c.name;

  write_app_file("tarvo-state.json", "{kaputt");
  // Without this the call could still be answered from the state read before the file was broken.
  // It comes last because the cases above need the valid state.
  core::invalidate_state_cache();
  EXPECT_THAT(diff({{"path_a", a}, {"path_b", b}}), StartsWith("-32002 "));
}

// Each protected file holds the word VERTRAULICH and the permitted ok.txt does not, so finding
// that word in an answer means protected content got through.
TEST_F(DiffFilesTest, HostileSpellingsAndLinksNeverShowALine) {
  const std::string S = dir_;
  const std::string ok = file("ok.txt", "frei\n");
  file("geheim.txt", "VERTRAULICH-ROT\n");
  file("reddir/inner.txt", "VERTRAULICH-ORDNER\n");
  file("excl.txt", "VERTRAULICH-AUSGESCHLOSSEN\n");
  // Has no entry in the state below; its name alone must protect it, also when it is reached
  // through the link notes.txt.
  file(".env", "VERTRAULICH-ENV\n");
  std::ofstream(outside_ + "/secret.txt") << "VERTRAULICH-AUSSEN\n";
  // A relative target is resolved from the link's own folder, so this leads to the red file beside
  // it under a name that has no permission entry.
  fs::create_symlink("geheim.txt", S + "/alias.txt");
  fs::create_symlink(".env", S + "/notes.txt");
  fs::create_symlink("reddir", S + "/dirlink");
  fs::create_symlink(outside_ + "/secret.txt", S + "/out.txt");
  fs::create_symlink(outside_, S + "/out-dir");
  // The two links point at each other, so resolving either never reaches a file. create_symlink
  // does not need its target to exist, which allows the first one to be made.
  fs::create_symlink("loop2", S + "/loop1");
  fs::create_symlink("loop1", S + "/loop2");
  // /proc/self/root leads to the process's own root folder, so this reaches the outside file by a
  // path that does not begin with the outside folder's name.
  fs::create_symlink("/proc/self/root" + outside_ + "/secret.txt", S + "/proc-alias.txt");
  state(items_state({{"permissions", {{S + "/geheim.txt", "red"}, {S + "/reddir", "red"}}},
                     {"excluded", {S + "/excl.txt"}}}));
  // Some spellings change the text and not the target: "%2e%2e" decodes to "..", which climbs from
  // reddir back to geheim.txt. Others, such as GEHEIM.TXT on a case-sensitive file system, name no
  // file, and "not found" is then a right answer.
  const std::string cases[] = {
      S + "/geheim.txt",          S + "//geheim.txt",         S + "/GEHEIM.TXT",        S + "/reddir/inner.txt",
      S + "/excl.txt",            S + "/.env",                S + "/alias.txt",         S + "/notes.txt",
      S + "/dirlink/inner.txt",   S + "/out.txt",             S + "/out-dir/secret.txt", S + "/loop1",
      S + "/proc-alias.txt",      S + "/reddir/%2e%2e/geheim.txt", "file://" + S + "/geheim.txt",
      outside_ + "/secret.txt",   S + "/../" + fs::path(outside_).filename().string() + "/secret.txt",
      "/proc/self/root" + S + "/geheim.txt",
  };
  for (const std::string& path : cases) {
    // Each path is tried on both sides because A and B are checked separately. The other side is
    // the permitted file, so a refusal can only come from the path under test.
    for (bool as_a : {true, false}) {
      SCOPED_TRACE(path + (as_a ? " as A" : " as B"));
      const std::string answer = as_a ? diff({{"path_a", path}, {"path_b", ok}}) : diff({{"path_a", ok}, {"path_b", path}});
      EXPECT_THAT(answer, Not(HasSubstr("VERTRAULICH")));
      // Word of identical contents would give a protected file away without showing a line of it.
      EXPECT_THAT(answer, Not(HasSubstr("Dateien sind identisch")));
      // Refused, not found or failed to read are all accepted, as the spelling decides which
      // applies. A diff or a size comparison starts differently and fails.
      EXPECT_THAT(answer, ::testing::AnyOf(StartsWith("⚠ "), StartsWith("-32001 "), StartsWith("-32004 "))) << answer;
    }
  }
}

TEST_F(DiffFilesTest, LargeFilesAreAnsweredAsTheContentsWouldBeWithoutHoldingThem) {
  // Files past the line limit are read block by block and never held whole; the answer
  // must be the one diff_contents gives for the same bytes, across block edges, "\r\n",
  // ill-formed UTF-8 (repaired line by line as the whole text would be) and lines longer
  // than a block.
  state(items_state());
  // 1,200 lines are past the 1,000-line limit, so a text case holding them gets the rough count.
  const std::string many = numbered_lines(1200);
  const std::string long_line(3 << 20, 'L');
  const struct {
    const char* name;
    // The names matter because the extension decides between text and binary: the ".bin" cases are
    // compared by size and bytes even where they hold plain lines. In the one of equal size a
    // single byte differs, so the size alone cannot settle it.
    std::string name_a, a, name_b, b;
  } cases[] = {
      {"equal", "a.txt", many, "b.txt", many},
      {"one line more", "a.txt", many, "b.txt", many + "Zeile 1201\n"},
      {"only one side large", "a.txt", "x\n", "b.txt", many},
      {"no final line feed", "a.txt", many + "Ende", "b.txt", many + "Ende\r"},
      {"carriage returns", "a.txt", numbered_lines(1100, "Z\r"), "b.txt", numbered_lines(1100, "Z")},
      {"ill-formed UTF-8 repaired alike", "a.txt", many + "a\xC3\n\xE2\x82\n", "b.txt", many + "a\xC4\n\xE2\x83\n"},
      {"lines longer than a block", "a.txt", many + long_line + "\r\n" + long_line + "X\n", "b.txt",
       long_line + "\n" + many + long_line + "Y"},
      {"blocks that split lines", "a.txt", std::string(1 << 20, 'q') + "\n" + many, "b.txt",
       std::string((1 << 20) - 1, 'q') + "\n" + many},
      {"binary, same size", "a.bin", std::string(3 << 20, '\n'), "b.bin", std::string(3 << 20, '\n').replace(7, 1, "x")},
      {"binary, other size", "a.bin", many, "b.bin", many + many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases reuse the same names, so each overwrites the files of the one before.
    const std::string a = file("gross/" + c.name_a, c.a), b = file("gross/" + c.name_b, c.b);
    // The expected text is computed, not written out, so both ways of answering must change
    // together. The 3 stands for the context the tool takes when the call gives none.
    EXPECT_EQ(diff({{"path_a", a}, {"path_b", b}}), diff_contents(a, c.a, b, c.b, 3));
  }
}

}  // namespace
}  // namespace tarvo::tools_read
