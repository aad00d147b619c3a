// The small reading tools: Base64 pieces around the piece size and its cap, unusable
// sizes and indexes; one-line file information; numbered line ranges with their
// defaults, clamps and odd ranges; the project list; the shared items with their level
// tallies. The path checks themselves are shared (hostile spellings and links are in
// reading_tools_hostile_test.cpp).
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base64.h"
#include "core/text_forms.h"
#include "platform/files.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/tools_read/outcome_text.h"
#include "tools_change/prepare_for_editing.h"
#include "tools_read/base64_chunk.h"
#include "tools_read/file_info.h"
#include "tools_read/file_lines.h"
#include "tools_read/list_files.h"
#include "tools_read/shared_overview.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using testing::outcome_text;
using testing::record_for;
using testing::pattern_bytes;
namespace fs = std::filesystem;

// Fixture for tools that are called directly as functions: each test builds a call record against
// the current state and compares the answer's text, where a refusal shows up as its error code and
// message. The state and the I/O fault hook outlive a single call, so both are put back around
// every test.
class SmallToolsTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    // A later state() call replaces this one as a whole, so tests that need other items or
    // permissions simply set their own.
    state(items_state());
  }
  // Some tests install a fault hook as their last step and leave it there. Clearing it here also
  // covers a test that ended early on a failed ASSERT; otherwise the next test's file access could
  // fail for no visible reason.
  void TearDown() override {
    platform::set_io_fault_for_testing(nullptr);
    McpTest::TearDown();
  }
};

