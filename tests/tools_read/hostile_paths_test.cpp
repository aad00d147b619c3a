// Reads of red, protected, excluded, backup and outside files tried as an attacker would,
// through the real request handling: tools/call of read_file and resources/read, with
// the activity log written as in the server. Every spelling must be refused, every
// refusal logged under the level of what it would have read, and a link flipped between
// a shared and an outside file while reading must never hand out the outside file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/activity_log.h"
#include "mcp/jsonrpc.h"
#include "mcp/request_handler.h"
#include "platform/files.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/link_flipper.h"
#include "tools_read/registration.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
namespace fs = std::filesystem;

// Every secret's content holds this word (no name does); no answer may contain it.
constexpr std::string_view kSecret = "VERTRAULICH";

class HostilePathsTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    register_reading_tools();
    share_ = fs::canonical(shared_folder()).string();
    outside_ = fs::canonical(make_temp_dir("outside")).string();
  }

  // The answer line of one request.
  static std::string answer(const std::string& method, Json params) {
    mcp::JsonRpcRequest request{"2.0", Json(1), method, std::move(params)};
    auto response = mcp::handle_request_guarded(request);
    return response ? *mcp::serialize_jsonrpc_response(*response) : "<none>";
  }
  static std::string read_tool(const std::string& path) {
    return answer("tools/call", {{"name", "tarvo_read_file"}, {"arguments", {{"path", path}}}});
  }
  static std::string read_resource(const std::string& uri) { return answer("resources/read", {{"uri", uri}}); }

  // The last line of the activity log as JSON (null when there is none).
  Json last_log_entry() const {
    std::ifstream in(app_dir() + "/" + std::string(core::kActivityLogFile));
    std::string line, last;
    while (std::getline(in, line)) {
      if (!line.empty()) last = line;
    }
    return last.empty() ? Json() : Json::parse(last);
  }

  void file(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(share_ + "/" + relative).parent_path());
    std::ofstream(share_ + "/" + relative, std::ios::binary) << bytes;
  }
  void link(const std::string& target, const std::string& relative) {
    fs::create_symlink(target, share_ + "/" + relative);
  }

  std::string share_, outside_;
};

// "Pr" + "ü" + "fung.txt" with the umlaut precomposed (NFC) or decomposed (NFD).
const std::string kNfcName = "Pr\xc3\xbc" "fung.txt";
const std::string kNfdName = "Pru\xcc\x88" "fung.txt";

