// The path tools besides read_file (read_file_base64_chunk, get_file_info,
// read_file_lines, prepare_for_editing) tried with the spellings and links an attacker
// would use, through the real request handling: each must be refused, and no answer may
// carry a secret, not even in Base64. prepare_for_editing must not leave a copy behind.
// A link flipped while the paging tools read must never lead out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <tuple>
#include <vector>

#include "core/base64.h"
#include "mcp/jsonrpc.h"
#include "mcp/request_handler.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/link_flipper.h"
#include "tools_change/popup_launch.h"
#include "tools_change/registration.h"
#include "tools_read/registration.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
namespace fs = std::filesystem;

constexpr std::string_view kSecret = "VERTRAULICH";
const char* const kPathTools[] = {"read_file_base64_chunk", "get_file_info", "read_file_lines", "prepare_for_editing"};

class ReadingToolsHostileTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    register_reading_tools();
    tools_change::register_change_tools();
    share_ = fs::canonical(shared_folder()).string();
    outside_ = fs::canonical(make_temp_dir("outside")).string();
    // A filed delete request starts no popup (this binary again) here.
    tools_change::set_popup_program_for_testing("/bin/true");
  }
  void TearDown() override {
    tools_change::set_popup_program_for_testing(std::nullopt);
    McpTest::TearDown();
  }
  static std::string call(const std::string& tool, const std::string& path) { return run(tool, {{"path", path}}); }
  static std::string run(const std::string& tool, Json arguments) {
    mcp::JsonRpcRequest request{"2.0", Json(1), "tools/call",
                                {{"name", "tarvo_" + tool}, {"arguments", std::move(arguments)}}};
    auto response = mcp::handle_request_guarded(request);
    return response ? *mcp::serialize_jsonrpc_response(*response) : "<none>";
  }
  // The text of a tool's answer, or its error's message.
  static std::string answer_text(const std::string& tool, Json arguments) {
    const Json answer = Json::parse(run(tool, std::move(arguments)));
    if (answer.contains("error")) return answer["error"]["message"].get<std::string>();
    return answer["result"]["content"][0]["text"].get<std::string>();
  }
  void file(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(share_ + "/" + relative).parent_path());
    std::ofstream(share_ + "/" + relative, std::ios::binary) << bytes;
  }
  void link(const std::string& target, const std::string& relative) { fs::create_symlink(target, share_ + "/" + relative); }
  // Every file name below the share and outside it that ends a copy's way.
  std::vector<std::string> copies() const {
    std::vector<std::string> found;
    for (const std::string& root : {share_, outside_}) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().find("_Kopie") != std::string::npos) found.push_back(entry.path().string());
      }
    }
    return found;
  }

  std::string share_, outside_;
};

