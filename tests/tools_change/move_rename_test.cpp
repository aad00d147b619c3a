// move_file and rename_file: the levels that follow a moved or renamed item (its own
// entry, an inherited level kept, entries below a folder, a sibling with a common name
// prefix), every refusal in the tools' words, links that lead out and a link flipped
// during the calls, the copy that stands in for a rename across file systems (refused for
// a link inside that leads out or to a protected item, in words that say which), and a
// state file that cannot be read stops the move; a link planted at a copied folder's
// destination is never written through.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/access_gates.h"
#include "core/path_forms.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "platform/disk_changes.h"
#include "platform/files.h"
#include "tests/support/link_flipper.h"
#include "tests/support/state_write_faults.h"
#include "tests/tools_change/item_fixture.h"
#include "tools_change/copy_and_create.h"
#include "tools_change/level_keys.h"
#include "tools_change/move_file.h"
#include "tools_change/rename_file.h"
#include "tools_change/write_file.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
namespace fs = std::filesystem;

class MoveRenameTest : public testing::ItemTest {
 protected:
  void TearDown() override {
    platform::set_disk_fault_for_testing(nullptr);
    platform::set_io_fault_for_testing(nullptr);
    ItemTest::TearDown();
  }
  std::string at(const std::string& relative) const { return dir_ + "/" + relative; }
  std::string key(const std::string& relative) const { return core::normalize_path(at(relative)); }
  std::string move(const std::string& from, const std::string& to) {
    return run(handle_move_file, "move_file", {{"path", from}, {"destination", to}});
  }
  std::string rename(const std::string& path, const std::string& new_name) {
    return run(handle_rename_file, "rename_file", {{"path", path}, {"new_name", new_name}});
  }
};

TEST_F(MoveRenameTest, LevelsFollowTheItemAndNeverRise) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> before;  // relative path -> level ("" is the shared folder)
    bool rename;
    std::string from, to;  // relative; for a rename `to` is the new name
    std::vector<std::pair<std::string, std::string>> after;  // stored key -> level
  };
  const Case cases[] = {
      {"own entry moves under the new key", {"a.txt"}, {{"a.txt", "green"}}, false, "a.txt", "Archiv/a.txt",
       {{key("Archiv/a.txt"), "green"}}},
      // The Part would store green; the file stays teal.
      {"inherited teal is kept", {"teal/b.txt"}, {{"teal", "teal"}}, false, "teal/b.txt", "Archiv/b.txt",
       {{at("teal"), "teal"}, {key("Archiv/b.txt"), "teal"}}},
      {"entries below a folder move, a sibling with a common prefix stays",
       {"Projekt/intern/plan.docx", "Projekt2/x.txt"},
       {{"Projekt", "green"}, {"Projekt/intern/plan.docx", "teal"}, {"Projekt2", "teal"}}, false, "Projekt",
       "Alt/Projekt",
       {{key("Alt/Projekt"), "green"}, {key("Alt/Projekt/intern/plan.docx"), "teal"}, {at("Projekt2"), "teal"}}},
      {"a folder without its own entry keeps its inherited level beside the moved entries",
       {"Ordner/x.txt"}, {{"Ordner/x.txt", "teal"}}, false, "Ordner", "Neu/Ordner",
       {{key("Neu/Ordner"), "green"}, {key("Neu/Ordner/x.txt"), "teal"}}},
      // The backslash form of the same path is the same entry; a key in another case is
      // another file's here (C.TXT beside c.txt) and stays.
      {"the backslash form moves too", {"c.txt"}, {{"\\c.txt", "teal"}}, false, "c.txt", "d.txt",
       {{key("d.txt"), "teal"}}},
      {"a key in another case stays", {"e.txt"}, {{"\\E.TXT", "teal"}}, false, "e.txt", "f.txt",
       {{core::to_backslash_path(dir_) + "\\E.TXT", "teal"}, {key("f.txt"), "green"}}},
      {"rename keeps an own teal entry", {"t.txt"}, {{"t.txt", "teal"}}, true, "t.txt", "u.txt", {{key("u.txt"), "teal"}}},
      {"rename keeps an inherited teal", {"teal2/v.txt"}, {{"teal2", "teal"}}, true, "teal2/v.txt", "w.txt",
       {{at("teal2"), "teal"}, {key("teal2/w.txt"), "teal"}}},
      {"rename of a folder moves what lies below, not a sibling", {"Alt/x.txt", "Altbestand/y.txt"},
       {{"Alt", "green"}, {"Alt/x.txt", "teal"}, {"Altbestand", "teal"}}, true, "Alt", "Jetzt",
       {{key("Jetzt"), "green"}, {key("Jetzt/x.txt"), "teal"}, {at("Altbestand"), "teal"}}},
  };
  for (const Case& c : cases) {
    for (const std::string& file : c.files) put(file, c.name);
    Json permissions = {{dir_, "green"}};
    for (const auto& [path, level] : c.before) {
      // A key starting with "\" is another spelling of a path in the shared folder.
      permissions[path.starts_with("\\") ? core::to_backslash_path(dir_) + path : at(path)] = level;
    }
    levels(permissions);
    const std::string answer = c.rename ? rename(at(c.from), c.to) : move(at(c.from), at(c.to));
    const std::string landed = c.rename ? at(c.from.substr(0, c.from.rfind('/') + 1) + c.to) : at(c.to);
    EXPECT_EQ(answer, c.rename ? "Umbenannt: '" + fs::path(c.from).filename().string() + "' → '" + c.to + "'"
                               : "Verschoben → " + landed)
        << c.name;
    EXPECT_TRUE(fs::exists(landed)) << c.name;
    EXPECT_FALSE(fs::exists(at(c.from))) << c.name;
    Json expected = {{dir_, "green"}};
    for (const auto& [stored, level] : c.after) expected[stored] = level;
    EXPECT_EQ(stored_levels(), expected) << c.name;
  }
}

