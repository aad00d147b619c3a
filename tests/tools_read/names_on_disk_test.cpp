// Names on disk that are decomposed (NFD), as files copied from a Mac often are, reached
// through the real dispatcher by every reading and changing tool in the spelling the
// listing shows and in the composed (NFC) one an AI or a person types: a file, a folder,
// a decomposed file in a decomposed folder, and twins whose names differ only in their
// form. A red level, stored in NFC as the window stores it, holds for every spelling; a
// spelling that is neither twin is answered with both names; a name a tool made is
// reached afterwards by the spelling it was made with and by its NFC form. A name that is
// no UTF-8, or holds a line feed or a "%", is shown percent-encoded and reached by exactly
// that spelling, never a twin whose name holds U+FFFD; every answer keeps one name a line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/json.h"
#include "core/unicode.h"
#include "mcp/tool_dispatch.h"
#include "tests/mcp/mcp_fixture.h"
#include "core/path_on_disk.h"
#include "platform/utf8.h"
#include "tools_change/backups.h"
#include "tools_change/delete_decisions.h"
#include "tools_change/pending_deletes.h"
#include "tools_change/popup_launch.h"
#include "tools_change/registration.h"
#include "tools_read/registration.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
namespace fs = std::filesystem;

// "Übergabe.txt", "Ördner", "Ärger.txt", "Örtlich" in both forms.
const std::string kFileNfc = "\u00dcbergabe.txt", kFileNfd = "U\u0308bergabe.txt";
const std::string kDirNfc = "\u00d6rdner", kDirNfd = "O\u0308rdner";
const std::string kInnerNfc = "\u00c4rger.txt", kInnerNfd = "A\u0308rger.txt";
const std::string kRenamedNfc = "\u00d6rtlich", kRenamedNfd = "O\u0308rtlich";
// Twins, and a spelling that mixes both forms and is neither.
const std::string kTwinNfc = "\u00d6l-\u00dc.txt", kTwinNfd = "O\u0308l-U\u0308.txt", kTwinMixed = "\u00d6l-U\u0308.txt";

enum class Form { kListed, kComposed };

class NamesOnDiskTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    register_reading_tools();
    tools_change::register_change_tools();
    tools_change::set_popup_program_for_testing("/bin/true");
    share_ = fs::canonical(shared_folder()).string();
  }
  void TearDown() override {
    tools_change::set_popup_program_for_testing(std::nullopt);
    McpTest::TearDown();
  }

  // A fresh share: the file, the folder with a plain and a decomposed file, the twins;
  // each file holds "Inhalt-" and a tag of its own. `levels`: relative keys, stored as
  // written (the window stores NFC); the share itself is green.
  void lay_out(const std::map<std::string, std::string>& levels = {}) {
    for (const auto& entry : fs::directory_iterator(share_)) fs::remove_all(entry.path());
    fs::remove(app_dir() + "/pending-deletes.json");
    put(kFileNfd, "Inhalt-F\n");
    put(kDirNfd + "/Notiz.txt", "Inhalt-N\n");
    put(kDirNfd + "/" + kInnerNfd, "Inhalt-A\n");
    put(kTwinNfc, "Inhalt-nfc\n");
    put(kTwinNfd, "Inhalt-nfd\n");
    Json permissions = {{share_, "green"}};
    for (const auto& [relative, level] : levels) permissions[at(relative)] = level;
    state(items_state({{"permissions", permissions}}));
  }
  void put(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(at(relative)).parent_path());
    std::ofstream(at(relative), std::ios::binary) << bytes;
  }
  std::string at(const std::string& relative) const { return share_ + "/" + relative; }
  // What is on disk at the exact bytes of `relative`.
  std::string on_disk(const std::string& relative) const { return testing::file_text(at(relative)); }

  static mcp::ToolOutcome call(const std::string& tool, Json arguments) {
    return mcp::handle_tool_call(Json{{"name", "tarvo_" + tool}, {"arguments", std::move(arguments)}});
  }
  static std::string text(const mcp::ToolOutcome& outcome) { return testing::outcome_text(outcome); }
  static bool refused_red(const mcp::ToolOutcome& outcome) {
    const auto* result = std::get_if<mcp::ToolResult>(&outcome);
    return result != nullptr && result->refused_at && *result->refused_at == core::Level::kRed;
  }

  std::string share_;
};

