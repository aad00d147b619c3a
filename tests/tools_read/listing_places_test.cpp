// Where the listings put a file: list_files (flat and tree, narrowed to a share or a
// folder), search_in_files and list_root_folders over shares whose names begin alike
// ("A", "A2", "Ared") and folders whose names begin alike ("a", "ab"): each file under
// its own share with its own relative path. And an excluded file reached through a folder
// link: hidden in every listing, as it is where it really lies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/mcp/mcp_fixture.h"
#include "tests/tools_read/outcome_text.h"
#include "tools_read/list_files.h"
#include "tools_read/search_in_files.h"
#include "tools_read/shared_overview.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::outcome_text;
using testing::record_for;
namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

const std::string kLegend = "\n\nLegende: 👁=lesen 📋=kopieren ✏️=bearbeiten 🛡️=bearbeiten+backup 🚫=gesperrt";

class ListingPlacesTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    base_ = fs::canonical(make_temp_dir("nachbarn")).string();
    a_ = base_ + "/A";
    a2_ = base_ + "/A2";
    ared_ = base_ + "/Ared";
    for (const std::string& path : {a_ + "/a/f.txt", a_ + "/ab/g.txt", a2_ + "/b/f.txt", ared_ + "/red/g.txt"}) write(path);
  }
  static void write(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "wort";
  }
  static Json item(const std::string& name, const std::string& path, bool active = true) {
    return {{"type", "folder"}, {"name", name}, {"path", path}, {"kiActive", active}};
  }
  // "A" first, so that a plain text prefix would take the files of the others.
  void share_neighbours() {
    state({{"items", {item("A", a_), item("A2", a2_), item("Ared", ared_)}}, {"permissions", {{ared_ + "/red", "red"}}}});
  }
  static std::string call(const std::string& tool, Json arguments) {
    const mcp::CallRecord record = record_for(tool, arguments);
    if (tool == "list_files") return outcome_text(handle_list_files(record));
    if (tool == "search_in_files") return outcome_text(handle_search_in_files(record));
    return outcome_text(handle_list_root_folders(record));
  }
  // The entries of a flat list as "{group name} | {mark} {shown path}", sorted: the walk
  // follows the file system's order.
  static Lines grouped(const std::string& answer) {
    Lines out;
    std::string group;
    std::istringstream in(answer);
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("📁 ")) group = line.substr(5, line.find(" [") - 5);
      else if (line.starts_with("  ")) out.push_back(group + " | " + line.substr(2));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The hit lines of a search, sorted.
  static Lines hits(const std::string& answer) {
    Lines out;
    std::istringstream in(answer);
    std::string line;
    std::getline(in, line);  // the head line
    while (std::getline(in, line)) {
      if (!line.empty()) out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string base_, a_, a2_, ared_;
};

TEST_F(ListingPlacesTest, AFlatListKeepsEachFileUnderItsOwnShareAndFolder) {
  share_neighbours();
  const Lines all_of_a = {"A | 👁 a/f.txt", "A | 👁 ab/g.txt"};
  const struct {
    const char* name;
    Json folder;
    Lines expected;
  } cases[] = {
      {"no folder", nullptr, {"A | 👁 a/f.txt", "A | 👁 ab/g.txt", "A2 | 👁 b/f.txt", "Ared | 🚫 red/g.txt"}},
      {"a share by name", "A", all_of_a},
      {"a share by path", a_, all_of_a},
      {"a share by path with its closing slash", a_ + "/", all_of_a},
      {"the share whose name continues another's, by name", "A2", {"A2 | 👁 b/f.txt"}},
      {"the share whose name continues another's, by path", a2_, {"A2 | 👁 b/f.txt"}},
      {"the red share by path", ared_, {"Ared | 🚫 red/g.txt"}},
      {"a folder beside one whose name continues its own", a_ + "/a", {"A | 👁 a/f.txt"}},
      {"that folder with its closing slash", a_ + "/a/", {"A | 👁 a/f.txt"}},
      {"the other folder", a_ + "/ab", {"A | 👁 ab/g.txt"}},
  };
  for (const auto& c : cases) {
    Json arguments = Json::object();
    if (!c.folder.is_null()) arguments["folder"] = c.folder;
    const std::string answer = call("list_files", arguments);
    EXPECT_EQ(grouped(answer), c.expected) << c.name << "\n" << answer;
  }
  // A path whose name only begins with a share's is no shared folder.
  EXPECT_EQ(call("list_files", {{"folder", base_ + "/A3"}}),
            "'" + base_ + "/A3' ist kein Tarvo-Ordner (weder Name noch Pfad).\nVerfuegbare Ordner: A, A2, Ared");
}

TEST_F(ListingPlacesTest, ATreeDrawsEachShareWithItsOwnFiles) {
  share_neighbours();
  EXPECT_EQ(call("list_files", {{"format", "tree"}}),
            "4 Dateien:\n\n📁 A (2 Dateien)\n  " + a_ +
                "\n  ├── 📁 a/ (1 Dateien)\n  │   └── [👁] f.txt\n  └── 📁 ab/ (1 Dateien)\n      └── [👁] g.txt"
                "\n\n📁 A2 (1 Dateien)\n  " + a2_ + "\n  └── 📁 b/ (1 Dateien)\n      └── [👁] f.txt"
                "\n\n📁 Ared (1 Dateien)\n  " + ared_ + "\n  └── 📁 red/ (1 Dateien)\n      └── [🚫] g.txt" + kLegend);
  EXPECT_EQ(call("list_files", {{"format", "tree"}, {"folder", a_ + "/a"}}),
            "1 Dateien (gefiltert):\n\n📁 A (1 Dateien)\n  " + a_ + "\n  └── 📁 a/ (1 Dateien)\n      └── [👁] f.txt" + kLegend);
}

// Files of a switched-off share whose name continues the asked share's are no hits there.
TEST_F(ListingPlacesTest, SwitchedOffNeighboursCountOnlyForTheirOwnPaths) {
  write(a2_ + "/b/zwei.txt");
  state({{"items", {item("A", a_), item("A2", a2_, false)}}});
  EXPECT_EQ(call("list_files", {{"folder", "A"}, {"name_pattern", "zwei"}}), "Keine Dateien gefunden (Filter aktiv).");
  EXPECT_THAT(call("list_files", {{"name_pattern", "zwei"}}), HasSubstr("⚠ Aber 1 Treffer in INAKTIVEN Ordnern"));
}

TEST_F(ListingPlacesTest, ASearchInAShareOrFolderFindsOnlyItsOwnFiles) {
  share_neighbours();
  const struct {
    const char* name;
    std::string folder;
    Lines expected;
  } cases[] = {
      {"a share by name", "A", {"[yellow] " + a_ + "/a/f.txt", "[yellow] " + a_ + "/ab/g.txt"}},
      {"a share by path", a_, {"[yellow] " + a_ + "/a/f.txt", "[yellow] " + a_ + "/ab/g.txt"}},
      {"the neighbour share", "A2", {"[yellow] " + a2_ + "/b/f.txt"}},
      {"a folder", a_ + "/a", {"[yellow] " + a_ + "/a/f.txt"}},
  };
  for (const auto& c : cases) {
    const std::string names = call("search_in_files", {{"query", ""}, {"name_only", true}, {"folder", c.folder}});
    EXPECT_EQ(hits(names), c.expected) << c.name << "\n" << names;
    // A content search takes the same files (the red one is not read).
    const std::string contents = call("search_in_files", {{"query", "wort"}, {"folder", c.folder}});
    Lines content_paths;
    for (const std::string& line : hits(contents)) content_paths.push_back("[yellow] " + line.substr(0, line.find(":1: ")));
    EXPECT_EQ(content_paths, c.expected) << c.name << "\n" << contents;
  }
}

// A share nested in "A" as "A/a" takes the files of "a" only, never those of "ab".
TEST_F(ListingPlacesTest, TheOverviewCountsEachFileForItsOwnShare) {
  state({{"items", {item("A", a_), item("Innen", a_ + "/a"), item("A2", a2_), item("Ared", ared_)}},
         {"permissions", {{ared_ + "/red", "red"}}}});
  EXPECT_EQ(call("list_root_folders", Json::object()),
            "Tarvo-Ordner (4):\n\n✅ A [KI: aktiv] (1 Dateien: 1 gelb)\n  Pfad: " + a_ +
                "\n✅ Innen [KI: aktiv] (1 Dateien: 1 gelb)\n  Pfad: " + a_ + "/a" +
                "\n✅ A2 [KI: aktiv] (1 Dateien: 1 gelb)\n  Pfad: " + a2_ +
                "\n✅ Ared [KI: aktiv] (1 Dateien: 1 rot)  ⚠ alles gesperrt\n  Pfad: " + ared_);
}

// S/y links to S/q, and q/z.txt is taken out: no listing names it, through the link or not.
TEST_F(ListingPlacesTest, AnExcludedFileStaysHiddenThroughAFolderLink) {
  const std::string s = a_;
  write(s + "/q/z.txt");
  write(s + "/q/frei.txt");
  fs::create_symlink(s + "/q", s + "/y");
  fs::create_symlink("q/z.txt", s + "/z-link.txt");
  const Json excluded = Json::array({s + "/q/z.txt"});
  state({{"items", {item("S", s)}}, {"excluded", excluded}});

  const std::string listed = call("list_files", Json::object());
  EXPECT_THAT(listed, HasSubstr("👁 y/frei.txt"));
  EXPECT_THAT(listed, HasSubstr("👁 q/frei.txt"));
  for (const std::string& answer : {listed, call("list_files", {{"format", "tree"}}),
                                    call("list_files", {{"folder", s + "/y"}}),
                                    call("search_in_files", {{"query", "z"}, {"name_only", true}}),
                                    call("search_in_files", {{"query", "wort"}, {"folder", s + "/y"}})}) {
    EXPECT_THAT(answer, Not(HasSubstr("z.txt"))) << answer;
    EXPECT_THAT(answer, Not(HasSubstr("z-link.txt"))) << answer;
  }

  // A switched-off share names no such file in its hints either.
  const std::string other = make_temp_dir("aktiv");
  write(other + "/da.txt");
  state({{"items", {item("Aktiv", other), item("S", s, false)}}, {"excluded", excluded}});
  EXPECT_EQ(call("search_in_files", {{"query", "z.txt"}, {"name_only", true}}), "Keine Treffer fuer 'z.txt' (in Dateinamen).");
  EXPECT_EQ(call("list_files", {{"name_pattern", "z"}}), "Keine Dateien gefunden (Filter aktiv).");
}

}  // namespace
}  // namespace tarvo::tools_read
