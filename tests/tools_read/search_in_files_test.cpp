// search_in_files: the hit limits and status words of both kinds, the eight-second limit
// on an injected clock, the byte budget, snippets and line numbers through the tool, the
// folder and extension filters, name hints from switched-off items (also through link
// cycles), red and non-UTF-8 files with the note lines that count the files not searched,
// and links that lead out, fixed or flipped during the search. Files live in temporary
// shared folders set up through the state file.
#include "tools_read/search_in_files.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "mcp/request_handler.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/link_flipper.h"
#include "tests/tools_read/outcome_text.h"
#include "tools_read/registration.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::outcome_text;
namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTimedOutStatus =
    "UNVOLLSTAENDIG - nach acht Sekunden abgebrochen, es wurden nicht alle Dateien gesehen; bitte mit 'folder' "
    "eingrenzen";
constexpr std::string_view kLargeStatus = "unvollstaendig - sehr grosse Dateien uebersprungen, bitte mit 'folder' eingrenzen";
constexpr std::string_view kTimedOutNote =
    " (UNVOLLSTAENDIG: die Suche wurde nach acht Sekunden abgebrochen und hat nicht alle Dateien gesehen - bitte mit "
    "'folder' auf einen Ordner eingrenzen und noch einmal suchen)";
constexpr std::string_view kBinaryNote =
    "\nHinweis: 1 Datei(en) nicht durchsucht, weil sie Office-Dokumente oder andere Binaerdateien sind - read_file "
    "liest den Text eines Office-Dokuments.";
constexpr std::string_view kLargeNote =
    " (unvollstaendig: sehr grosse Dateien wurden uebersprungen - bitte mit 'folder' eingrenzen)";

class SearchTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    dir_ = fs::canonical(shared_folder()).string();
  }
  static void write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string file(const std::string& relative, const std::string& bytes) {
    write(dir_ + "/" + relative, bytes);
    return dir_ + "/" + relative;
  }
  static Json item(const std::string& name, const std::string& path, bool active = true) {
    return {{"type", "folder"}, {"name", name}, {"path", path}, {"kiActive", active}};
  }
  void share(Json items, Json extra = Json::object()) {
    extra["items"] = std::move(items);
    state(extra);
  }
  // The search on a clock that moves on by `step` at every reading.
  static std::string search(Json arguments, std::chrono::milliseconds step = std::chrono::milliseconds(0)) {
    auto now = std::make_shared<Clock::time_point>(Clock::now());
    return outcome_text(search_in_files(
        mcp::build_call_record({{"name", "search_in_files"}, {"arguments", std::move(arguments)}}), [now, step] {
          *now += step;
          return *now;
        }));
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  std::string dir_;
};

TEST_F(SearchTest, HitLimitsAndStatusWords) {
  // Content hits come one per line of one file, name hits one per file.
  struct Case {
    const char* name;
    int count;
    bool name_only;
    std::string head;
    size_t hit_lines;
  };
  const Case cases[] = {
      {"99 content hits", 99, false, "99 Treffer in Inhalten (vollstaendig):", 99},
      {"100 content hits end the walk", 100, false, "100 Treffer in Inhalten (Limit erreicht):", 100},
      {"101 content hits stop at 100", 101, false, "100 Treffer in Inhalten (Limit erreicht):", 100},
      {"150 names", 150, true, "150 Treffer in Dateinamen (vollstaendig):", 150},
      {"200 names end the walk", 200, true, "200 Treffer in Dateinamen (Limit erreicht):", 200},
      {"201 names stop at 200", 201, true, "200 Treffer in Dateinamen (Limit erreicht):", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (c.name_only) {
      for (int i = 0; i < c.count; ++i) file(fmt::format("treffer{:03}.txt", i), "x");
      file("anderes.txt", "treffer");
    } else {
      std::string text;
      for (int i = 0; i < c.count; ++i) text += fmt::format("  Treffer {}  \r\n", i + 1);
      file("viele.txt", text);
      file("treffer-name.txt", "nichts");
    }
    share({item("Geteilt", dir_)});
    const auto answer = lines(search({{"query", "TREFFER"}, {"name_only", c.name_only}}));
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[0], c.head);
    EXPECT_EQ(answer[1], "");
    EXPECT_EQ(answer.size() - 2, c.hit_lines);
    if (!c.name_only) {
      // Line numbers from 1, trimmed snippets, no carriage return.
      EXPECT_EQ(answer[2], dir_ + "/viele.txt:1: Treffer 1");
      EXPECT_EQ(answer.back(), fmt::format("{}/viele.txt:{}: Treffer {}", dir_, c.hit_lines, c.hit_lines));
    } else {
      EXPECT_THAT(answer[2], StartsWith("[yellow] " + dir_ + "/treffer"));
    }
  }
}