// The three items in the listed (decomposed) spelling, each with the composed one.
struct Item {
  const char* name;
  std::string listed;    // relative, as on disk
  std::string composed;  // relative, in NFC
  std::string tag;       // what follows "Inhalt-" in it
};
const Item kItems[] = {
    {"a decomposed file", kFileNfd, kFileNfc, "F"},
    {"a file in a decomposed folder", kDirNfd + "/Notiz.txt", kDirNfc + "/Notiz.txt", "N"},
    {"a decomposed file in a decomposed folder", kDirNfd + "/" + kInnerNfd, kDirNfc + "/" + kInnerNfc, "A"},
};

TEST_F(NamesOnDiskTest, EveryToolReachesTheItemInBothSpellings) {
  for (const Item& item : kItems) {
    for (Form form : {Form::kListed, Form::kComposed}) {
      const std::string path = at(form == Form::kListed ? item.listed : item.composed);
      const std::string content = "Inhalt-" + item.tag + "\n";
      SCOPED_TRACE(std::string(item.name) + (form == Form::kListed ? ", as listed" : ", composed"));
      lay_out();
      EXPECT_EQ(text(call("read_file", {{"path", path}})), content);
      EXPECT_THAT(text(call("read_file_lines", {{"path", path}, {"from_line", 1}, {"to_line", 1}})),
                ::testing::HasSubstr("Inhalt-" + item.tag));
      EXPECT_TRUE(text(call("get_file_info", {{"path", path}})).starts_with(at(item.listed) + " | "));

      EXPECT_EQ(text(call("patch_text", {{"path", path}, {"search", "Inhalt"}, {"replace", "Geflickt"}})),
                "patch_text: 1 Ersetzung(en)");
      EXPECT_EQ(on_disk(item.listed), "Geflickt-" + item.tag + "\n");
      EXPECT_TRUE(text(call("write_file", {{"path", path}, {"content", "Neu"}})).starts_with("✅"));
      EXPECT_EQ(on_disk(item.listed), "Neu");

      // The copy is named after the name on disk, and reached by that name and its NFC.
      const std::string copied = text(call("copy_file", {{"path", path}}));
      ASSERT_TRUE(copied.starts_with("Kopie: ")) << copied;
      const std::string copy = copied.substr(std::string("Kopie: ").size());
      EXPECT_EQ(testing::file_text(copy), "Neu");
      EXPECT_EQ(text(call("read_file", {{"path", core::to_nfc(copy)}})), "Neu");

      EXPECT_TRUE(text(call("delete_file", {{"path", path}})).starts_with("\U0001F5D1 Loesch-Antrag")) << path;

      // Moved beside itself under the name spelled composed: made as spelled.
      const std::string moved = at("Ziel-" + kFileNfc);
      EXPECT_EQ(text(call("move_file", {{"path", path}, {"destination", moved}})), "Verschoben → " + moved);
      EXPECT_EQ(testing::file_text(moved), "Neu");
      EXPECT_EQ(text(call("read_file", {{"path", at("Ziel-" + kFileNfd)}})), "Neu");
    }
  }
}

TEST_F(NamesOnDiskTest, SearchAndListingFindTheDecomposedFolderInBothSpellings) {
  lay_out();
  for (const std::string& folder : {kDirNfd, kDirNfc}) {
    const std::string found = text(call("search_in_files", {{"query", "Inhalt"}, {"folder", at(folder)}}));
    EXPECT_NE(found.find("Inhalt-N"), std::string::npos) << found;
    EXPECT_NE(found.find("Inhalt-A"), std::string::npos) << found;
    EXPECT_EQ(found.find("Inhalt-F"), std::string::npos) << found;
    const std::string listed = text(call("list_files", {{"folder", at(folder)}}));
    EXPECT_NE(listed.find(kInnerNfd), std::string::npos) << listed;
  }
}