// The 15,000 bytes are chosen to leave a short last piece at both sizes: 6000 + 6000 + 3000 with
// the default, 12,000 + 3000 at the cap.
TEST_F(SmallToolsTest, Base64PiecesAndTheirLimits) {
  const std::string bytes = pattern_bytes(15'000);
  const std::string path = shared_file("daten.bin", bytes);
  shared_file("leer.bin", "");
  auto chunk = [&](Json arguments) { return outcome_text(handle_read_file_base64_chunk(record_for("read_file_base64_chunk", arguments))); };
  // Builds the full expected answer, with chunk_no counted from 0. The length is printed as passed
  // in, while substr would quietly shorten it, so a short last piece must be given its real
  // length: 3000 for the piece at 12000, not 6000.
  auto piece = [&](uint64_t chunk_no, uint64_t chunks, uint64_t start, uint64_t length) {
    return fmt::format("chunk:{}/{} file:daten.bin total_size:15000 offset:{} length:{}\n{}", chunk_no, chunks, start,
                       length, core::base64_encode(bytes.substr(start, length)));
  };
  // 2^63 × 12,000 is a multiple of 2^64, so the product would wrap to exactly 0. A bounds check on
  // the wrapped offset would pass and serve the first piece, which is why this index is the
  // sharpest test of the overflow rule.
  const uint64_t huge = uint64_t{1} << 63;
  // Two rules are easy to mix up here: a size of 0 is a readable number and is refused, while -3
  // or the string "1" counts as not given and falls back to the default. An empty file has 0
  // chunks, so even index 0 lies past its end.
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"first of three", {{"path", path}}, piece(0, 3, 0, 6000)},
      {"last is short", {{"path", path}, {"chunk", 2}}, piece(2, 3, 12000, 3000)},
      {"past the end", {{"path", path}, {"chunk", 3}}, "⚠ Chunk 3 existiert nicht (nur 3 Chunks vorhanden)"},
      // 50,000 is lowered to 12,000, and chunks are counted with 12,000.
      {"size capped", {{"path", path}, {"chunk", 1}, {"chunk_size", 50'000}}, piece(1, 2, 12000, 3000)},
      {"exact cap", {{"path", path}, {"chunk_size", 12'000}}, piece(0, 2, 0, 12000)},
      {"one byte pieces", {{"path", path}, {"chunk", 14'999}, {"chunk_size", 1}}, piece(14999, 15000, 14999, 1)},
      {"size 0", {{"path", path}, {"chunk_size", 0}}, "⚠ chunk_size muss mindestens 1 sein."},
      // chunk × size does not fit in 64 bits: beyond the end, not a wrapped offset.
      {"overflowing index", {{"path", path}, {"chunk", huge}, {"chunk_size", 12'000}},
       fmt::format("⚠ Chunk {} existiert nicht (nur 2 Chunks vorhanden)", huge)},
      {"wrong kinds take defaults", {{"path", path}, {"chunk", "1"}, {"chunk_size", -3}}, piece(0, 3, 0, 6000)},
      {"empty file", {{"path", shared_folder() + "/leer.bin"}}, "⚠ Chunk 0 existiert nicht (nur 0 Chunks vorhanden)"},
      {"folder", {{"path", shared_folder()}}, "-32004 Lesefehler: Is a directory"},
      {"no path", Json::object(), "-32602 Parameter 'path' fehlt"},
  };
  for (const auto& c : cases) EXPECT_EQ(chunk(c.arguments), c.expected) << c.name;

  // The pieces together are the file.
  std::string joined;
  for (int i = 0; i < 2; ++i) {
    const std::string answer = chunk({{"path", path}, {"chunk", i}, {"chunk_size", 12'000}});
    // The header ends at the first line break and the rest is Base64. Each piece is encoded on its
    // own, so it is decoded before joining, not after.
    joined += *core::base64_decode(answer.substr(answer.find('\n') + 1));
  }
  EXPECT_EQ(joined, bytes);

  // Returning true makes that operation fail. Matching the operation and the file name keeps other
  // reads, such as those of other files, working. This comes last because every later read of
  // daten.bin would fail too.
  platform::set_io_fault_for_testing([](std::string_view op, const std::string& p) { return op == "read" && p.ends_with("daten.bin"); });
  EXPECT_EQ(chunk({{"path", path}}), "-32004 Lesefehler: simulated I/O failure");
}

TEST_F(SmallToolsTest, FileInfoLine) {
  const std::string dir = shared_folder();
  shared_file("drei.txt", "a\r\nb\nc\n");
  // The empty middle line counts, and so does the last one without a line break, which again makes
  // three.
  shared_file("ohne-ende.md", "a\n\nb");
  shared_file("leer.txt", "");
  // 0xE4 announces a multi-byte sequence, but an ASCII letter follows, so the text is not UTF-8.
  // Such a text file reports Z:0, whereas Z:- marks entries whose lines are not counted, such as
  // the image and the folder.
  shared_file("latin1.txt", "K\xe4se");
  shared_file("bild.png", std::string(2048, 'x'));
  fs::create_directory(dir + "/ordner");
  shared_file("ordner/drin.txt", "inhalt");  // a folder shows no size, whatever it holds
  // Gives the image a level of its own; the other entries have none and show yellow.
  state(items_state({{"permissions", {{dir + "/bild.png", "green"}}}}));

  // Checks the shape of the date only, since the files are created during the run. The separators
  // in the patterns are escaped because a bare | would mean "or" in the regular expression.
  const std::string date = "[0-9][0-9]\\.[0-9][0-9]\\.[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]";
  const struct {
    const char* file;
    std::string pattern;  // everything after "{path} | "
  } cases[] = {
      {"drei.txt", "7 B \\| text/plain \\| Z:3 \\| " + date + " \\| yellow"},
      {"ohne-ende.md", "4 B \\| text/plain \\| Z:3 \\| " + date + " \\| yellow"},
      {"leer.txt", "-- \\| text/plain \\| Z:0 \\| " + date + " \\| yellow"},
      {"latin1.txt", "4 B \\| text/plain \\| Z:0 \\| " + date + " \\| yellow"},  // not UTF-8
      {"bild.png", "2 KB \\| image/png \\| Z:- \\| " + date + " \\| green"},
      {"ordner", "-- \\| application/octet-stream \\| Z:- \\| " + date + " \\| yellow"},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.file;
    const std::string answer = outcome_text(handle_get_file_info(record_for("get_file_info", {{"path", path}})));
    // The path is compared literally, as it may hold characters with a meaning in a regular
    // expression. This has to be an ASSERT: on an answer shorter than the prefix, the substr below
    // would throw. The 3 there skips the " | " after the path.
    ASSERT_THAT(answer, StartsWith(path + " | ")) << c.file;
    EXPECT_THAT(answer.substr(path.size() + 3), MatchesRegex(c.pattern)) << c.file;
  }
  // Fails the metadata query instead of the read, which gives the same error code with a different
  // message.
  platform::set_io_fault_for_testing([](std::string_view op, const std::string& p) { return op == "stat" && p.ends_with("drei.txt"); });
  EXPECT_EQ(outcome_text(handle_get_file_info(record_for("get_file_info", {{"path", dir + "/drei.txt"}}))), "-32004 Metadaten-Fehler: simulated I/O failure");
}

TEST_F(SmallToolsTest, LineRangesAndClamps) {
  std::string text;
  for (int i = 1; i <= 10'050; ++i) text += fmt::format("z{}{}", i, i == 7 ? "\r\n" : "\n");
  const std::string path = shared_file("lang.log.txt", text);
  shared_file("kurz.csv", "a;b\nc;d");
  shared_file("latin1.txt", "K\xe4se");
  // The content is valid UTF-8, so the refusal expected below can only come from the extension,
  // which is matched here in upper case.
  shared_file("bericht.PDF", "%PDF");
  auto lines = [](Json arguments) { return outcome_text(handle_read_file_lines(record_for("read_file_lines", arguments))); };
  // Numbers are right-aligned to four columns; longer ones such as 10040 are printed in full and
  // widen the line. The break goes before every line but the first, so the text has none at its
  // end.
  auto numbered = [](uint64_t from, uint64_t to) {
    std::string out;
    for (uint64_t n = from; n <= to; ++n) out += fmt::format("{}{:>4} | z{}", n == from ? "" : "\n", n, n);
    return out;
  };
  // The clamp counts from from_line: 10 to 1000 asks for 991 lines and gets 500, ending at 10 +
  // 500 - 1 = 509. The header repeats a from_line of 0 although the lines start at 1. An end one
  // before the start (5 to 4) is an empty range; one further back (5 to 2) is refused.
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"default 1 to 50", {{"path", path}}, "Zeilen 1-50 von 10050 in " + path + ":\n" + numbered(1, 50)},
      // "\r" before "\n" belongs to the line end.
      {"crlf line", {{"path", path}, {"from_line", 7}, {"to_line", 7}}, "Zeilen 7-7 von 10050 in " + path + ":\n   7 | z7"},
      {"clamped to 500", {{"path", path}, {"from_line", 10}, {"to_line", 1000}},
       "Zeilen 10-509 von 10050 in " + path + ":\n" + numbered(10, 509)},
      {"end of file", {{"path", path}, {"from_line", 10'040}, {"to_line", 20'000}},
       "Zeilen 10040-10050 von 10050 in " + path + ":\n" + numbered(10'040, 10'050)},
      {"from 0 starts at 1", {{"path", path}, {"from_line", 0}, {"to_line", 2}}, "Zeilen 0-2 von 10050 in " + path + ":\n" + numbered(1, 2)},
      {"first line past the end", {{"path", path}, {"from_line", 10'051}}, "⚠ Zeile 10051 existiert nicht (Datei hat 10050 Zeilen)."},
      {"empty range", {{"path", path}, {"from_line", 5}, {"to_line", 4}}, "Zeilen 5-4 von 10050 in " + path + ":\n"},
      {"backwards range", {{"path", path}, {"from_line", 5}, {"to_line", 2}}, "⚠ to_line (2) liegt vor from_line (5)."},
      {"huge from_line", {{"path", path}, {"from_line", Json(uint64_t{1} << 63)}},
       fmt::format("⚠ Zeile {} existiert nicht (Datei hat 10050 Zeilen).", uint64_t{1} << 63)},
      {"last line without break", {{"path", shared_folder() + "/kurz.csv"}},
       "Zeilen 1-2 von 2 in " + shared_folder() + "/kurz.csv:\n   1 | a;b\n   2 | c;d"},
      {"binary extension", {{"path", shared_folder() + "/bericht.PDF"}},
       "⚠ Binaerdatei kann nicht zeilenweise gelesen werden: " + shared_folder() +
           "/bericht.PDF. Verwende read_file stattdessen."},
      {"not UTF-8", {{"path", shared_folder() + "/latin1.txt"}}, "-32004 Lesefehler: stream did not contain valid UTF-8"},
      {"folder", {{"path", shared_folder()}}, "-32004 Lesefehler: Is a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(lines(c.arguments), c.expected) << c.name;
}

TEST_F(SmallToolsTest, LinesAcrossBlockBoundaries) {
  // A four-byte character and a "\r\n" straddling the 1 MiB read blocks, and invalid
  // UTF-8 far behind the shown lines: the answers are those of reading the file whole.
  const size_t block = size_t{1} << 20;
  // With block - 2 letters in front, the four-byte character has two bytes in the first block and
  // two in the second. Checking each block by itself would reject this valid text.
  std::string text(block - 2, 'a');
  text += "\xf0\x9f\x98\x80\r\nzwei\n";
  const std::string path = shared_file("grenze.txt", text);
  EXPECT_EQ(outcome_text(handle_read_file_lines(record_for("read_file_lines", {{"path", path}, {"from_line", 2}}))), "Zeilen 2-2 von 2 in " + path + ":\n   2 | zwei");
  std::string first = outcome_text(handle_read_file_lines(record_for("read_file_lines", {{"path", path}, {"to_line", 1}})));
  // Compares the tail alone, as the line is over 1 MiB long. The last five bytes are one "a" and
  // the whole character, which also shows that "\r" was removed and nothing follows.
  EXPECT_EQ(first.substr(first.size() - 5), "a\xf0\x9f\x98\x80");

  std::string bad(3 * block, 'b');
  bad[0] = '\n';
  // 0xFF occurs nowhere in valid UTF-8. At this offset it lies in the third block, so the check
  // has to go on past the first two.
  bad[2 * block + 17] = '\xff';
  const std::string bad_path = shared_file("spaet-kaputt.txt", bad);
  EXPECT_EQ(outcome_text(handle_read_file_lines(record_for("read_file_lines", {{"path", bad_path}}))), "-32004 Lesefehler: stream did not contain valid UTF-8");
  // A sequence cut off by the end of the file.
  const std::string cut = shared_file("abgeschnitten.txt", std::string(block - 1, 'c') + "\xe2\x82");
  // 0xE2 opens a three-byte sequence and is the last byte of the first block; 0x82 is the first of
  // the second, and the third byte never comes. The unfinished sequence carried over must count as
  // invalid once the file ends.
  EXPECT_EQ(outcome_text(handle_read_file_lines(record_for("read_file_lines", {{"path", cut}}))), "-32004 Lesefehler: stream did not contain valid UTF-8");
}

TEST_F(SmallToolsTest, Projects) {
  const std::string dir = shared_folder();
  const std::string off = make_temp_dir("aus");
  EXPECT_EQ(outcome_text(handle_list_projects(record_for("list_projects", Json::object()))), "Keine sichtbaren Projekte in der ZUB vorhanden.");
  // The project's folder paths are looked up among the items for a name and switch. The
  // switched-off folder is still listed, a path that matches no item stands in for its own name,
  // and the switched-off project is left out, hence the count of 2.
  state({{"items",
          {{{"type", "folder"}, {"name", "Geteilt"}, {"path", dir}, {"kiActive", true}},
           {{"type", "folder"}, {"name", "Aus"}, {"path", off}, {"kiActive", false}},
           {{"type", "project"}, {"id", "p1"}, {"name", "Umzug"}, {"folderPaths", {dir, off, "/nirgends"}}, {"kiActive", true}},
           {{"type", "project"}, {"id", "p2"}, {"name", "Leer"}, {"folderPaths", Json::array()}, {"kiActive", true}},
           {{"type", "project"}, {"id", "p3"}, {"name", "Versteckt"}, {"folderPaths", {dir}}, {"kiActive", false}}}}});
  EXPECT_EQ(outcome_text(handle_list_projects(record_for("list_projects", Json::object()))),
            "Tarvo-Projekte (2):\n\nProjekt: Umzug (ID: p1)\n  📁 Geteilt [KI: aktiv] – " + dir + "\n  📁 Aus [KI: inaktiv] – " +
                off + "\n  📁 /nirgends [KI: unbekannt] – /nirgends\n\nProjekt: Leer (ID: p2)\n  (keine Ordner zugewiesen)\n");
}

TEST_F(SmallToolsTest, RootFoldersWithLevelTallies) {
  const std::string dir = shared_folder();
  const std::string inner = dir + "/innen";
  const std::string locked = make_temp_dir("gesperrt");
  const std::string empty = make_temp_dir("leer");
  const std::string off = make_temp_dir("aus");
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "innen/e.txt", "innen/f.txt"}) {
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
    std::ofstream(dir + "/" + name) << "x";
  }
  // No permission entry names this file or its folder, yet it is expected to be red.
  std::ofstream(locked + "/id_rsa") << "x";
  std::ofstream(off + "/g.txt") << "x";
  auto item = [](const char* name, const std::string& path, bool active) {
    return Json{{"type", "folder"}, {"name", name}, {"path", path}, {"kiActive", active}};
  };
  state(Json::object());
  EXPECT_EQ(outcome_text(handle_list_root_folders(record_for("list_root_folders", Json::object()))), "Keine Tarvo-Ordner konfiguriert.");
  // Of the outer item's four own files, d.txt has no entry and counts as yellow. The orange set on
  // the inner folder holds for both files in it. The "alles gesperrt" warning belongs to an item
  // whose files are all red, so one red file among four does not bring it up.
  state({{"items", {item("Geteilt", dir, true), item("Innen", inner, true), item("Gesperrt", locked, true),
                    item("Leer", empty, true), item("Aus", off, false)}},
         {"permissions", {{dir + "/a.txt", "green"}, {dir + "/b.txt", "teal"}, {dir + "/c.txt", "red"}, {inner, "orange"}}}});
  // The nested item's files count for it only, and once, although the outer item's walk
  // lists them a second time.
  EXPECT_EQ(outcome_text(handle_list_root_folders(record_for("list_root_folders", Json::object()))),
            "Tarvo-Ordner (5):\n\n✅ Geteilt [KI: aktiv] (4 Dateien: 1 gruen, 1 rot, 1 teal, 1 gelb)\n  Pfad: " + dir +
                "\n✅ Innen [KI: aktiv] (2 Dateien: 2 orange)\n  Pfad: " + inner +
                "\n✅ Gesperrt [KI: aktiv] (1 Dateien: 1 rot)  ⚠ alles gesperrt\n  Pfad: " + locked +
                "\n✅ Leer [KI: aktiv] – keine Dateien freigegeben\n  Pfad: " + empty + "\n❌ Aus [KI: inaktiv] – KI-Schalter aus\n  Pfad: " + off);
}

// A tool judges the request on the snapshot its record was built with, as the gates did,
// never on a state that changed since: each answer stays what it was under the record's
// state after the share was switched off.
TEST_F(SmallToolsTest, ToolsAnswerOnTheRecordsSnapshot) {
  const std::string dir = shared_folder();
  const std::string path = shared_file("notiz.txt", "eins\nzwei\n");
  const Json shared_state = {
      {"items",
       {{{"type", "folder"}, {"name", "Geteilt"}, {"path", dir}, {"kiActive", true}},
        {{"type", "project"}, {"id", "p1"}, {"name", "Umzug"}, {"folderPaths", {dir}}, {"kiActive", true}}}},
      {"permissions", {{dir, "green"}}}};
  using Handler = mcp::ToolOutcome (*)(const mcp::CallRecord&);
  // The handlers share one signature, so a plain function pointer is enough to run them through
  // the same steps, including the one from tools_change.
  const struct {
    const char* tool;
    Handler handler;
    Json arguments;
  } cases[] = {
      {"list_files", handle_list_files, Json::object()},
      {"read_file_base64_chunk", handle_read_file_base64_chunk, {{"path", path}}},
      {"get_file_info", handle_get_file_info, {{"path", path}}},
      {"read_file_lines", handle_read_file_lines, {{"path", path}}},
      {"list_projects", handle_list_projects, Json::object()},
      {"list_root_folders", handle_list_root_folders, Json::object()},
      {"prepare_for_editing", tools_change::handle_prepare_for_editing, {{"path", path}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    // The previous round left everything switched off, so the shared state is set again before the
    // record is built.
    state(shared_state);
    // The record takes its snapshot here, so it must be built before the switch-off below.
    const mcp::CallRecord record = record_for(c.tool, c.arguments);
    const std::string before = outcome_text(c.handler(record));
    Json switched_off = shared_state;
    // Changes the copy, leaving shared_state intact for the next round. The project is switched
    // off as well as the folder.
    for (Json& item : switched_off["items"]) item["kiActive"] = false;
    state(switched_off);
    EXPECT_EQ(outcome_text(c.handler(record)), before);
    // The counter-check: a record built now must give a different answer. Without it, the line
    // above would also pass for a tool whose answer does not depend on the state.
    EXPECT_NE(outcome_text(c.handler(record_for(c.tool, c.arguments))), before);
  }
}

}  // namespace
}  // namespace tarvo::tools_read