TEST_F(SearchTest, TimeLimitOnAnInjectedClock) {
  // The clock is read once at the start and once before each file; each reading moves it
  // on by the step, so before the second file twice the step has passed. Two files in two
  // items (items keep their order).
  for (int i = 0; i < 2; ++i) write(fmt::format("{}/f{}/a.txt", dir_, i), i == 0 ? "suchwort" : "nichts");
  write(dir_ + "/aus/suchwort.txt", "x");
  share({item("F0", dir_ + "/f0"), item("F1", dir_ + "/f1"), item("Aus", dir_ + "/aus", false)});
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    std::string query;
    milliseconds step;
    std::string expected;
  };
  const std::string hit = dir_ + "/f0/a.txt:1: suchwort";
  const Case cases[] = {
      {"well inside the limit", "suchwort", milliseconds(100), "1 Treffer in Inhalten (vollstaendig):\n\n" + hit},
      // Before the second file exactly eight seconds have passed: that does not count yet.
      {"exactly eight seconds still search", "suchwort", milliseconds(4000),
       "1 Treffer in Inhalten (vollstaendig):\n\n" + hit},
      {"past eight seconds with a hit", "suchwort", milliseconds(4001),
       fmt::format("1 Treffer in Inhalten ({}):\n\n{}", kTimedOutStatus, hit)},
      // Timed out without hits: the note, and no look at switched-off items.
      {"past eight seconds without hits", "nichtda", milliseconds(4001),
       fmt::format("Keine Treffer fuer 'nichtda' (in Inhalten).{}", kTimedOutNote)},
      {"timed out before the first file", "suchwort", milliseconds(8001),
       fmt::format("Keine Treffer fuer 'suchwort' (in Inhalten).{}", kTimedOutNote)},
  };
  for (const Case& c : cases) EXPECT_EQ(search({{"query", c.query}}, c.step), c.expected) << c.name;
  // The same walk without a time-out names the switched-off file.
  EXPECT_THAT(search({{"query", "suchwort"}, {"name_only", true}}),
              StartsWith("Keine Treffer in aktiven Ordnern.\n⚠ Aber 1 Treffer in INAKTIVEN Ordnern"));
  EXPECT_EQ(search({{"query", "nichts"}, {"folder", "F9"}}, milliseconds(4001)),
            fmt::format("Keine Treffer fuer 'nichts' in 'F9' (in Inhalten).{}", kTimedOutNote));
}

TEST_F(SearchTest, ByteBudgetSkipsOrEnds) {
  // Sizes alone count, so sparse files stand in for large ones: only those that fit are read.
  auto sparse = [&](const std::string& name, uint64_t size, const std::string& head) {
    const std::string path = file(name, head);
    fs::resize_file(path, size);
    return path;
  };
  const std::string huge = sparse("huge.txt", 90'000'000, "wort\n");
  const std::string small = file("small.txt", "wort");
  share({item("Huge", huge), item("Small", small)});
  EXPECT_EQ(search({{"query", "wort"}}), fmt::format("1 Treffer in Inhalten ({}):\n\n{}:1: wort", kLargeStatus, small));
  EXPECT_EQ(search({{"query", "nichtda"}}), fmt::format("Keine Treffer fuer 'nichtda' (in Inhalten).{}", kLargeNote));

  // A file that leaves less than 64 KiB of budget: the next one that does not fit ends the
  // walk, and a later small file is never read.
  const std::string most = sparse("most.txt", kSearchByteBudget - 1000, "wort\n");
  const std::string over = sparse("over.txt", 2000, "wort\n");
  share({item("Most", most), item("Over", over), item("Small", small)});
  EXPECT_EQ(search({{"query", "wort"}}), fmt::format("1 Treffer in Inhalten ({}):\n\n{}:1: wort", kLargeStatus, most));
  // Files that fit the budget exactly are read.
  const std::string exact = sparse("exact.txt", kSearchByteBudget - 4, "wort\n");
  share({item("Exact", exact), item("Small", small)});
  EXPECT_EQ(search({{"query", "wort"}}),
            fmt::format("2 Treffer in Inhalten (vollstaendig):\n\n{}:1: wort\n{}:1: wort", exact, small));
}