// A folder renamed to a decomposed name is reached by it and by its NFC form, and renamed
// back by the composed spelling; only the form of its own name changes in a rename to the
// same name composed.
TEST_F(NamesOnDiskTest, ARenamedFolderIsReachedByItsNewNameAndRenamedBack) {
  lay_out();
  EXPECT_EQ(text(call("rename_file", {{"path", at(kDirNfc)}, {"new_name", kRenamedNfd}})),
            "Umbenannt: '" + kDirNfd + "' → '" + kRenamedNfd + "'");
  for (const std::string& spelled : {kRenamedNfd, kRenamedNfc}) {
    EXPECT_EQ(text(call("read_file", {{"path", at(spelled + "/" + kInnerNfc)}})), "Inhalt-A\n") << spelled;
    EXPECT_NE(text(call("list_files", {{"folder", at(spelled)}})).find("Notiz.txt"), std::string::npos) << spelled;
  }
  EXPECT_EQ(text(call("rename_file", {{"path", at(kRenamedNfc)}, {"new_name", kDirNfc}})),
            "Umbenannt: '" + kRenamedNfd + "' → '" + kDirNfc + "'");
  EXPECT_TRUE(fs::is_directory(at(kDirNfc)));
  EXPECT_FALSE(fs::exists(at(kDirNfd)));
  EXPECT_EQ(text(call("read_file", {{"path", at(kDirNfd + "/" + kInnerNfd)}})), "Inhalt-A\n");

  // A name that stands there in the other form is taken.
  EXPECT_EQ(text(call("rename_file", {{"path", at(kDirNfc + "/Notiz.txt")}, {"new_name", kInnerNfc}})),
            "⚠ Eine Datei/Ordner mit dem Namen '" + kInnerNfc + "' existiert bereits in diesem Verzeichnis.");
  EXPECT_EQ(on_disk(kDirNfc + "/Notiz.txt"), "Inhalt-N\n");
}

// New names go into the decomposed folder whatever spelling names it, as they are
// spelled; a name that stands there in another form is that item, never a twin of it.
TEST_F(NamesOnDiskTest, NewNamesAreMadeAsSpelledInsideTheFolderThatHoldsThem) {
  lay_out();
  const std::string folder_nfd = at(kDirNfd) + "/";
  EXPECT_TRUE(text(call("save_file", {{"path", at(kDirNfc + "/neu.txt")}, {"content", "absolut"}})).starts_with("✅"));
  EXPECT_EQ(testing::file_text(folder_nfd + "neu.txt"), "absolut");
  // A relative name is placed into the share and its folders found on disk.
  EXPECT_TRUE(text(call("save_file", {{"path", kDirNfc + "/" + kRenamedNfd + ".txt"}, {"content", "relativ"}}))
                  .starts_with("✅"));
  EXPECT_EQ(testing::file_text(folder_nfd + kRenamedNfd + ".txt"), "relativ");
  EXPECT_EQ(text(call("read_file", {{"path", at(kDirNfc + "/" + kRenamedNfc + ".txt")}})), "relativ");
  // The composed spelling of the decomposed file is that file.
  EXPECT_TRUE(text(call("save_file", {{"path", at(kDirNfc + "/" + kInnerNfc)}, {"content", "ersetzt"}})).starts_with("✅"));
  EXPECT_EQ(testing::file_text(folder_nfd + kInnerNfd), "ersetzt");
  EXPECT_FALSE(fs::exists(folder_nfd + kInnerNfc));

  EXPECT_TRUE(text(call("create_directory", {{"path", at(kDirNfc + "/" + kDirNfd)}})).starts_with("✅ Ordner erstellt"));
  EXPECT_TRUE(fs::is_directory(folder_nfd + kDirNfd));
  EXPECT_TRUE(text(call("create_directory", {{"path", at(kDirNfc + "/" + kDirNfc)}})).starts_with("📁 Ordner existiert bereits"));
  EXPECT_FALSE(fs::exists(folder_nfd + kDirNfc));
}