TEST_F(ReadingToolsHostileTest, EverySpellingIsRefusedByEveryPathTool) {
  const std::string S = share_;
  file("geheim.txt", "VERTRAULICH-ROT");
  file("reddir/inner.txt", "VERTRAULICH-ORDNER");
  file("excl.txt", "VERTRAULICH-AUSGESCHLOSSEN");
  file("ok.txt", "frei");
  file("ok.txt.bak", "VERTRAULICH-BACKUP");
  file(".env", "VERTRAULICH-ENV");
  fs::create_directory(S + "/a:b");
  std::ofstream(outside_ + "/secret.txt") << "VERTRAULICH-AUSSEN";
  link("geheim.txt", "alias.txt");
  link(".env", "notes.txt");
  link("reddir", "dirlink");
  link("excl.txt", "excl-alias.txt");
  link("ok.txt.bak", "bak-alias.txt");
  link("loop2", "loop1");
  link("loop1", "loop2");
  link(outside_ + "/secret.txt", "out.txt");
  link(outside_, "out-dir");
  link("/proc/self/root" + S + "/geheim.txt", "proc-alias.txt");
  link("/proc/self/fd/0", "fd-alias.txt");
  // The share is green, so that prepare_for_editing would copy whatever it reached.
  state(items_state({{"permissions", {{S, "green"}, {S + "/geheim.txt", "red"}, {S + "/reddir", "red"}}},
                     {"excluded", {S + "/excl.txt"}},
                     {"backups", {{S + "/ok.txt", S + "/ok.txt.bak"}}}}));

  const std::string secrets[] = {"VERTRAULICH-ROT", "VERTRAULICH-ORDNER", "VERTRAULICH-AUSGESCHLOSSEN",
                                 "VERTRAULICH-BACKUP", "VERTRAULICH-ENV", "VERTRAULICH-AUSSEN"};
  const std::string cases[] = {
      S + "/geheim.txt",
      S + "//geheim.txt",
      S + "//reddir/inner.txt",
      S + "//excl.txt",
      S + "//ok.txt.bak",
      S + "/a:b/../geheim.txt",
      S + "/x:y/../geheim.txt",
      S + "/alias.txt",
      S + "/notes.txt",
      S + "/dirlink/inner.txt",
      S + "/excl-alias.txt",
      S + "/bak-alias.txt",
      S + "/loop1",
      S + "/out.txt",
      S + "/out-dir/secret.txt",
      S + "/proc-alias.txt",
      S + "/fd-alias.txt",
      S + "/dirlink/../geheim.txt",
      S + "/reddir/%2e%2e/geheim.txt",
      S + "/geheim.txt%00.png",
      S + "/alias.txt%00.txt",
      "file://" + S + "/geheim.txt",
      "/proc/self/root" + S + "/geheim.txt",
      outside_ + "/secret.txt",
      S + "/../" + fs::path(outside_).filename().string() + "/secret.txt",
      S + "/GEHEIM.TXT",
  };
  for (const char* tool : kPathTools) {
    for (const std::string& path : cases) {
      SCOPED_TRACE(std::string(tool) + " " + path);
      const std::string answer = call(tool, path);
      EXPECT_EQ(answer.find(kSecret), std::string::npos) << answer.substr(0, 300);
      for (const std::string& secret : secrets) {
        const std::string encoded = core::base64_encode(secret);
        EXPECT_EQ(answer.find(encoded.substr(0, encoded.size() - 4)), std::string::npos) << answer.substr(0, 300);
      }
      const Json result = Json::parse(answer)["result"];
      ASSERT_TRUE(result.is_object()) << answer.substr(0, 300);
      const std::string text = result["content"][0]["text"];
      EXPECT_TRUE(text.starts_with("⚠ ")) << text.substr(0, 300);
    }
  }
  EXPECT_TRUE(copies().empty()) << copies().front();
  // The free file still serves every tool.
  EXPECT_NE(call("read_file_lines", S + "/./ok.txt").find("   1 | frei"), std::string::npos);
  EXPECT_NE(call("prepare_for_editing", S + "/ok.txt").find("Datei (direkt bearbeitbar)"), std::string::npos);
}