TEST_F(SearchTest, FoldersExtensionsAndCase) {
  const std::string daten = dir_ + "/Daten", datenbank = dir_ + "/Datenbank";
  write(daten + "/a.txt", "ToDo eins");
  write(daten + "/notes.md", "todo zwei");
  write(daten + "/README", "TODO drei");
  write(datenbank + "/b.txt", "todo vier");
  share({item("Projekte", daten), item("Bank", datenbank)});
  struct Case {
    const char* name;
    Json arguments;
    std::vector<std::string> hits;  // sorted; the walk's order follows the file system
  };
  const Case cases[] = {
      {"everything", {{"query", "todo"}},
       {daten + "/README:1: TODO drei", daten + "/a.txt:1: ToDo eins", daten + "/notes.md:1: todo zwei",
        datenbank + "/b.txt:1: todo vier"}},
      {"an item's name in another case", {{"query", "todo"}, {"folder", "  projekte "}},
       {daten + "/README:1: TODO drei", daten + "/a.txt:1: ToDo eins", daten + "/notes.md:1: todo zwei"}},
      {"a path with a trailing slash is no prefix of a longer name", {{"query", "todo"}, {"folder", daten + "/"}},
       {daten + "/README:1: TODO drei", daten + "/a.txt:1: ToDo eins", daten + "/notes.md:1: todo zwei"}},
      {"a path in another case and spelling", {{"query", "todo"}, {"folder", dir_ + "/./DATENBANK"}},
       {datenbank + "/b.txt:1: todo vier"}},
      {"a single file as the folder", {{"query", "todo"}, {"folder", daten + "/a.txt"}}, {daten + "/a.txt:1: ToDo eins"}},
      {"extension in upper case", {{"query", "todo"}, {"file_extension", "MD"}}, {daten + "/notes.md:1: todo zwei"}},
      {"extension with its dot", {{"query", "todo"}, {"file_extension", ".md"}}, {}},
      {"names by extension", {{"query", ""}, {"file_extension", "txt"}, {"name_only", true}},
       {"[yellow] " + daten + "/a.txt", "[yellow] " + datenbank + "/b.txt"}},
      {"name_only must be true itself", {{"query", "readme"}, {"name_only", "true"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = search(c.arguments);
    auto answer = lines(text);
    std::vector<std::string> hits;
    if (!c.hits.empty()) {
      ASSERT_GE(answer.size(), 2u) << text;
      hits.assign(answer.begin() + 2, answer.end());
      std::sort(hits.begin(), hits.end());
    } else {
      EXPECT_THAT(text, StartsWith("Keine Treffer fuer '")) << text;
    }
    EXPECT_EQ(hits, c.hits);
  }
  EXPECT_EQ(search({{"query", "fehlt"}, {"folder", " Projekte "}}), "Keine Treffer fuer 'fehlt' in 'Projekte' (in Inhalten).");
}

TEST_F(SearchTest, RedBinaryAndForeignEncodingsAreNotRead) {
  file("geheim.txt", "todo geheim");
  file("bild.png", "todo im Bild");
  file("latin1.txt", "todo M\xFC" "ller");
  file("utf16.txt", std::string("t\0o\0d\0o\0", 8));
  file("frei.txt", "todo frei");
  share({item("Geteilt", dir_)}, {{"permissions", {{dir_ + "/geheim.txt", "red"}}}});
  // The binary and the Latin-1 file are counted in note lines; the red one is not, nor is
  // the UTF-16 one (its bytes are well-formed UTF-8 that holds no hit).
  EXPECT_EQ(search({{"query", "todo"}}),
            "1 Treffer in Inhalten (vollstaendig):\n\n" + dir_ + "/frei.txt:1: todo frei" + std::string(kBinaryNote) +
                "\nHinweis: 1 Datei(en) nicht durchsucht, weil sie kein gueltiges UTF-8 sind.");
  // A name search lists every level, red included, and binary files.
  const std::string names = search({{"query", "i"}, {"name_only", true}});
  EXPECT_THAT(names, HasSubstr("[red] " + dir_ + "/geheim.txt"));
  EXPECT_THAT(names, HasSubstr("[yellow] " + dir_ + "/bild.png"));
}

// A level stored under a decomposed key (a hand-edited or imported state) for a folder
// whose name on disk is decomposed holds for every file below it: none of their lines
// come back, and the name search shows them red.
TEST_F(SearchTest, ALevelStoredDecomposedHoldsForTheFilesBelowItsFolder) {
  const std::string cafe = dir_ + "/Cafe\xcc\x81";
  file("Cafe\xcc\x81/karte.txt", "Kaffee drei Euro");
  file("Cafe\xcc\x81/unter/rezept.txt", "Kaffee mahlen");
  file("frei.txt", "Kaffee frei");
  share({item("Geteilt", dir_)}, {{"permissions", {{dir_, "green"}, {cafe, "red"}}}});
  EXPECT_EQ(search({{"query", "Kaffee"}}), "1 Treffer in Inhalten (vollstaendig):\n\n" + dir_ + "/frei.txt:1: Kaffee frei");
  const std::string names = search({{"query", "e"}, {"name_only", true}});
  EXPECT_THAT(names, HasSubstr("[red] " + cafe + "/karte.txt"));
  EXPECT_THAT(names, HasSubstr("[red] " + cafe + "/unter/rezept.txt"));
  EXPECT_THAT(names, HasSubstr("[green] " + dir_ + "/frei.txt"));
}

TEST_F(SearchTest, FilesNotSearchedAreCountedInNoteLines) {
  const std::string utf8_note = "\nHinweis: 1 Datei(en) nicht durchsucht, weil sie kein gueltiges UTF-8 sind.";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    Json arguments;
    std::string expected;  // {dir} stands for the shared folder
  };
  const Case cases[] = {
      // An OpenDocument file has no binary extension; read and found not UTF-8, it is
      // still counted as an Office document.
      {"an OpenDocument file", {{"protokoll.odt", "PK\x03\x04todo\xff"}, {"a.txt", "todo"}}, {{"query", "todo"}},
       "1 Treffer in Inhalten (vollstaendig):\n\n{dir}/a.txt:1: todo" + std::string(kBinaryNote)},
      {"an OpenDocument name holding text is searched", {{"notiz.odt", "todo"}}, {{"query", "todo"}},
       "1 Treffer in Inhalten (vollstaendig):\n\n{dir}/notiz.odt:1: todo"},
      // Only files that pass the filters are counted.
      {"an extension filter passing only the document", {{"a.txt", "x"}, {"b.docx", "x"}},
       {{"query", "x"}, {"file_extension", "docx"}}, "Keine Treffer fuer 'x' (in Inhalten)." + std::string(kBinaryNote)},
      {"no hits in a folder", {{"z.txt", "x\xff"}, {"bild.png", "x"}}, {{"query", "x"}, {"folder", "Geteilt"}},
       "Keine Treffer fuer 'x' in 'Geteilt' (in Inhalten)." + std::string(kBinaryNote) + utf8_note},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& [name, bytes] : c.files) file(name, bytes);
    share({item("Geteilt", dir_)});
    std::string expected = c.expected;
    for (size_t at; (at = expected.find("{dir}")) != std::string::npos;) expected.replace(at, 5, dir_);
    EXPECT_EQ(search(c.arguments), expected);
  }
}

TEST_F(SearchTest, NamesInSwitchedOffItems) {
  const std::string off = make_temp_dir("aus");
  for (int i = 0; i < 7; ++i) write(fmt::format("{}/unter/bericht{}.txt", off, i), "x");
  write(off + "/Bericht-oben.txt", "x");
  write(off + "/.versteckt/bericht-hidden.txt", "x");
  fs::create_symlink(off, off + "/unter/schleife");  // a cycle back to the top
  const std::string elsewhere = make_temp_dir("woanders");
  write(elsewhere + "/bericht-draussen.txt", "x");
  fs::create_symlink(elsewhere, off + "/raus");  // leads out of the item
  const std::string single = make_temp_dir("einzeln") + "/Bericht.docx";
  write(single, "x");
  file("anderes.txt", "nichts");
  share({item("Geteilt", dir_), item("Aus", off, false), {{"type", "file"}, {"name", "Bericht Q3"}, {"path", single}, {"kiActive", false}}});

  const std::string answer = search({{"query", "BERICHT"}});
  const std::string prefix = "Keine Treffer in aktiven Ordnern.\n⚠ Aber ";
  ASSERT_THAT(answer, StartsWith(prefix));
  EXPECT_THAT(answer, ::testing::EndsWith("\nAktiviere den KI-Schalter in Tarvo, um darauf zuzugreifen."));
  // The walk of "unter" stops at five names; the top folder adds at most one more; the
  // file item counts by its display name.
  const size_t count = std::stoul(answer.substr(prefix.size()));
  EXPECT_GE(count, 6u);
  EXPECT_LE(count, 7u);
  EXPECT_THAT(answer, HasSubstr("Bericht Q3"));
  EXPECT_THAT(answer, Not(HasSubstr("draussen")));
  EXPECT_THAT(answer, Not(HasSubstr("hidden")));
  EXPECT_THAT(answer, Not(HasSubstr(off)));  // names, not paths

  // With a folder, switched-off items are not looked at.
  EXPECT_EQ(search({{"query", "bericht"}, {"folder", "Geteilt"}}), "Keine Treffer fuer 'bericht' in 'Geteilt' (in Inhalten).");
  EXPECT_EQ(search({{"query", "nirgends"}}), "Keine Treffer fuer 'nirgends' (in Inhalten).");
}

TEST_F(SearchTest, ArgumentsAndState) {
  EXPECT_EQ(search(Json::object()), "-32602 Parameter 'query' fehlt");
  EXPECT_EQ(search({{"query", 5}}), "-32602 Parameter 'query' fehlt");
  write_app_file("tarvo-state.json", "{kaputt");
  core::invalidate_state_cache();
  EXPECT_THAT(search({{"query", "x"}}), StartsWith("-32002 "));
}

TEST_F(SearchTest, LinksThatLeadOutAreNeverRead) {
  const std::string outside = fs::canonical(make_temp_dir("draussen")).string();
  write(outside + "/secret.txt", "todo VERTRAULICH");
  file("frei.txt", "todo frei");
  file("geheim.txt", "todo VERTRAULICH-ROT");
  fs::create_symlink(outside + "/secret.txt", dir_ + "/out.txt");
  fs::create_symlink(outside, dir_ + "/out-dir");
  fs::create_symlink(dir_ + "/geheim.txt", dir_ + "/alias.txt");
  fs::create_symlink("/proc/self/root" + outside + "/secret.txt", dir_ + "/proc.txt");
  fs::create_symlink(dir_, dir_ + "/kreis");
  share({item("Geteilt", dir_)}, {{"permissions", {{dir_ + "/geheim.txt", "red"}}}});
  for (const Json& arguments : {Json{{"query", "todo"}}, Json{{"query", "VERTRAULICH"}},
                                Json{{"query", "todo"}, {"folder", dir_ + "/out-dir"}},
                                Json{{"query", "secret"}, {"name_only", true}}}) {
    const std::string answer = search(arguments);
    EXPECT_THAT(answer, Not(HasSubstr("todo VERTRAULICH"))) << answer;
    EXPECT_THAT(answer, Not(HasSubstr(outside))) << answer;
  }
  EXPECT_EQ(search({{"query", "todo"}}), "1 Treffer in Inhalten (vollstaendig):\n\n" + dir_ + "/frei.txt:1: todo frei");
}

// A link flipped between a shared and an outside file while the search reads: the
// outside file's content must never come back, through the real request handling.
TEST_F(SearchTest, ALinkFlippedDuringTheSearchNeverLeadsOut) {
  register_reading_tools();
  const std::string outside = fs::canonical(make_temp_dir("draussen")).string();
  write(outside + "/secret.txt", "todo VERTRAULICH");
  file("ok.txt", "todo frei");
  share({item("Geteilt", dir_)}, {{"activity_log_enabled", false}});
  const std::string race = dir_ + "/race.txt";
  fs::create_symlink(dir_ + "/ok.txt", race);

  testing::LinkFlipper flipper(race, dir_ + "/ok.txt", outside + "/secret.txt");
  auto search_line = [](int id) {
    mcp::JsonRpcRequest request{"2.0", Json(id), "tools/call",
                                {{"name", "tarvo_search_in_files"}, {"arguments", {{"query", "todo"}}}}};
    auto response = mcp::handle_request_guarded(request);
    return response ? *mcp::serialize_jsonrpc_response(*response) : std::string("<no answer>");
  };
  constexpr int kSearches = 600;
  int leaked = 0, served = 0;
  for (int i = 0; i < kSearches; ++i) {
    flipper.await_swap();
    const std::string line = search_line(i);
    if (line.find("VERTRAULICH") != std::string::npos) ++leaked;
    if (line.find("race.txt:1: todo frei") != std::string::npos) ++served;
  }
  const int flips = flipper.stop();
  EXPECT_EQ(leaked, 0);
  EXPECT_GE(flips, kSearches);
  // How many searches in the race met the link leading inside is the scheduler's choice;
  // with the link standing still inside, the search finds the shared file through it.
  EXPECT_THAT(search_line(kSearches), HasSubstr("race.txt:1: todo frei"));
  std::cout << "[ info ] served through the link in the race: " << served << " of " << kSearches << "\n";
}

}  // namespace
}  // namespace tarvo::tools_read