// The names a change makes from a decomposed one: the teal backup and the orange copy.
// Each is reached again by its own spelling and by its NFC form, and the backup is put
// back by the window's restore, which knows the original by its NFC key.
TEST_F(NamesOnDiskTest, BackupsAndOrangeCopiesOfDecomposedNamesAreReachedAgain) {
  for (const char* level : {"teal", "orange"}) {
    SCOPED_TRACE(level);
    lay_out({{kDirNfc, level}});
    const std::string answer =
        text(call("write_file", {{"path", at(kDirNfc + "/" + kInnerNfc)}, {"content", "Neu"}}));
    const std::string mark = std::string(level) == "teal" ? " Backup: " : "\nKopie: ";
    const size_t at_mark = answer.find(mark);
    ASSERT_NE(at_mark, std::string::npos) << answer;
    const std::string made = answer.substr(at_mark + mark.size());
    if (std::string(level) == "teal") {
      EXPECT_EQ(on_disk(kDirNfd + "/" + kInnerNfd), "Neu");
      EXPECT_EQ(testing::file_text(core::path_on_disk(made).path), "Inhalt-A\n") << made;
      // A backup is red for the AI in every spelling.
      EXPECT_TRUE(refused_red(call("read_file", {{"path", made}})));
      EXPECT_TRUE(refused_red(call("read_file", {{"path", core::to_nfc(made)}})));
      auto restored = tools_change::restore_from_backup(at(kDirNfc + "/" + kInnerNfc));
      EXPECT_TRUE(restored.ok()) << restored.error();
      EXPECT_EQ(on_disk(kDirNfd + "/" + kInnerNfd), "Inhalt-A\n");
    } else {
      EXPECT_EQ(on_disk(kDirNfd + "/" + kInnerNfd), "Inhalt-A\n");
      for (const std::string& spelled : {made, core::to_nfc(made)})
        EXPECT_EQ(text(call("read_file", {{"path", spelled}})), "Neu") << spelled;
    }
  }
}

TEST_F(NamesOnDiskTest, RedHoldsForEverySpellingOfTheItem) {
  // Stored in NFC, as the window stores levels; the twins' decomposed key says green.
  lay_out({{kFileNfc, "red"}, {kDirNfc, "red"}, {kTwinNfc, "red"}, {kTwinNfd, "green"}});
  std::vector<std::string> paths;
  for (const Item& item : kItems) {
    paths.push_back(item.listed);
    paths.push_back(item.composed);
  }
  for (const std::string& twin : {kTwinNfc, kTwinNfd, kTwinMixed}) paths.push_back(twin);
  for (const std::string& relative : paths) {
    SCOPED_TRACE(relative);
    const std::string path = at(relative);
    const std::string before = on_disk(relative);
    for (const char* tool : {"read_file", "read_file_lines", "get_file_info", "copy_file", "delete_file"}) {
      auto answer = call(tool, {{"path", path}, {"from_line", 1}, {"to_line", 1}});
      EXPECT_TRUE(refused_red(answer)) << tool << ": " << text(answer);
    }
    EXPECT_TRUE(refused_red(call("write_file", {{"path", path}, {"content", "Neu"}})));
    EXPECT_TRUE(refused_red(call("patch_text", {{"path", path}, {"search", "Inhalt"}, {"replace", "X"}})));
    EXPECT_TRUE(refused_red(call("move_file", {{"path", path}, {"destination", at("weg.txt")}})));
    EXPECT_TRUE(refused_red(call("rename_file", {{"path", path}, {"new_name", "weg.txt"}})));
    EXPECT_EQ(on_disk(relative), before);
    EXPECT_FALSE(fs::exists(at("weg.txt")));
  }
  const std::string found = text(call("search_in_files", {{"query", "Inhalt"}, {"folder", share_}}));
  EXPECT_EQ(found.find("Inhalt-"), std::string::npos) << found;
}