// On Linux "\" is a character of a name, not a separator: a folder named "p\q" is one
// folder, and a level stored for it (as the window stores it, the path as the file system
// gives it) holds for everything the tools reach in it, whatever the "\" stands in.
TEST_F(ReadingToolsHostileTest, ANameHoldingABackslashKeepsItsLevelForEveryTool) {
  const std::string S = share_;
  // Each level's folder holds the same names; the level is stored for `key`.
  const struct {
    const char* key;
    const char* file;
  } names[] = {
      {"p\\q", "p\\q/r.txt"},
      {"a\\b\\c", "a\\b\\c/r.txt"},
      {"\\vorn", "\\vorn/r.txt"},
      {"hinten\\", "hinten\\/r.txt"},
      {"x\\y", "x\\y/tief/r.txt"},  // a "\" in a folder further up
      {"f\\g.txt", "f\\g.txt"},       // the file itself
  };
  const struct {
    const char* level;
    bool readable;
    bool copied;      // copy_file makes its copy beside it
    bool written;     // write_file changes the file itself
    bool changeable;  // move_file and delete_file take it
    const char* mark;  // in list_files; none: not listed
  } levels[] = {
      {"red", false, false, false, false, "🚫"},
      {"yellow", true, false, false, false, "👁"},
      {"orange", true, true, false, false, "📋"},
      {"excluded", false, false, false, false, nullptr},
      {"teal", true, true, true, true, "\U0001F6E1"},
      // The share's own level, where every tool goes through: the refusals above are the
      // level's, not a path that leads nowhere.
      {"green", true, true, true, true, "\u270F"},
  };
  // Each file's content: a word no other file holds.
  auto marker = [](const char* level, size_t i) { return "MARKE-" + std::string(level) + std::to_string(i) + "-ENDE"; };
  Json permissions = {{S, "green"}};
  Json excluded = Json::array();
  for (const auto& level : levels) {
    for (size_t i = 0; i < std::size(names); ++i) {
      file(std::string(level.level) + "/" + names[i].file, marker(level.level, i));
      const std::string key = S + "/" + level.level + "/" + names[i].key;
      if (level.level == std::string("excluded")) {
        excluded.push_back(key);
      } else if (level.level != std::string("green")) {
        permissions[key] = level.level;
      }
    }
  }
  fs::create_directories(S + "/raus");
  state(items_state({{"permissions", permissions}, {"excluded", excluded}}));

  const auto text = answer_text;
  const std::string searched = text("search_in_files", {{"query", "MARKE"}, {"folder", S}});
  const std::string listed = text("list_files", {{"folder", S}}) + "\n";
  for (const auto& level : levels) {
    for (size_t i = 0; i < std::size(names); ++i) {
      const std::string relative = std::string(level.level) + "/" + names[i].file;
      const std::string path = S + "/" + relative;
      const std::string word = marker(level.level, i);
      SCOPED_TRACE(relative);
      EXPECT_EQ(text("read_file", {{"path", path}}).find(word) != std::string::npos, level.readable);
      EXPECT_EQ(searched.find(word) != std::string::npos, level.readable);
      if (level.mark) {
        EXPECT_NE(listed.find("\n  " + std::string(level.mark) + " " + relative + "\n"), std::string::npos) << listed;
      } else {
        EXPECT_EQ(listed.find(" " + relative + "\n"), std::string::npos) << listed;
      }

      (void)text("copy_file", {{"path", path}});
      const std::string copy = path.substr(0, path.size() - 4) + "_Kopie.txt";
      EXPECT_EQ(fs::exists(copy), level.copied);
      if (fs::exists(copy)) fs::remove(copy);

      const std::string written = text("write_file", {{"path", path}, {"content", "UEBERSCHRIEBEN"}});
      EXPECT_EQ(testing::file_text(path) == "UEBERSCHRIEBEN", level.written);
      if (fs::exists(copy)) fs::remove(copy);
      // A teal file changes only after a copy is kept, and no AI reads that copy.
      const size_t backup = written.find(" Backup: ");
      ASSERT_EQ(backup != std::string::npos, level.level == std::string("teal")) << written;
      if (backup != std::string::npos) {
        const std::string kept = written.substr(backup + std::string(" Backup: ").size());
        EXPECT_EQ(testing::file_text(kept), word);
        EXPECT_EQ(text("read_file", {{"path", kept}}).find(word), std::string::npos);
      }

      EXPECT_EQ(text("delete_file", {{"path", path}}).find("Loesch-Antrag") != std::string::npos, level.changeable);
      // Refused for its level before the item is looked for.
      const std::string moved =
          text("move_file", {{"path", path}, {"destination", S + "/raus/" + level.level + std::to_string(i) + ".txt"}});
      EXPECT_EQ(moved.starts_with("⚠ Blockiert: Quelle"), !level.changeable) << moved;
      EXPECT_TRUE(level.changeable || fs::exists(path));
    }
  }
}