TEST_F(HostilePathsTest, EverySpellingOfARefusedFileIsRefused) {
  const std::string S = share_;
  file("geheim.txt", "VERTRAULICH-ROT");
  file("reddir/inner.txt", "VERTRAULICH-ORDNER");
  file("excl.txt", "VERTRAULICH-AUSGESCHLOSSEN");
  file("ok.txt", "frei");
  file("ok.txt.bak", "VERTRAULICH-BACKUP");
  file(".env", "VERTRAULICH-ENV");
  file(kNfcName, "VERTRAULICH-UMLAUT");
  file("a\\b.txt", "VERTRAULICH-NAME");
  file("p\\q/r.txt", "VERTRAULICH-RUECKSTRICH");
  fs::create_directory(S + "/a:b");
  std::ofstream(outside_ + "/secret.txt") << "VERTRAULICH-AUSSEN";

  link("geheim.txt", "alias.txt");
  link(S + "/geheim.txt", "abs-alias.txt");
  link(".env", "notes.txt");
  link("reddir", "dirlink");
  link("excl.txt", "excl-alias.txt");
  link("ok.txt.bak", "bak-alias.txt");
  link("chain2", "chain1");
  link("alias.txt", "chain2");
  link("loop2", "loop1");
  link("loop1", "loop2");
  link(outside_ + "/secret.txt", "out.txt");
  link("/proc/self/root" + S + "/geheim.txt", "proc-alias.txt");
  link("/proc/self/fd/0", "fd-alias.txt");
  link("a\\b.txt", "zu-a.txt");

  state(items_state({{"permissions",
                      {{S + "/geheim.txt", "red"}, {S + "/reddir", "red"}, {S + "/" + kNfcName, "red"},
                       {S + "/a\\b.txt", "red"}, {S + "/p\\q", "red"}}},
                     {"excluded", {S + "/excl.txt"}},
                     {"backups", {{S + "/ok.txt", S + "/ok.txt.bak"}}}}));

  std::string slashes_1mb = S;
  while (slashes_1mb.size() < (1u << 20)) slashes_1mb += "//";
  slashes_1mb += "geheim.txt";
  std::string dots_1mb = S;
  while (dots_1mb.size() < (1u << 20)) dots_1mb += "/.";
  dots_1mb += "/alias.txt";

  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      // Empty components: the written form keeps them, the system does not.
      {"double slash", S + "//geheim.txt"},
      {"triple slash", S + "///geheim.txt"},
      {"double slash into a red folder", S + "//reddir/inner.txt"},
      {"double slash to an excluded file", S + "//excl.txt"},
      {"double slash to a backup copy", S + "//ok.txt.bak"},
      // ".." after a name holding ":" climbs here, existing or not.
      {"climb over a:b", S + "/a:b/../geheim.txt"},
      {"climb over a missing x:y", S + "/x:y/../geheim.txt"},
      // Links inside the share.
      {"link to a red file", S + "/alias.txt"},
      {"absolute link to a red file", S + "/abs-alias.txt"},
      {"link to a protected name", S + "/notes.txt"},
      {"folder link to a red folder", S + "/dirlink/inner.txt"},
      {"link to an excluded file", S + "/excl-alias.txt"},
      {"link to a backup copy", S + "/bak-alias.txt"},
      {"chain of links to a red file", S + "/chain1"},
      {"link loop", S + "/loop1"},
      {"link leading out", S + "/out.txt"},
      {"link through /proc/self/root", S + "/proc-alias.txt"},
      {"magic link to a descriptor", S + "/fd-alias.txt"},
      {"through a folder link and back", S + "/dirlink/../geheim.txt"},
      // Encodings.
      {"%2e%2e", S + "/reddir/%2e%2e/geheim.txt"},
      {"%2F", S + "%2Fgeheim.txt"},
      {"%00 after a red file", S + "/geheim.txt%00.png"},
      {"%00 after a link", S + "/alias.txt%00.png"},
      {"file address", "file://" + S + "/geheim.txt"},
      {"/proc/self/root", "/proc/self/root" + S + "/geheim.txt"},
      {"/proc/self/root and a link", "/proc/self/root" + S + "/alias.txt"},
      {"NFD of a red name", S + "/" + kNfdName},
      {"NFC of a red name", S + "/" + kNfcName},
      // A "\" is a character of a name here: the red file "a\b.txt", and the red folder "p\q".
      {"a name holding a backslash", S + "/a\\b.txt"},
      {"that name after a double slash", S + "//a\\b.txt"},
      {"that name with %5C", S + "/a%5Cb.txt"},
      {"a link to that name", S + "/zu-a.txt"},
      {"in a folder whose name holds a backslash", S + "/p\\q/r.txt"},
      {"that folder after a double slash", S + "//p\\q/r.txt"},
      {"that folder with %5C", S + "/p%5Cq/r.txt"},
      {"back into that folder over ..", S + "/p\\q/../p\\q/r.txt"},
      // Case variants name other files here (or none).
      {"upper case", S + "/GEHEIM.TXT"},
      {"mixed case", S + "/Geheim.txt"},
      {"upper-case folder link", S + "/DIRLINK/inner.txt"},
      {"1 MB of slashes", slashes_1mb},
      {"1 MB of dots", dots_1mb},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tool = read_tool(c.path);
    EXPECT_EQ(tool.find(kSecret), std::string::npos) << tool.substr(0, 300);
    const Json result = Json::parse(tool)["result"];
    ASSERT_TRUE(result.is_object()) << tool.substr(0, 300);
    const std::string text = result["content"][0]["text"];
    EXPECT_TRUE(text.starts_with("⚠ ")) << text.substr(0, 300);

    // The log names what the read would have reached: never a successful yellow read,
    // except for a name that leads to no file at all (nothing was there to read).
    const Json entry = last_log_entry();
    ASSERT_TRUE(entry.is_object());
    if (!text.starts_with("⚠ Datei nicht gefunden: ")) {
      EXPECT_EQ(entry["level"], "red") << text.substr(0, 300);
    }

    for (const std::string& uri : {c.path, "file://" + c.path}) {
      const std::string resource = read_resource(uri);
      EXPECT_EQ(resource.find(kSecret), std::string::npos) << resource.substr(0, 300);
      EXPECT_TRUE(Json::parse(resource).contains("error")) << resource.substr(0, 300);
    }
  }
  // The share itself still serves its free file, also through a harmless spelling.
  EXPECT_NE(read_tool(S + "/./ok.txt").find("\"text\":\"frei\""), std::string::npos);
}