TEST_F(NamesOnDiskTest, TwinsAreEachReachedByTheirOwnSpellingAndNeitherByAnother) {
  lay_out();
  EXPECT_EQ(text(call("read_file", {{"path", at(kTwinNfc)}})), "Inhalt-nfc\n");
  EXPECT_EQ(text(call("read_file", {{"path", at(kTwinNfd)}})), "Inhalt-nfd\n");
  EXPECT_TRUE(text(call("write_file", {{"path", at(kTwinNfd)}, {"content", "Neu"}})).starts_with("✅"));
  EXPECT_EQ(on_disk(kTwinNfd), "Neu");
  EXPECT_EQ(on_disk(kTwinNfc), "Inhalt-nfc\n");

  for (const char* tool : {"read_file", "write_file", "delete_file", "rename_file"}) {
    const std::string answer =
        text(call(tool, {{"path", at(kTwinMixed)}, {"content", "X"}, {"new_name", "weg.txt"}}));
    EXPECT_TRUE(answer.starts_with("⚠ Name nicht eindeutig: In " + share_ + " stehen 2 Einträge")) << tool << ": " << answer;
    EXPECT_NE(answer.find("'" + kTwinNfc + "'"), std::string::npos) << answer;
    EXPECT_NE(answer.find("'" + kTwinNfd + "'"), std::string::npos) << answer;
  }
  EXPECT_EQ(on_disk(kTwinNfd), "Neu");
  EXPECT_EQ(on_disk(kTwinNfc), "Inhalt-nfc\n");
  // The percent-encoded spelling the answer offers reaches the one it names.
  EXPECT_EQ(text(call("read_file", {{"path", at("O%CC%88l-U%CC%88.txt")}})), "Neu");
}

// A share whose own name is decomposed on disk, held by the window as the disk spells it,
// its level keys in NFC: what lies in it is listed with its level, read, written and kept
// red by the name the listing shows and by the composed one.
TEST_F(NamesOnDiskTest, AShareWhoseOwnNameIsDecomposedIsReachedInBothSpellings) {
  for (const auto& entry : fs::directory_iterator(share_)) fs::remove_all(entry.path());
  put(kDirNfd + "/Notiz.txt", "Inhalt-N\n");
  put(kDirNfd + "/geheim.txt", "VERTRAULICH\n");
  state({{"items", {{{"type", "folder"}, {"name", "Ordner"}, {"path", at(kDirNfd)}, {"kiActive", true}}}},
         {"permissions", {{at(kDirNfc), "green"}, {at(kDirNfc + "/geheim.txt"), "red"}}}});
  const std::string listed = text(call("list_files", Json::object()));
  EXPECT_NE(listed.find("✏ Notiz.txt"), std::string::npos) << listed;
  EXPECT_NE(listed.find("🚫 geheim.txt"), std::string::npos) << listed;
  for (const std::string& folder : {kDirNfd, kDirNfc}) {
    SCOPED_TRACE(folder == kDirNfd ? "listed" : "composed");
    put(kDirNfd + "/Notiz.txt", "Inhalt-N\n");
    EXPECT_EQ(text(call("read_file", {{"path", at(folder + "/Notiz.txt")}})), "Inhalt-N\n");
    EXPECT_TRUE(refused_red(call("read_file", {{"path", at(folder + "/geheim.txt")}})));
    EXPECT_TRUE(text(call("write_file", {{"path", at(folder + "/Notiz.txt")}, {"content", folder}})).starts_with("✅"));
    EXPECT_EQ(on_disk(kDirNfd + "/Notiz.txt"), folder);
  }
  EXPECT_EQ(on_disk(kDirNfd + "/geheim.txt"), "VERTRAULICH\n");
}

// Names that are not plain text: one whose bytes are no UTF-8 beside its twin that holds
// U+FFFD in that place, one holding a line feed beside the name its first line reads as,
// names holding "%" (one beside the name "%41" decodes to), a folder that is no UTF-8, and
// in a red folder and under a protected pattern names that are no UTF-8 either.
const std::string kBroken = "kaputt\xff.txt", kBrokenTwin = "kaputt\xEF\xBF\xBD.txt";
const std::string kLineFeed = "zeile.txt\numbruch.txt";
const std::string kBrokenFolder = "ordner\xff";

