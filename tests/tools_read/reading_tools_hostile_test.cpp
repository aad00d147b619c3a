// The path tools besides read_file (read_file_base64_chunk, get_file_info,
// read_file_lines, prepare_for_editing) tried with the spellings and links an attacker
// would use, through the real request handling: each must be refused, and no answer may
// carry a secret, not even in Base64. prepare_for_editing must not leave a copy behind.
// A link flipped while the paging tools read must never lead out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/base64.h"
#include "mcp/jsonrpc.h"
#include "mcp/request_handler.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/link_flipper.h"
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
  }
  static std::string call(const std::string& tool, const std::string& path) {
    mcp::JsonRpcRequest request{"2.0", Json(1), "tools/call",
                                {{"name", "tarvo_" + tool}, {"arguments", {{"path", path}}}}};
    auto response = mcp::handle_request_guarded(request);
    return response ? *mcp::serialize_jsonrpc_response(*response) : "<none>";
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