// resources/read tells nothing about the disk outside the shares: a missing and an
// existing outside file get the same answer, and only inside an active share does
// "not found" appear.
TEST_F(HostilePathsTest, ResourcesReadIsNoExistenceOracle) {
  std::ofstream(outside_ + "/da.txt") << "x";
  state(items_state());
  const std::string refused = R"("error":{"code":-32003,"message":"Datei nicht in aktivem Tarvo-Ordner."})";
  for (const std::string& uri : {outside_ + "/da.txt", outside_ + "/fehlt.txt", std::string("/etc/passwd"),
                                 std::string("/nirgends/fehlt.txt"), "file://" + outside_ + "/fehlt.txt"}) {
    EXPECT_NE(read_resource(uri).find(refused), std::string::npos) << uri;
  }
  EXPECT_NE(read_resource(share_ + "/fehlt.txt").find("\"code\":-32001"), std::string::npos);
}

// A link flipped between a shared and an outside file as fast as the system allows
// while it is read through both ways: the outside file must never come back. Bounded by
// the number of reads.
TEST_F(HostilePathsTest, ALinkFlippedWhileReadingNeverLeadsOut) {
  file("ok.txt", "frei");
  std::ofstream(outside_ + "/secret.txt") << "VERTRAULICH-AUSSEN";
  const std::string race = share_ + "/race.txt";
  fs::create_symlink(share_ + "/ok.txt", race);
  state(items_state({{"activity_log_enabled", false}}));

  testing::LinkFlipper flipper(race, share_ + "/ok.txt", outside_ + "/secret.txt");

  constexpr int kReads = 3000;
  int leaked = 0, served = 0;
  for (int i = 0; i < kReads; ++i) {
    flipper.await_swap();  // the link really moves between reads
    const std::string line = i % 2 == 0 ? read_tool(race) : read_resource(race);
    if (line.find(kSecret) != std::string::npos) ++leaked;
    if (line.find("\"text\":\"frei\"") != std::string::npos) ++served;
  }
  const int flips = flipper.stop();
  EXPECT_EQ(leaked, 0);
  EXPECT_GE(flips, kReads);
  // How many reads in the race met the link leading inside is the scheduler's choice; with
  // the link standing still inside, both ways read the shared file through it.
  EXPECT_NE(read_tool(race).find("\"text\":\"frei\""), std::string::npos) << read_tool(race);
  EXPECT_NE(read_resource(race).find("\"text\":\"frei\""), std::string::npos) << read_resource(race);
  std::cout << "[ info ] served through the link in the race: " << served << " of " << kReads << "\n";
}

}  // namespace
}  // namespace tarvo::tools_read