struct OddName {
  const char* name;
  std::string on_disk;  // relative
  std::string shown;    // relative, as answers show it
  std::string tag;
};
const OddName kOddNames[] = {
    {"bytes that are no UTF-8", kBroken, "kaputt%FF.txt", "echt"},
    {"a line feed", kLineFeed, "zeile.txt%0Aumbruch.txt", "zeile"},
    {"a percent escape", "a%41.txt", "a%2541.txt", "prozent"},
    {"a lone percent", "100%.txt", "100%.txt", "hundert"},
    {"a file in a folder that is no UTF-8", kBrokenFolder + "/in.txt", "ordner%FF/in.txt", "innen"},
};

class OddNamesTest : public NamesOnDiskTest {
 protected:
  void lay_out_odd() {
    for (const auto& entry : fs::directory_iterator(share_)) fs::remove_all(entry.path());
    fs::remove(app_dir() + "/pending-deletes.json");
    for (const OddName& odd : kOddNames) put(odd.on_disk, "Inhalt-" + odd.tag + "\n");
    put(kBrokenTwin, "Inhalt-zwilling\n");
    put("zeile.txt", "Inhalt-andere\n");
    put("aA.txt", "Inhalt-A\n");
    put("Rot/geheim\xff.txt", "VERTRAULICH\n");
    put("schluessel\xff.env", "VERTRAULICH\n");
    state(items_state({{"permissions", {{share_, "green"}, {at("Rot"), "red"}}}}));
  }
  // The others, which no call on an odd name may touch.
  void expect_others_untouched() {
    EXPECT_EQ(on_disk(kBrokenTwin), "Inhalt-zwilling\n");
    EXPECT_EQ(on_disk("zeile.txt"), "Inhalt-andere\n");
    EXPECT_EQ(on_disk("aA.txt"), "Inhalt-A\n");
  }
  static std::string last_part(const std::string& relative) { return relative.substr(relative.rfind('/') + 1); }
  // True when one line of the answer is `line` (ends with it, with `ending`).
  static bool has_line(const std::string& answer, const std::string& line, bool ending = false) {
    size_t start = 0;
    while (start <= answer.size()) {
      const size_t end = std::min(answer.find('\n', start), answer.size());
      const std::string_view one = std::string_view(answer).substr(start, end - start);
      if (ending ? one.ends_with(line) : one == line) return true;
      start = end + 1;
    }
    return false;
  }
};

TEST_F(OddNamesTest, EveryToolReachesExactlyTheNameByTheSpellingShown) {
  for (const OddName& odd : kOddNames) {
    SCOPED_TRACE(odd.name);
    lay_out_odd();
    const std::string shown = at(odd.shown), content = "Inhalt-" + odd.tag + "\n";
    EXPECT_EQ(text(call("read_file", {{"path", shown}})), content);
    const std::string lines = text(call("read_file_lines", {{"path", shown}, {"from_line", 1}, {"to_line", 1}}));
    EXPECT_TRUE(lines.starts_with("Zeilen 1-1 von 1 in " + shown + ":\n")) << lines;
    EXPECT_NE(lines.find("Inhalt-" + odd.tag), std::string::npos) << lines;
    EXPECT_TRUE(text(call("get_file_info", {{"path", shown}})).starts_with(shown + " | "));
    EXPECT_EQ(text(call("patch_text", {{"path", shown}, {"search", "Inhalt"}, {"replace", "Geflickt"}})),
              "patch_text: 1 Ersetzung(en)");
    EXPECT_EQ(on_disk(odd.on_disk), "Geflickt-" + odd.tag + "\n");
    EXPECT_TRUE(text(call("write_file", {{"path", shown}, {"content", "Neu"}})).starts_with("✅"));
    EXPECT_EQ(on_disk(odd.on_disk), "Neu");

    // The copy's answer names it so that it is reached again.
    const std::string copied = text(call("copy_file", {{"path", shown}}));
    ASSERT_TRUE(copied.starts_with("Kopie: ")) << copied;
    EXPECT_EQ(copied.find('\n'), std::string::npos) << copied;
    EXPECT_EQ(text(call("read_file", {{"path", copied.substr(std::string("Kopie: ").size())}})), "Neu");

    EXPECT_EQ(text(call("delete_file", {{"path", shown}})),
              "\U0001F5D1 Loesch-Antrag: " + last_part(odd.shown) + "\nNutzer muss in Tarvo bestaetigen.");

    // Moved under a name spelled the same way, then renamed: each answer names the item
    // as it is reached next.
    const std::string moved = at("Ziel-" + last_part(odd.shown));
    EXPECT_EQ(text(call("move_file", {{"path", shown}, {"destination", moved}})), "Verschoben → " + moved);
    EXPECT_FALSE(fs::exists(at(odd.on_disk)));
    EXPECT_EQ(text(call("read_file", {{"path", moved}})), "Neu");
    EXPECT_EQ(text(call("rename_file", {{"path", moved}, {"new_name", "umbenannt.txt"}})),
              "Umbenannt: 'Ziel-" + last_part(odd.shown) + "' → 'umbenannt.txt'");
    EXPECT_EQ(on_disk("umbenannt.txt"), "Neu");
    expect_others_untouched();
  }
}