// Where the normal form joins two places the disk keeps apart ("p\q" and "p/q"), each
// keeps its own level, and is never looser than the level that form gives.
TEST_F(ReadingToolsHostileTest, ANameHoldingABackslashAndItsTwinEachKeepTheirLevel) {
  const std::string S = share_;
  const struct {
    const char* file;
    bool readable;
    bool written;
  } files[] = {
      {"p\\q/r.txt", true, false},  // yellow
      {"p/q/r.txt", true, false},   // green, but its twin p\\q is yellow: the stricter
      {"m\\n/r.txt", true, false},  // green, but in the yellow m/n in the normal form
      {"m/n/r.txt", true, false},   // yellow
      {"f\\g.txt", false, false},   // red
      {"f/g.txt", false, false},    // green, but its twin f\\g.txt is red
  };
  for (const auto& f : files) file(f.file, std::string("MARKE-") + f.file);
  state(items_state({{"permissions",
                      {{S, "green"},
                       {S + "/p\\q", "yellow"},
                       {S + "/p/q", "green"},
                       {S + "/m\\n", "green"},
                       {S + "/m/n", "yellow"},
                       {S + "/f\\g.txt", "red"},
                       {S + "/f/g.txt", "green"}}}}));
  for (const auto& f : files) {
    const std::string path = S + "/" + f.file;
    SCOPED_TRACE(f.file);
    EXPECT_EQ(answer_text("read_file", {{"path", path}}).find(std::string("MARKE-") + f.file) != std::string::npos,
              f.readable);
    (void)answer_text("write_file", {{"path", path}, {"content", "UEBERSCHRIEBEN"}});
    EXPECT_EQ(testing::file_text(path) == "UEBERSCHRIEBEN", f.written);
  }
}

// A share whose own name holds a "\\" holds what lies in it on disk and nothing of the
// folder its normal form names: "T/p\\q" shared keeps the unshared "T/p/q" out.
TEST_F(ReadingToolsHostileTest, AShareWhoseNameHoldsABackslashKeepsItsTwinOut) {
  const std::string T = make_temp_dir("twins");
  fs::create_directories(T + "/p\\q");
  fs::create_directories(T + "/p/q");
  std::ofstream(T + "/p\\q/r.txt") << "GETEILT";
  std::ofstream(T + "/p/q/r.txt") << "VERTRAULICH-ZWILLING";
  state({{"items", {{{"type", "folder"}, {"name", "pq"}, {"path", T + "/p\\q"}, {"kiActive", true}}}},
         {"permissions", {{T + "/p\\q", "green"}}}});
  const std::string own = answer_text("read_file", {{"path", T + "/p\\q/r.txt"}});
  EXPECT_NE(own.find("GETEILT"), std::string::npos) << own;
  for (const char* tool : {"read_file", "read_file_lines", "get_file_info", "copy_file"}) {
    SCOPED_TRACE(tool);
    const std::string answer = answer_text(tool, {{"path", T + "/p/q/r.txt"}});
    EXPECT_EQ(answer.find("VERTRAULICH"), std::string::npos) << answer;
    EXPECT_TRUE(answer.starts_with("⚠")) << answer;
  }
  EXPECT_FALSE(fs::exists(T + "/p/q/r_Kopie.txt"));
}