// A green share holding a/ with x.txt red, y.txt yellow and z.txt excluded: whatever
// spelling the destination (or, for a rename, the moved path) is given in, the place the
// folder really lands at keeps every protection when it is spelled plainly: x.txt is not
// read, y.txt is not written, z.txt stays excluded.
TEST_F(MoveRenameTest, EveryProtectionFollowsTheItemInEverySpellingOfItsNewPlace) {
  const std::string second = make_temp_dir("zweite");
  const struct {
    const char* name;
    bool rename;
    std::string in;    // where a/ lies, relative ("" or "echt/")
    std::string path;  // the moved path as spelled
    std::string to;    // destination as spelled, or the new name
    std::string plain; // where the folder lands, spelled plainly
  } cases[] = {
      {"//", false, "", at("a"), dir_ + "//b", at("b")},
      {"// and a closing /", false, "", at("a"), dir_ + "//b/", at("b")},
      {"///", false, "", at("a"), dir_ + "///b", at("b")},
      {"// inside, below a new folder", false, "", at("a"), dir_ + "//sub//b", at("sub/b")},
      {"into another share", false, "", at("a"), second + "//b", second + "/b"},
      {"./", false, "", at("a"), dir_ + "/./b", at("b")},
      {"..", false, "", at("a"), dir_ + "/c/../b", at("b")},
      {"a closing /", false, "", at("a"), dir_ + "/b/", at("b")},
      // Made as spelled; its keys are in NFC, which the judge asks for either form.
      {"NFD", false, "", at("a"), dir_ + "/u\u0308ber", at("u\u0308ber")},
      // The folder lies where the link leads; its keys must be found there.
      {"into a folder that is a link", false, "", at("a"), dir_ + "/verweis//b", at("echt/b")},
      {"rename //", true, "", dir_ + "//a", "b", at("b")},
      {"rename ///", true, "", dir_ + "///a", "b", at("b")},
      {"rename ./", true, "", dir_ + "/./a", "b", at("b")},
      {"rename ..", true, "", dir_ + "/c/../a", "b", at("b")},
      {"rename with a closing /", true, "", at("a/"), "b", at("b")},
      {"rename through a link", true, "echt/", dir_ + "/verweis//a", "b", at("echt/b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::remove_all(second);
    fs::create_directories(at("c"));
    fs::create_directories(at("echt"));
    fs::create_directories(second);
    fs::create_symlink(at("echt"), at("verweis"));
    put(c.in + "a/x.txt", "ROT");
    put(c.in + "a/y.txt", "GELB");
    put(c.in + "a/z.txt", "AUSGESCHLOSSEN");
    levels({{dir_, "green"}, {second, "green"}, {at(c.in + "a/x.txt"), "red"}, {at(c.in + "a/y.txt"), "yellow"}},
           Json::array({{{"type", "folder"}, {"name", "Zweite"}, {"path", second}, {"kiActive", true}}}),
           {{"excluded", {at(c.in + "a/z.txt")}}});

    const std::string answer = c.rename ? rename(c.path, c.to) : move(c.path, c.to);
    ASSERT_THAT(answer, ::testing::StartsWith(c.rename ? "Umbenannt" : "Verschoben"));
    ASSERT_EQ(testing::file_text(c.plain + "/x.txt"), "ROT");
    auto snapshot = core::cached_state_snapshot();
    ASSERT_TRUE(snapshot.ok()) << snapshot.error();
    EXPECT_EQ(core::judge_local_path(c.plain + "/x.txt", *snapshot), core::LocalPathVerdict::kRed);
    EXPECT_EQ(core::resolve_permission(c.plain + "/y.txt", *snapshot).text(), "yellow");
    EXPECT_THAT(run(handle_write_file, "write_file", {{"path", c.plain + "/y.txt"}, {"content", "NEU"}}),
                ::testing::StartsWith("⚠ Blockiert"));
    EXPECT_EQ(testing::file_text(c.plain + "/y.txt"), "GELB");
    EXPECT_TRUE(core::is_excluded_path(c.plain + "/z.txt", *snapshot));
    // The moved folder itself keeps the green it had.
    EXPECT_EQ(core::resolve_permission(c.plain, *snapshot).text(), "green");
  }
}

// A state an earlier version left with keys in the AI's spelling of an earlier move
// ("S//a/x.txt"): a later move takes them along, into the one form, where the stricter of
// two spellings of one file holds.
TEST_F(MoveRenameTest, KeysStoredInARoundaboutSpellingMoveAlongInTheOneForm) {
  put("a/x.txt", "ROT");
  put("a/z.txt");
  levels({{dir_, "green"}, {dir_ + "//a/x.txt", "red"}, {at("a/x.txt"), "green"}, {dir_ + "/./a", "teal"}},
         Json::array(), {{"excluded", {dir_ + "//a/z.txt"}}});
  ASSERT_EQ(move(at("a"), at("b")), "Verschoben → " + at("b"));
  EXPECT_EQ(stored_levels(), Json({{dir_, "green"}, {at("b/x.txt"), "red"}, {at("b"), "teal"}}));
  auto snapshot = core::cached_state_snapshot();
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_TRUE(core::is_excluded_path(at("b/z.txt"), *snapshot));
}

// An exclusion that names the moved folder's file, in any spelling of it, goes with the
// folder: left behind it would exclude whatever comes to stand at the old place, and the
// window's save keeps what the file holds. One that meets the folder only in lower case
// may be meant for another folder ("a" beside the moved "A"): it stays, and the moved
// file is excluded as well.
TEST_F(MoveRenameTest, AnExclusionGoesWithTheItemItNames) {
  put("A/z.txt");
  put("A/w.txt");
  put("A/y.txt");
  levels({{dir_, "green"}}, Json::array(),
         {{"excluded", {at("A/z.txt"), dir_ + "//A/w.txt", at("a/y.txt")}}});
  ASSERT_EQ(move(at("A"), at("B")), "Verschoben → " + at("B"));
  const Json excluded = Json::parse(read_text(state_path()))["excluded"];
  EXPECT_THAT(excluded, ::testing::UnorderedElementsAre(at("a/y.txt"), at("B/z.txt"), at("B/w.txt"), at("B/y.txt")));
  put("A/z.txt", "NEU");
  auto snapshot = core::cached_state_snapshot();
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_FALSE(core::is_excluded_path(at("A/z.txt"), *snapshot));
  for (const char* moved : {"B/z.txt", "B/w.txt", "B/y.txt"}) EXPECT_TRUE(core::is_excluded_path(at(moved), *snapshot)) << moved;
}

// A key the judge counts for the moved item in another spelling goes with it. A folder
// "Ördner" decomposed on disk, keyed decomposed (a state written before keys were stored
// in NFC, an import): its keys are the item's own and move. Composed on disk and keyed
// decomposed as well as composed: the loader reads both for it, the stricter winning; the
// decomposed key may name another folder on this disk, so it stays, and the moved item
// takes the stricter level along.
TEST_F(MoveRenameTest, KeysInAnotherUnicodeFormGoWithTheItem) {
  const std::string nfd = "O\u0308rdner", nfc = "\u00d6rdner";
  const struct {
    const char* name;
    std::string on_disk;  // the folder's name on disk
    std::string written;  // as the AI spells the moved folder
    bool rename;
    Json levels;     // beside the folder's share
    Json excluded;
    Json kept;       // the levels after the move (the folder keeps the green it inherited)
  } cases[] = {
      {"decomposed, moved", nfd, nfd, false, {{at(nfd + "/red.txt"), "red"}}, {at(nfd + "/aus.txt")},
       {{dir_, "green"}, {at("e"), "green"}, {at("e/red.txt"), "red"}}},
      {"decomposed, moved as composed", nfd, nfc, false, {{at(nfd + "/red.txt"), "red"}}, {at(nfd + "/aus.txt")},
       {{dir_, "green"}, {at("e"), "green"}, {at("e/red.txt"), "red"}}},
      {"decomposed, renamed", nfd, nfd, true, {{at(nfd + "/red.txt"), "red"}}, {at(nfd + "/aus.txt")},
       {{dir_, "green"}, {at("e"), "green"}, {at("e/red.txt"), "red"}}},
      {"composed, keyed both ways", nfc, nfc, false, {{at(nfd + "/red.txt"), "red"}, {at(nfc + "/red.txt"), "green"}},
       {at(nfd + "/aus.txt")}, {{dir_, "green"}, {at(nfd + "/red.txt"), "red"}, {at("e"), "green"}, {at("e/red.txt"), "red"}}},
      {"composed, keyed both ways, renamed", nfc, nfc, true,
       {{at(nfd + "/red.txt"), "green"}, {at(nfc + "/red.txt"), "red"}}, {at(nfd + "/aus.txt")},
       {{dir_, "green"}, {at(nfd + "/red.txt"), "green"}, {at("e"), "green"}, {at("e/red.txt"), "red"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    put(c.on_disk + "/red.txt", "ROT");
    put(c.on_disk + "/aus.txt", "AUS");
    Json permissions = c.levels;
    permissions[dir_] = "green";
    levels(permissions, Json::array(), {{"excluded", c.excluded}});
    auto before = core::cached_state_snapshot();
    ASSERT_TRUE(before.ok()) << before.error();
    ASSERT_EQ(core::resolve_permission(at(c.on_disk + "/red.txt"), *before).text(), "red");

    const std::string answer = c.rename ? rename(at(c.written), "e") : move(at(c.written), at("e"));
    ASSERT_THAT(answer, ::testing::StartsWith(c.rename ? "Umbenannt" : "Verschoben"));
    ASSERT_EQ(testing::file_text(at("e/red.txt")), "ROT");
    EXPECT_EQ(stored_levels(), c.kept);
    auto snapshot = core::cached_state_snapshot();
    ASSERT_TRUE(snapshot.ok()) << snapshot.error();
    EXPECT_EQ(core::resolve_permission(at("e/red.txt"), *snapshot).text(), "red");
    EXPECT_TRUE(core::is_excluded_path(at("e/aus.txt"), *snapshot));
    EXPECT_EQ(core::judge_local_path(at("e/red.txt"), *snapshot), core::LocalPathVerdict::kRed);
  }
}

TEST_F(MoveRenameTest, MoveRefusals) {
  const std::string outside = make_temp_dir("draussen");
  const std::string inactive = make_temp_dir("inaktiv");
  std::ofstream(outside + "/fremd.txt") << "fremd";
  std::ofstream(inactive + "/i.txt") << "i";
  put("a.txt", "A");
  put("gelb.txt");
  put("a.txt.bak");
  put(".env");
  put("ziel.txt", "ZIEL");
  put("Projekt/sub/p.txt");
  fs::create_directory(at("zielordner"));
  fs::create_directory(at("gelbordner"));
  levels({{dir_, "green"}, {at("gelb.txt"), "yellow"}, {at("gelbordner"), "yellow"}, {inactive, "green"}},
         Json::array({{{"type", "folder"}, {"name", "Aus"}, {"path", inactive}, {"kiActive", false}}}),
         {{"backups", {{at("a.txt"), at("a.txt.bak")}}}});

  const std::string exists = "⚠ Zielpfad existiert bereits: ";
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no source", {{"destination", at("b.txt")}}, "-32602 Parameter 'path' oder 'uri' fehlt"},
      {"no destination", {{"path", at("a.txt")}}, "-32602 Parameter 'destination' fehlt"},
      {"source outside", {{"path", outside + "/fremd.txt"}, {"destination", at("b.txt")}},
       "⚠ Quelldatei liegt nicht in einem aktiven Tarvo-Ordner."},
      {"source in an inactive item", {{"path", inactive + "/i.txt"}, {"destination", at("b.txt")}},
       "⚠ Quelldatei liegt nicht in einem aktiven Tarvo-Ordner."},
      {"yellow source", {{"path", at("gelb.txt")}, {"destination", at("b.txt")}}, "⚠ Blockiert: Quelle 'yellow' (min. gruen)."},
      // A recorded backup resolves red before the backup test.
      {"backup copy", {{"path", at("a.txt.bak")}, {"destination", at("b.txt")}}, "⚠ Blockiert: Quelle 'red' (min. gruen)."},
      {"protected name", {{"path", at(".env")}, {"destination", at("env.txt")}}, "⚠ Blockiert: Quelle 'red' (min. gruen)."},
      {"shared root", {{"path", dir_}, {"destination", at("x")}}, "⚠ Root-Ordner duerfen nicht verschoben werden."},
      {"shared root spelled with ..", {{"path", at("Projekt/..")}, {"destination", at("x")}},
       "⚠ Root-Ordner duerfen nicht verschoben werden."},
      {"missing source", {{"path", at("fehlt.txt")}, {"destination", at("b.txt")}},
       "⚠ Quelldatei/Ordner nicht gefunden: " + at("fehlt.txt")},
      {"destination outside", {{"path", at("a.txt")}, {"destination", outside + "/a.txt"}},
       "⚠ Zielpfad liegt nicht in einem aktiven Tarvo-Ordner."},
      // The destination is never read as a file address.
      {"destination as file address", {{"path", at("a.txt")}, {"destination", "file://" + at("b.txt")}},
       "⚠ Zielpfad liegt nicht in einem aktiven Tarvo-Ordner."},
      {"destination in a yellow folder", {{"path", at("a.txt")}, {"destination", at("gelbordner/a.txt")}},
       "⚠ Blockiert: Ziel 'yellow' (min. gruen)."},
      {"existing file", {{"path", at("a.txt")}, {"destination", at("ziel.txt")}}, exists + at("ziel.txt")},
      {"existing folder", {{"path", at("a.txt")}, {"destination", at("zielordner")}}, exists + at("zielordner")},
      {"onto itself", {{"path", at("Projekt")}, {"destination", at("Projekt/")}}, exists + at("Projekt/")},
      {"folder into itself", {{"path", at("Projekt")}, {"destination", at("Projekt/sub/Projekt")}},
       "⚠ Ein Ordner kann nicht in sich selbst verschoben werden: " + at("Projekt/sub/Projekt")},
  };
  for (const auto& c : cases) EXPECT_EQ(run(handle_move_file, "move_file", c.arguments), c.expected) << c.name;
  EXPECT_EQ(testing::file_text(at("a.txt")), "A");
  EXPECT_EQ(testing::file_text(at("ziel.txt")), "ZIEL");
  EXPECT_TRUE(fs::exists(at("Projekt/sub/p.txt")));
  EXPECT_FALSE(fs::exists(at("Projekt/sub/Projekt")));
  EXPECT_FALSE(fs::exists(outside + "/a.txt"));
  EXPECT_EQ(stored_levels().size(), 4u);

  // "uri" when "path" is absent, as a file address or percent-encoded; a teal file moves
  // without a backup.
  put("mit leer.txt", "L");
  EXPECT_EQ(run(handle_move_file, "move_file", {{"uri", "file://" + at("mit%20leer.txt")}, {"destination", at("neu/l.txt")}}),
            "Verschoben → " + at("neu/l.txt"));
  EXPECT_EQ(run(handle_move_file, "move_file", {{"path", at("neu/l%2Etxt")}, {"destination", at("m.txt")}}),
            "Verschoben → " + at("m.txt"));
  EXPECT_EQ(testing::file_text(at("m.txt")), "L");
}

TEST_F(MoveRenameTest, RenameRefusals) {
  put("a.txt", "A");
  put("b.txt", "B");
  put("gelb.txt");
  put("a.txt.bak");
  const std::string outside = make_temp_dir("draussen");
  std::ofstream(outside + "/fremd.txt") << "fremd";
  levels({{dir_, "green"}, {at("gelb.txt"), "yellow"}, {at("gesperrt.txt"), "red"}},
         Json::array(), {{"backups", {{at("a.txt"), at("a.txt.bak")}}}});
  const std::string separators =
      "⚠ 'new_name' darf keine Pfad-Separatoren enthalten. Nur den neuen Dateinamen angeben (z.B. 'neuer_name.txt').";
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no path", {{"new_name", "x"}}, "-32602 Parameter 'path' oder 'uri' fehlt"},
      {"no new name", {{"path", at("a.txt")}}, "-32602 Parameter 'new_name' fehlt"},
      {"new name not a text", {{"path", at("a.txt")}, {"new_name", 3}}, "-32602 Parameter 'new_name' fehlt"},
      {"slash", {{"path", at("a.txt")}, {"new_name", "sub/x.txt"}}, separators},
      {"backslash", {{"path", at("a.txt")}, {"new_name", "sub\\x.txt"}}, separators},
      {"empty", {{"path", at("a.txt")}, {"new_name", ""}}, "⚠ Ungueltiger Dateiname."},
      {"dot", {{"path", at("a.txt")}, {"new_name", "."}}, "⚠ Ungueltiger Dateiname."},
      {"dot dot", {{"path", at("a.txt")}, {"new_name", ".."}}, "⚠ Ungueltiger Dateiname."},
      {"outside", {{"path", outside + "/fremd.txt"}, {"new_name", "x"}}, "⚠ Datei liegt nicht in einem aktiven Tarvo-Ordner."},
      {"yellow", {{"path", at("gelb.txt")}, {"new_name", "x"}}, "⚠ Blockiert: Berechtigung 'yellow' (min. gruen)."},
      {"backup copy", {{"path", at("a.txt.bak")}, {"new_name", "x"}}, "⚠ Blockiert: Berechtigung 'red' (min. gruen)."},
      {"shared root", {{"path", dir_}, {"new_name", "x"}}, "⚠ Root-Ordner duerfen nicht umbenannt werden."},
      {"missing", {{"path", at("fehlt.txt")}, {"new_name", "x"}}, "⚠ Datei/Ordner nicht gefunden: " + at("fehlt.txt")},
      {"existing name", {{"path", at("a.txt")}, {"new_name", "b.txt"}},
       "⚠ Eine Datei/Ordner mit dem Namen 'b.txt' existiert bereits in diesem Verzeichnis."},
      {"its own name", {{"path", at("a.txt")}, {"new_name", "a.txt"}},
       "⚠ Eine Datei/Ordner mit dem Namen 'a.txt' existiert bereits in diesem Verzeichnis."},
      // A name the user closed, or a protected one, would lift the item's level there.
      {"a red name", {{"path", at("a.txt")}, {"new_name", "gesperrt.txt"}}, "⚠ Blockiert: Berechtigung 'red' (min. gruen)."},
      {"a protected name", {{"path", at("a.txt")}, {"new_name", "id_rsa"}}, "⚠ Blockiert: Berechtigung 'red' (min. gruen)."},
  };
  for (const auto& c : cases) EXPECT_EQ(run(handle_rename_file, "rename_file", c.arguments), c.expected) << c.name;
  EXPECT_EQ(testing::file_text(at("a.txt")), "A");
  EXPECT_EQ(testing::file_text(at("b.txt")), "B");

  // A trailing space is part of the name; "path" wins over "uri".
  EXPECT_EQ(run(handle_rename_file, "rename_file", {{"path", at("a.txt")}, {"uri", at("b.txt")}, {"new_name", "c.txt "}}),
            "Umbenannt: 'a.txt' → 'c.txt '");
  EXPECT_EQ(testing::file_text(at("c.txt ")), "A");
  EXPECT_EQ(testing::file_text(at("b.txt")), "B");
}

TEST_F(MoveRenameTest, LinksLeadingOutAreNeverFollowed) {
  const std::string outside = make_temp_dir("draussen");
  std::ofstream(outside + "/geheim.txt") << "GEHEIM";
  put("a.txt", "A");
  fs::create_symlink(outside + "/geheim.txt", at("raus.txt"));
  fs::create_symlink(outside, at("rausordner"));
  fs::create_symlink(outside + "/fehlt", at("haengt"));
  levels({{dir_, "green"}, {at("raus.txt"), "green"}, {at("rausordner"), "green"}});

  // A link that leads out lies, for the tools, outside the shared folders.
  EXPECT_EQ(move(at("raus.txt"), at("hier.txt")), "⚠ Quelldatei liegt nicht in einem aktiven Tarvo-Ordner.");
  EXPECT_EQ(rename(at("raus.txt"), "hier.txt"), "⚠ Datei liegt nicht in einem aktiven Tarvo-Ordner.");
  EXPECT_EQ(move(at("a.txt"), at("rausordner/a.txt")), "⚠ Zielpfad liegt nicht in einem aktiven Tarvo-Ordner.");
  EXPECT_EQ(move(at("a.txt"), at("rausordner/neu/a.txt")), "⚠ Zielpfad liegt nicht in einem aktiven Tarvo-Ordner.");
  EXPECT_EQ(move(at("a.txt"), at("haengt/a.txt")), "⚠ Zielpfad liegt nicht in einem aktiven Tarvo-Ordner.");
  EXPECT_EQ(rename(at("rausordner/geheim.txt"), "x.txt"), "⚠ Datei liegt nicht in einem aktiven Tarvo-Ordner.");
  EXPECT_EQ(testing::file_text(outside + "/geheim.txt"), "GEHEIM");
  EXPECT_EQ(testing::file_text(at("a.txt")), "A");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_F(MoveRenameTest, AFlippedLinkNeverCarriesAChangeOutside) {
  const std::string outside = make_temp_dir("draussen");
  fs::create_directory(at("innen"));
  std::ofstream(outside + "/b.txt") << "DRAUSSEN";
  put("innen/b.txt", "innen");
  put("a.txt", "A");
  levels({{dir_, "green"}});
  fs::create_symlink(at("innen"), at("flip"));
  {
    testing::LinkFlipper flipper(at("flip"), at("innen"), outside);
    for (int i = 0; i < 300; ++i) {
      flipper.await_swap();
      if (move(at("a.txt"), at("flip/a.txt")).starts_with("Verschoben")) {
        ASSERT_EQ(move(at("innen/a.txt"), at("a.txt")), "Verschoben → " + at("a.txt"));
      }
      if (rename(at("flip/b.txt"), "c.txt").starts_with("Umbenannt")) {
        ASSERT_EQ(rename(at("innen/c.txt"), "b.txt"), "Umbenannt: 'c.txt' → 'b.txt'");
      }
      run(handle_create_directory, "create_directory", {{"path", at("flip/neu/tief")}});
    }
    EXPECT_GE(flipper.stop(), 300);
  }
  // With the link standing still inside, the same calls change the inside folder.
  EXPECT_THAT(move(at("a.txt"), at("flip/a.txt")), ::testing::StartsWith("Verschoben"));
  EXPECT_EQ(testing::file_text(at("innen/a.txt")), "A");
  EXPECT_THAT(rename(at("flip/b.txt"), "c.txt"), ::testing::StartsWith("Umbenannt"));
  EXPECT_EQ(testing::file_text(at("innen/c.txt")), "innen");
  run(handle_create_directory, "create_directory", {{"path", at("flip/neu/tief")}});
  EXPECT_TRUE(fs::is_directory(at("innen/neu/tief")));
  EXPECT_EQ(testing::file_text(outside + "/b.txt"), "DRAUSSEN");
  EXPECT_FALSE(fs::exists(outside + "/a.txt"));
  EXPECT_FALSE(fs::exists(outside + "/c.txt"));
  EXPECT_FALSE(fs::exists(outside + "/neu"));
}

int cross_device(std::string_view op, const std::string&) { return op == "rename" ? EXDEV : 0; }

TEST_F(MoveRenameTest, AcrossFileSystemsTheItemIsCopiedAndTheSourceRemoved) {
  const std::string outside = make_temp_dir("draussen");
  std::ofstream(outside + "/geheim.txt") << "GEHEIM";
  put("a.txt", std::string("bin\0ary", 7));
  put("Projekt/eins.txt", "1");
  put("Projekt/tief/zwei.txt", "2");
  put("Mit Link/x.txt");
  fs::create_symlink(outside + "/geheim.txt", at("Mit Link/raus"));
  put("Daten/.env", "GEHEIM=1");
  put("Mit Schutz/x.txt");
  fs::create_symlink(at("Daten/.env"), at("Mit Schutz/einstellungen"));
  put("Mit Gesperrt/x.txt");
  put("Daten/intern.txt", "INTERN");
  fs::create_symlink(at("Daten/intern.txt"), at("Mit Gesperrt/notiz"));
  levels({{dir_, "green"}, {at("a.txt"), "teal"}, {at("Projekt/tief"), "teal"}, {at("Daten/intern.txt"), "red"}});
  platform::set_disk_fault_for_testing(cross_device);

  EXPECT_EQ(move(at("a.txt"), at("Archiv/a.txt")), "Verschoben → " + at("Archiv/a.txt"));
  EXPECT_EQ(testing::file_text(at("Archiv/a.txt")), std::string("bin\0ary", 7));
  EXPECT_FALSE(fs::exists(at("a.txt")));
  EXPECT_EQ(move(at("Projekt"), at("Alt/Projekt")), "Verschoben → " + at("Alt/Projekt"));
  EXPECT_EQ(testing::file_text(at("Alt/Projekt/eins.txt")), "1");
  EXPECT_EQ(testing::file_text(at("Alt/Projekt/tief/zwei.txt")), "2");
  EXPECT_FALSE(fs::exists(at("Projekt")));
  EXPECT_EQ(stored_levels(), Json({{dir_, "green"}, {key("Archiv/a.txt"), "teal"}, {key("Alt/Projekt"), "green"},
                                   {key("Alt/Projekt/tief"), "teal"}, {at("Daten/intern.txt"), "red"}}));

  // A link would bring what it leads to in as a plain file under its own name; the
  // refusal says where it leads.
  const struct {
    const char* folder;
    const char* link;
    const char* leads;
  } links[] = {
      {"Mit Link", "raus", "aus den freigegebenen Ordnern"},
      // Inside the shares, to a file whose name is protected, and to one stored red.
      {"Mit Schutz", "einstellungen", "zu einem geschuetzten Element (rot)"},
      {"Mit Gesperrt", "notiz", "zu einem geschuetzten Element (rot)"},
  };
  for (const auto& link : links) {
    const std::string folder = link.folder;
    EXPECT_EQ(move(at(folder), at("Alt/" + folder)), "-32004 Ordner kopieren fehlgeschlagen: Verknuepfung " +
                                                          at(folder + "/" + link.link) + " fuehrt " + link.leads)
        << folder;
    EXPECT_TRUE(fs::exists(at(folder + "/x.txt"))) << folder;
    EXPECT_FALSE(fs::exists(at("Alt/" + folder))) << folder;
  }
}

// Across file systems a folder is copied entry by entry. An entry that must not be copied
// (a red file, an excluded one, a recorded backup) refuses the move before anything is
// copied or made, wherever it comes in the folder's order, and once it is gone the same
// move goes through.
TEST_F(MoveRenameTest, AcrossFileSystemsWhatCannotBeCopiedRefusesBeforeAnythingIsCopied) {
  const std::string kept = at("e/m.txt");
  const struct {
    const char* name;
    Json permissions;
    Json extra;
  } cases[] = {
      {"red", {{dir_, "green"}, {kept, "red"}}, Json::object()},
      {"excluded", {{dir_, "green"}}, {{"excluded", {kept}}}},
      {"a recorded backup", {{dir_, "green"}}, {{"backups", {{at("e/f00.txt"), kept}}}}},
  };
  platform::set_disk_fault_for_testing(cross_device);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* left : {"e", "Neu"}) fs::remove_all(at(left));
    for (int i = 0; i < 21; ++i) put(fmt::format("e/f{:02}.txt", i), std::to_string(i));
    put("e/m.txt", "M");
    levels(c.permissions, Json::array(), c.extra);
    const std::string before = read_text(state_path());

    EXPECT_EQ(move(at("e"), at("Neu/tief/e")), "-32004 Ordner kopieren fehlgeschlagen: read " + kept +
                                                   ": Zugriff verweigert (gesperrt oder ausserhalb der Freigabe)");
    EXPECT_FALSE(fs::exists(at("Neu")));
    EXPECT_EQ(read_text(state_path()), before);
    EXPECT_EQ(testing::file_text(kept), "M");

    fs::remove(kept);
    EXPECT_EQ(move(at("e"), at("Neu/tief/e")), "Verschoben → " + at("Neu/tief/e"));
    for (int i = 0; i < 21; ++i) EXPECT_EQ(testing::file_text(at(fmt::format("Neu/tief/e/f{:02}.txt", i))), std::to_string(i));
    EXPECT_FALSE(fs::exists(at("e")));
  }
}

// Across file systems every name the copy makes at the destination is made new. A name
// another writer makes there in the instant before (the seam stands for that writer) is
// theirs: it is never replaced or copied into, the move stops, and what the copy made goes
// again; the user's entry stays, with the folder that holds it, and so does the original.
TEST_F(MoveRenameTest, AcrossFileSystemsANameMadeAtTheDestinationMeanwhileIsKept) {
  struct Case {
    const char* name;
    std::string from, to;    // relative
    std::string op, appears;  // the step at which the user's entry appears, and where
    bool folder;              // the user's entry is a folder holding x1.txt
    std::string answer;
  };
  const Case cases[] = {
      {"a file in the copied folder", "e", "Neu/e", "scratch_rename", "Neu/e/x1.txt", false,
       "-32004 Ordner kopieren fehlgeschlagen: write " + at("Neu/e/x1.txt") +
           ": Unter diesem Namen steht bereits ein Eintrag (etwa eine Datei, die ein anderes Programm gerade angelegt "
           "hat); er wird nicht ueberschrieben"},
      {"a file in a folder below", "e", "Neu/e", "scratch_rename", "Neu/e/unter/x1.txt", false,
       "-32004 Ordner kopieren fehlgeschlagen: write " + at("Neu/e/unter/x1.txt") +
           ": Unter diesem Namen steht bereits ein Eintrag (etwa eine Datei, die ein anderes Programm gerade angelegt "
           "hat); er wird nicht ueberschrieben"},
      {"a folder below", "e", "Neu/e", "mkdir", "Neu/e/unter", true,
       "-32004 Ordner kopieren fehlgeschlagen: mkdir " + at("Neu/e/unter") + ": File exists"},
      {"the copied folder itself", "e", "Neu/e", "mkdir", "Neu/e", true, "⚠ Zielpfad existiert bereits: " + at("Neu/e")},
      {"a moved file", "e/x1.txt", "Neu/x1.txt", "scratch_rename", "Neu/x1.txt", false,
       "⚠ Zielpfad existiert bereits: " + at("Neu/x1.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::set_disk_fault_for_testing(nullptr);
    platform::set_io_fault_for_testing(nullptr);
    for (const char* left : {"e", "Neu"}) fs::remove_all(at(left));
    put("e/x1.txt", "KOPIE");
    put("e/x2.txt", "KOPIE");
    put("e/unter/x1.txt", "KOPIE");
    levels({{dir_, "green"}, {at("e/x2.txt"), "yellow"}});
    const std::string before = read_text(state_path());

    const std::string appears = at(c.appears);
    const std::string users = c.folder ? appears + "/x1.txt" : appears;
    const std::string op = c.op;
    const bool folder = c.folder;
    platform::set_io_fault_for_testing([=](std::string_view asked, const std::string& path) {
      if (asked == op && path == appears && !fs::exists(users)) {
        if (folder) fs::create_directory(appears);
        std::ofstream(users) << "USER";
      }
      return false;
    });
    platform::set_disk_fault_for_testing(cross_device);
    EXPECT_EQ(move(at(c.from), at(c.to)), c.answer);
    platform::set_io_fault_for_testing(nullptr);
    platform::set_disk_fault_for_testing(nullptr);

    EXPECT_EQ(testing::file_text(users), "USER");
    // Of the destination, only the user's entry and the folders on the way to it stay.
    std::vector<std::string> at_destination;
    for (const auto& entry : fs::recursive_directory_iterator(at("Neu"))) {
      if (!entry.is_directory()) at_destination.push_back(entry.path().string());
    }
    EXPECT_EQ(at_destination, std::vector<std::string>{users});
    for (const char* kept : {"e/x1.txt", "e/x2.txt", "e/unter/x1.txt"}) EXPECT_EQ(testing::file_text(at(kept)), "KOPIE");
    EXPECT_EQ(read_text(state_path()), before);
  }

  // Once nothing is in the way the move goes through, and the folders copied are no more
  // open than the originals.
  fs::remove_all(at("Neu"));
  fs::permissions(at("e/unter"), fs::perms(0700));
  fs::permissions(at("e"), fs::perms(0750));
  platform::set_disk_fault_for_testing(cross_device);
  EXPECT_EQ(move(at("e"), at("Neu/e")), "Verschoben → " + at("Neu/e"));
  platform::set_disk_fault_for_testing(nullptr);
  EXPECT_EQ(testing::file_text(at("Neu/e/unter/x1.txt")), "KOPIE");
  EXPECT_EQ(fs::status(at("Neu/e")).permissions() & fs::perms::all, fs::perms(0750));
  EXPECT_EQ(fs::status(at("Neu/e/unter")).permissions() & fs::perms::all, fs::perms(0700));
}

// Where the rename below plants its link, and where the link leads.
std::string g_planted;
std::string g_outside;

// A rename across file systems, and meanwhile a link to a folder outside appears at the
// destination (between the check that nothing stands there and the copy).
int cross_device_with_planted_link(std::string_view op, const std::string&) {
  if (op != "rename") return 0;
  std::error_code ignored;
  fs::create_directory_symlink(g_outside, g_planted, ignored);
  return EXDEV;
}

TEST_F(MoveRenameTest, ACopiedFolderNeverGoesThroughALinkPlantedAtTheDestination) {
  const std::string outside = make_temp_dir("draussen");
  put("Projekt/eins.txt", "1");
  levels({{dir_, "green"}});
  const std::string planted = at("Alt/Projekt");
  g_planted = planted;
  g_outside = outside;
  platform::set_disk_fault_for_testing(cross_device_with_planted_link);
  EXPECT_EQ(move(at("Projekt"), at("Alt/Projekt")), "⚠ Zielpfad existiert bereits: " + at("Alt/Projekt"));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(testing::file_text(at("Projekt/eins.txt")), "1");
}

// The levels are read and written before anything moves: a state file that cannot be
// read stops the move, and the file stays where it was.
TEST_F(MoveRenameTest, AStateFileThatCannotBeReadStopsTheMove) {
  put("a.txt", "A");
  levels({{dir_, "green"}});
  const mcp::CallRecord call = mcp::build_call_record(
      Json{{"name", "move_file"}, {"arguments", {{"path", at("a.txt")}, {"destination", at("b.txt")}}}});
  const std::string state_file = state_path();
  platform::set_io_fault_for_testing([state_file](std::string_view op, const std::string& path) {
    return op == "read" && path == state_file;
  });
  EXPECT_EQ(testing::outcome_text(handle_move_file(call)), "-32004 Nicht verschoben: State lesen: simulated I/O failure");
  platform::set_io_fault_for_testing(nullptr);
  EXPECT_EQ(testing::file_text(at("a.txt")), "A");
  EXPECT_FALSE(fs::exists(at("b.txt")));
  EXPECT_EQ(stored_levels(), Json({{dir_, "green"}}));
}

// A green folder holding a red file, an excluded file and a recorded backup: the levels at
// the new place are written before anything moves. When that write cannot be made
// (another Tarvo process holds the state lock, the write itself fails), nothing moves, no
// folder is made, the answer says so, and the red file is red and the excluded one
// excluded where they are.
TEST_F(MoveRenameTest, WhenTheNewPlaceCannotBeProtectedNothingMoves) {
  struct Tool {
    const char* name;
    std::function<std::string()> call;
    const char* refusal;
  };
  const Tool tools[] = {
      {"move", [&] { return move(at("e"), at("Neu/e")); }, "Nicht verschoben: "},
      {"rename", [&] { return rename(at("e"), "f"); }, "Nicht umbenannt: "},
  };
  for (const Tool& tool : tools) {
    for (const bool lock_held : {true, false}) {
      SCOPED_TRACE(std::string(tool.name) + (lock_held ? " lock held elsewhere" : " write fails"));
      for (const char* left : {"e", "f", "Neu"}) fs::remove_all(at(left));
      put("e/rot.txt", "ROT");
      put("e/z.txt", "Z");
      put("e/a.txt", "A");
      put("e/a_Backup.txt", "A0");
      levels({{dir_, "green"}, {at("e/rot.txt"), "red"}}, Json::array(),
             {{"excluded", {at("e/z.txt")}}, {"backups", {{at("e/a.txt"), at("e/a_Backup.txt")}}}});
      const std::string before = read_text(state_path());
      std::string answer;
      std::string why;
      if (lock_held) {
        testing::StateLockHeldElsewhere held(app_dir());
        answer = tool.call();
        why = testing::kStateLockHeldText;
      } else {
        testing::StateWritesFail failing(state_path());
        answer = tool.call();
        why = "simulated I/O failure";
      }
      EXPECT_EQ(answer, std::string("-32004 ") + tool.refusal + "State speichern: " + why);
      EXPECT_EQ(read_text(state_path()), before);
      EXPECT_EQ(testing::file_text(at("e/rot.txt")), "ROT");
      // Not even the destination's missing folder was made.
      EXPECT_FALSE(fs::exists(at("Neu")));
      EXPECT_FALSE(fs::exists(at("f")));
      core::invalidate_state_cache();
      auto snapshot = core::cached_state_snapshot();
      ASSERT_TRUE(snapshot.ok());
      // Wherever the files are now, the red one is red and the excluded one excluded.
      for (const char* folder : {"e", "Neu/e", "f"}) {
        if (!fs::exists(at(folder))) continue;
        EXPECT_EQ(core::resolve_permission(at(folder) + "/rot.txt", *snapshot), core::Level::kRed) << folder;
        EXPECT_EQ(core::resolve_permission(at(folder) + "/z.txt", *snapshot), core::Level::kRed) << folder;
        EXPECT_TRUE(core::is_backup_file(at(folder) + "/a_Backup.txt", *snapshot)) << folder;
      }
    }
  }
}

// What the move wrote first stands while the item moves. A rename that fails after it
// takes the added entries back; a copy across file systems that stops part-way keeps
// them beside the old ones, so what reached the new place is protected there and what is
// left at the old place is protected too.
int refuse_rename(std::string_view op, const std::string&) { return op == "rename" ? EIO : 0; }
int something_at_the_destination(std::string_view op, const std::string&) { return op == "rename" ? EEXIST : 0; }

TEST_F(MoveRenameTest, AMoveThatFailsAfterTheNewPlaceWasProtected) {
  const auto state_json = [&] { return Json::parse(read_text(state_path())); };
  const auto setup = [&] {
    fs::remove_all(at("e"));
    fs::remove_all(at("Neu"));
    put("e/gelb.txt", "G");
    put("e/a.txt", "A");
    levels({{dir_, "green"}, {at("e/gelb.txt"), "yellow"}});
    return state_json();
  };

  Json before = setup();
  platform::set_disk_fault_for_testing(refuse_rename);
  EXPECT_EQ(rename(at("e"), "f"),
            "-32004 Umbenennen fehlgeschlagen: Input/output error\nPfad: " + at("e"));
  EXPECT_EQ(state_json(), before);
  EXPECT_TRUE(fs::exists(at("e/gelb.txt")));

  before = setup();
  platform::set_disk_fault_for_testing(something_at_the_destination);
  EXPECT_EQ(move(at("e"), at("Neu/e")), "⚠ Zielpfad existiert bereits: " + at("Neu/e"));
  EXPECT_EQ(state_json(), before);
  EXPECT_FALSE(fs::exists(at("Neu")));

  // Across file systems, the copy stops at a file it cannot write: what it copied goes
  // again, with the folders made for it, and so do the entries written for the new place.
  // Where some of it cannot be removed, both places keep their entries and the answer
  // says where the parts are.
  const std::string stops_at = at("Neu/e/a.txt");
  platform::set_io_fault_for_testing(
      [stops_at](std::string_view op, const std::string& path) {
        return (op == "replace" || op == "write") && path == stops_at;
      });
  before = setup();
  platform::set_disk_fault_for_testing(cross_device);
  EXPECT_THAT(move(at("e"), at("Neu/e")),
              ::testing::StartsWith("-32004 Ordner kopieren fehlgeschlagen: write " + stops_at));
  EXPECT_EQ(state_json(), before);
  EXPECT_FALSE(fs::exists(at("Neu")));
  EXPECT_EQ(testing::file_text(at("e/gelb.txt")), "G");
  EXPECT_EQ(testing::file_text(at("e/a.txt")), "A");

  setup();
  platform::set_disk_fault_for_testing(
      [](std::string_view op, const std::string&) { return op == "rename" ? EXDEV : op == "remove" ? EACCES : 0; });
  EXPECT_THAT(move(at("e"), at("Neu/e")),
              ::testing::EndsWith("\nNicht alles bereits Kopierte liess sich wieder entfernen: Teile davon liegen noch "
                                  "unter " + at("Neu/e") + "; das Original liegt vollstaendig unter " + at("e") + "."));
  EXPECT_TRUE(fs::exists(at("Neu/e")));
  EXPECT_EQ(testing::file_text(at("e/a.txt")), "A");
  Json levels_now = stored_levels();
  EXPECT_EQ(levels_now.value(at("e/gelb.txt"), ""), "yellow");
  EXPECT_EQ(levels_now.value(key("Neu/e/gelb.txt"), ""), "yellow");
  platform::set_io_fault_for_testing(nullptr);

  // A file across file systems is written whole beside its name first: a write that fails
  // leaves nothing at the new place.
  before = setup();
  platform::set_disk_fault_for_testing(cross_device);
  platform::set_io_fault_for_testing([](std::string_view op, const std::string& path) {
    return (op == "write" || op == "scratch_write") && path.ends_with("/Neu/a.txt");
  });
  EXPECT_EQ(move(at("e/a.txt"), at("Neu/a.txt")),
            "-32004 Schreiben fehlgeschlagen: simulated I/O failure\nDatei: " + at("Neu/a.txt"));
  platform::set_io_fault_for_testing(nullptr);
  EXPECT_EQ(state_json(), before);
  EXPECT_FALSE(fs::exists(at("Neu")));
  EXPECT_EQ(testing::file_text(at("e/a.txt")), "A");

  // The write after the rename fails (the second write of the call): the entries of both
  // places stay, and the answer says which.
  const std::string state_file = state_path();
  int writes = 0;
  const auto second_write_fails = [&] {
    writes = 0;
    platform::set_io_fault_for_testing([&writes, state_file](std::string_view op, const std::string& path) {
      return op == "scratch_rename" && path == state_file && ++writes == 2;
    });
  };
  const std::string left = " konnten nicht entfernt werden und bleiben stehen: State speichern: simulated I/O failure";
  setup();
  platform::set_disk_fault_for_testing(nullptr);
  second_write_fails();
  EXPECT_EQ(move(at("e"), at("Neu/e")), "Verschoben → " + at("Neu/e") + "\nDie Eintraege fuer " + at("e") + left);
  levels_now = stored_levels();
  EXPECT_EQ(levels_now.value(at("e/gelb.txt"), ""), "yellow");
  EXPECT_EQ(levels_now.value(key("Neu/e/gelb.txt"), ""), "yellow");

  setup();
  platform::set_disk_fault_for_testing(refuse_rename);
  second_write_fails();
  EXPECT_EQ(rename(at("e"), "f"), "-32004 Umbenennen fehlgeschlagen: Input/output error\nPfad: " + at("e") +
                                      "\nDie vorab fuer " + at("f") +
                                      " geschriebenen Eintraege konnten nicht zurueckgenommen werden und bleiben stehen: "
                                      "State speichern: simulated I/O failure");
  levels_now = stored_levels();
  EXPECT_EQ(levels_now.value(at("e/gelb.txt"), ""), "yellow");
  EXPECT_EQ(levels_now.value(key("f/gelb.txt"), ""), "yellow");
}

}  // namespace
}  // namespace tarvo::tools_change