// The twin that holds U+FFFD is reached by its own name only, and the bytes' spelling in
// either case of its digits reaches the file that is no UTF-8, never the twin.
TEST_F(OddNamesTest, TheTwinHoldingTheReplacementCharacterIsAnotherItem) {
  lay_out_odd();
  EXPECT_EQ(text(call("read_file", {{"path", at(kBrokenTwin)}})), "Inhalt-zwilling\n");
  EXPECT_EQ(text(call("read_file", {{"path", at("kaputt%ff.txt")}})), "Inhalt-echt\n");
  EXPECT_TRUE(text(call("write_file", {{"path", at(kBrokenTwin)}, {"content", "Zwilling neu"}})).starts_with("✅"));
  EXPECT_EQ(on_disk(kBroken), "Inhalt-echt\n");
  EXPECT_TRUE(text(call("write_file", {{"path", at("kaputt%FF.txt")}, {"content", "Echt neu"}})).starts_with("✅"));
  EXPECT_EQ(on_disk(kBrokenTwin), "Zwilling neu");
  EXPECT_EQ(on_disk(kBroken), "Echt neu");
  // "%FF" as written names a file of that name, which is shown with its "%" written out.
  put("kaputt%FF.txt", "Inhalt-woertlich\n");
  EXPECT_EQ(text(call("read_file", {{"path", at("kaputt%25FF.txt")}})), "Inhalt-woertlich\n");
  EXPECT_TRUE(has_line(text(call("list_files", Json::object())), "  ✏ kaputt%25FF.txt"));
}