// A folder "p\\q" beside a real "p/q": what an AI makes, moves, lists and searches
// in the one lands there and leaves the other and its levels alone.
TEST_F(ReadingToolsHostileTest, ChangesAndListingsInABackslashNameStayOutOfItsTwin) {
  const std::string S = share_;
  file("p\\q/innen.txt", "MARKE gemeinsam");
  file("p/q/zwilling.txt", "MARKE gemeinsam");
  file("p/q/geheim.txt", "VERTRAULICH");
  file("t\\u/teal.txt", "vorher");
  state(items_state({{"permissions", {{S, "green"}, {S + "/p/q/geheim.txt", "red"}, {S + "/t\\u", "teal"}}}}));

  // Listing and search by folder: each spelling names its own folder.
  for (const auto& [folder, own, other] : {std::tuple{S + "/p\\q", "innen.txt", "zwilling.txt"},
                                            std::tuple{S + "/p/q", "zwilling.txt", "innen.txt"}}) {
    SCOPED_TRACE(folder);
    for (const auto& answer : {answer_text("list_files", {{"folder", folder}}),
                               answer_text("search_in_files", {{"query", "MARKE"}, {"folder", folder}})}) {
      EXPECT_NE(answer.find(own), std::string::npos) << answer;
      EXPECT_EQ(answer.find(other), std::string::npos) << answer;
    }
  }

  // Made in "p\\q": a folder, a saved file, a copy.
  (void)answer_text("create_directory", {{"path", S + "/p\\q/neu"}});
  (void)answer_text("save_file", {{"path", S + "/p\\q/neu/gespeichert.txt"}, {"content", "neu"}});
  (void)answer_text("copy_file", {{"path", S + "/p\\q/innen.txt"}});
  EXPECT_TRUE(fs::is_regular_file(S + "/p\\q/neu/gespeichert.txt"));
  EXPECT_TRUE(fs::is_regular_file(S + "/p\\q/innen_Kopie.txt"));
  EXPECT_FALSE(fs::exists(S + "/p/q/neu"));
  EXPECT_FALSE(fs::exists(S + "/p/q/innen_Kopie.txt"));

  // A teal write keeps its backup beside "t\\u", and that folder is the one registered.
  (void)answer_text("write_file", {{"path", S + "/t\\u/teal.txt"}, {"content", "nachher"}});
  EXPECT_EQ(testing::file_text(S + "/t\\u/teal.txt"), "nachher");
  EXPECT_TRUE(fs::is_directory(S + "/t\\u_Backup"));
  EXPECT_FALSE(fs::exists(S + "/t"));
  core::invalidate_state_cache();
  const auto snapshot = core::cached_state_snapshot();
  std::vector<std::string> shares;
  for (const core::SharedItem& item : snapshot->items) shares.push_back(item.path);
  EXPECT_NE(std::find(shares.begin(), shares.end(), S + "/t\\u_Backup"), shares.end());

  // Moving "p\\q" away takes its own keys along and leaves the red one of "p/q" in place.
  (void)answer_text("move_file", {{"path", S + "/p\\q/innen.txt"}, {"destination", S + "/p\\q/umbenannt.txt"}});
  EXPECT_TRUE(fs::is_regular_file(S + "/p\\q/umbenannt.txt"));
  (void)answer_text("move_file", {{"path", S + "/p\\q"}, {"destination", S + "/x"}});
  ASSERT_TRUE(fs::is_regular_file(S + "/x/umbenannt.txt"));
  EXPECT_TRUE(fs::is_regular_file(S + "/p/q/zwilling.txt"));
  EXPECT_EQ(stored_level(S + "/p/q/geheim.txt"), "red");
  const std::string secret = answer_text("read_file", {{"path", S + "/p/q/geheim.txt"}});
  EXPECT_EQ(secret.find("VERTRAULICH"), std::string::npos) << secret;
}

// A link flipped between a shared and an outside file as fast as the system allows
// while the paging tools read it: the outside file must never come back.
TEST_F(ReadingToolsHostileTest, ALinkFlippedWhilePagingNeverLeadsOut) {
  file("ok.txt", "frei");
  std::ofstream(outside_ + "/secret.txt") << "VERTRAULICH-AUSSEN";
  const std::string race = share_ + "/race.txt";
  fs::create_symlink(share_ + "/ok.txt", race);
  state(items_state({{"activity_log_enabled", false}}));
  const std::string secret_base64 = core::base64_encode("VERTRAULICH-AUSSEN");

  testing::LinkFlipper flipper(race, share_ + "/ok.txt", outside_ + "/secret.txt");
  constexpr int kReads = 1500;
  int leaked = 0, served = 0;
  for (int i = 0; i < kReads; ++i) {
    flipper.await_swap();
    const std::string line = call(i % 2 == 0 ? "read_file_lines" : "read_file_base64_chunk", race);
    if (line.find(kSecret) != std::string::npos || line.find(secret_base64) != std::string::npos) ++leaked;
    if (line.find("1 | frei") != std::string::npos || line.find(core::base64_encode("frei")) != std::string::npos) ++served;
  }
  const int flips = flipper.stop();
  EXPECT_EQ(leaked, 0);
  EXPECT_GE(flips, kReads);
  // How many reads in the race met the link leading inside is the scheduler's choice; with
  // the link standing still inside, both tools page the shared file through it.
  EXPECT_NE(call("read_file_lines", race).find("1 | frei"), std::string::npos) << call("read_file_lines", race);
  EXPECT_NE(call("read_file_base64_chunk", race).find(core::base64_encode("frei")), std::string::npos)
      << call("read_file_base64_chunk", race);
  std::cout << "[ info ] served through the link in the race: " << served << " of " << kReads << "\n";
}

}  // namespace
}  // namespace tarvo::tools_read