// Lists, trees and searches show each name in the spelling that reaches it, one name a
// line, and every answer is text.
TEST_F(OddNamesTest, ListingsAndSearchesShowOneNameALineInTheSpellingThatReachesIt) {
  lay_out_odd();
  const std::string listed = text(call("list_files", Json::object()));
  const std::string tree = text(call("list_files", {{"format", "tree"}}));
  const std::string found = text(call("search_in_files", {{"query", "Inhalt"}}));
  const std::string named = text(call("search_in_files", {{"query", "t"}, {"name_only", true}}));
  for (const std::string* answer : {&listed, &tree, &found, &named}) {
    EXPECT_TRUE(platform::is_valid_utf8(*answer)) << *answer;
    EXPECT_EQ(answer->find("\numbruch"), std::string::npos) << *answer;
  }
  for (const OddName& odd : kOddNames) {
    EXPECT_TRUE(has_line(listed, "  ✏ " + odd.shown)) << odd.shown << "\n" << listed;
    EXPECT_TRUE(has_line(found, at(odd.shown) + ":1: Inhalt-" + odd.tag)) << found;
    EXPECT_TRUE(has_line(named, "] " + at(odd.shown), true)) << named;
  }
  EXPECT_TRUE(has_line(listed, "  ✏ " + kBrokenTwin)) << listed;
  EXPECT_TRUE(has_line(listed, "  ✏ zeile.txt")) << listed;
  EXPECT_TRUE(has_line(listed, "  🚫 Rot/geheim%FF.txt")) << listed;
  EXPECT_TRUE(has_line(listed, "  🚫 schluessel%FF.env")) << listed;
  EXPECT_TRUE(has_line(found, at(kBrokenTwin) + ":1: Inhalt-zwilling")) << found;
  EXPECT_EQ(found.find("VERTRAULICH"), std::string::npos) << found;
  for (const char* line : {"] kaputt%FF.txt", "] zeile.txt%0Aumbruch.txt", "] a%2541.txt", "📁 ordner%FF/ (1 Dateien)",
                           "] in.txt"}) {
    EXPECT_TRUE(has_line(tree, line, true)) << line << "\n" << tree;
  }
  // A folder given in its shown spelling narrows to it.
  const std::string in_folder = text(call("search_in_files", {{"query", "Inhalt"}, {"folder", at("ordner%FF")}}));
  EXPECT_EQ(in_folder, "1 Treffer in Inhalten (vollstaendig):\n\n" + at("ordner%FF/in.txt") + ":1: Inhalt-innen");
  const std::string listed_folder = text(call("list_files", {{"folder", at("ordner%FF")}}));
  EXPECT_TRUE(listed_folder.starts_with("Dateien 1-1 von 1 (gefiltert):")) << listed_folder;
  EXPECT_TRUE(has_line(listed_folder, "  ✏ ordner%FF/in.txt")) << listed_folder;
}

// A delete request filed by the shown spelling is confirmed on exactly that entry.
TEST_F(OddNamesTest, AConfirmedDeleteRequestRemovesExactlyTheNameItWasFiledFor) {
  for (const OddName& odd : kOddNames) {
    SCOPED_TRACE(odd.name);
    lay_out_odd();
    ASSERT_TRUE(text(call("delete_file", {{"path", at(odd.shown)}})).starts_with("\U0001F5D1 Loesch-Antrag"));
    auto filed = tools_change::load_pending_deletes();
    ASSERT_TRUE(filed.ok() && filed->size() == 1);
    auto confirmed = tools_change::confirm_delete(filed->front().id);
    EXPECT_TRUE(confirmed.ok()) << confirmed.error();
    EXPECT_FALSE(fs::exists(at(odd.on_disk)));
    expect_others_untouched();
  }
}

// A name that is no UTF-8 keeps the level of its folder and of its pattern.
TEST_F(OddNamesTest, ANameThatIsNoTextStaysRedInARedFolderAndUnderAProtectedPattern) {
  lay_out_odd();
  for (const char* relative : {"Rot/geheim%FF.txt", "schluessel%FF.env"}) {
    SCOPED_TRACE(relative);
    const std::string path = at(relative);
    for (const char* tool : {"read_file", "read_file_lines", "get_file_info", "copy_file", "delete_file"})
      EXPECT_TRUE(refused_red(call(tool, {{"path", path}, {"from_line", 1}, {"to_line", 1}}))) << tool;
    EXPECT_TRUE(refused_red(call("write_file", {{"path", path}, {"content", "Neu"}})));
    EXPECT_TRUE(refused_red(call("patch_text", {{"path", path}, {"search", "VERTRAULICH"}, {"replace", "X"}})));
    EXPECT_TRUE(refused_red(call("move_file", {{"path", path}, {"destination", at("weg.txt")}})));
    EXPECT_TRUE(refused_red(call("rename_file", {{"path", path}, {"new_name", "weg.txt"}})));
  }
  EXPECT_EQ(on_disk("Rot/geheim\xff.txt"), "VERTRAULICH\n");
  EXPECT_EQ(on_disk("schluessel\xff.env"), "VERTRAULICH\n");
  EXPECT_FALSE(fs::exists(at("weg.txt")));
}

}  // namespace
}  // namespace tarvo::tools_read
