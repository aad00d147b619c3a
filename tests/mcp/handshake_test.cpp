// The handshake note: who writes it, how often, and how it treats what it finds.
#include "mcp/handshake.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <set>

#include "core/app_paths.h"
#include "core/process_identity.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "core/json.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/child_processes.h"
#include "tests/support/result_matchers.h"

namespace tarvo::mcp {
namespace {

class HandshakeTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    reset_handshake_throttle_for_testing();
    core::set_current_ki_id_for_testing("cursor");
  }
  void TearDown() override {
    core::set_current_ki_id_for_testing(std::nullopt);
    AppDataTest::TearDown();
  }
  std::string note_path() const { return app_dir() + "/ki-handshake.json"; }
  // The note holds only this client, stamped with a second between `before` and now: a
  // second may turn over while the note is written.
  void expect_only_cursor_since(int64_t before) const {
    const std::string text = read_text(note_path());
    const int64_t after = platform::unix_seconds();
    bool matched = false;
    for (int64_t t = before; t <= after && !matched; ++t) {
      matched = text == "{\"cursor\":" + std::to_string(t) + "}";
    }
    EXPECT_TRUE(matched) << text;
  }
};

TEST_F(HandshakeTest, MergesIntoWhatItFinds) {
  struct Case {
    const char* found;  // nullptr: no file
    std::string expected_prefix;
  } cases[] = {
      {nullptr, "{\"cursor\":"},
      {"{\"claude\":100}", "{\"claude\":100,\"cursor\":"},
      {"{\"zed\":1,\"cursor\":5}", "{\"cursor\":"},
      {"not json", "{\"cursor\":"},
      {"\xEF\xBB\xBF{\"claude\":1}", "{\"cursor\":"},  // a BOM makes it unreadable
  };
  const int64_t before = platform::unix_seconds();
  for (const auto& c : cases) {
    (void)platform::remove_file(note_path());
    if (c.found) write_app_file("ki-handshake.json", c.found);
    reset_handshake_throttle_for_testing();
    record_ki_handshake();
    std::string text = read_text(note_path());
    EXPECT_TRUE(text.starts_with(c.expected_prefix)) << (c.found ? c.found : "<none>") << " -> " << text;
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.back(), '\n');
  }
  expect_only_cursor_since(before);
}

TEST_F(HandshakeTest, OtherValidJsonStaysAsItIs) {
  write_app_file("ki-handshake.json", "[]");
  record_ki_handshake();
  EXPECT_EQ(read_text(note_path()), "[]");
}

TEST_F(HandshakeTest, WritesAtMostOnceInThirtySeconds) {
  record_ki_handshake();
  write_app_file("ki-handshake.json", "{}");
  platform::advance_clock_for_testing(std::chrono::seconds(29));
  record_ki_handshake();
  EXPECT_EQ(read_text(note_path()), "{}");
  platform::advance_clock_for_testing(std::chrono::seconds(1));
  const int64_t before = platform::unix_seconds();
  record_ki_handshake();
  expect_only_cursor_since(before);
}

TEST_F(HandshakeTest, NoIdNoNote) {
  for (std::optional<std::string> id : {std::optional<std::string>(), std::optional<std::string>("")}) {
    core::set_current_ki_id_for_testing(id);
    record_ki_handshake();
    EXPECT_FALSE(start_ki_handshake().valid());
    EXPECT_FALSE(platform::path_exists(note_path()));
  }
}

TEST_F(HandshakeTest, StartNoteIsWrittenAsideAndTakesThePeriod) {
  write_app_file("ki-handshake.json", "{\"claude\":100}");
  const int64_t before = platform::unix_seconds();
  std::future<void> note = start_ki_handshake();
  ASSERT_TRUE(note.valid());
  // The period is taken before the call returns, while the note may still be written:
  // neither a second start nor the first request writes again.
  EXPECT_FALSE(start_ki_handshake().valid());
  record_ki_handshake();
  note.wait();
  const std::string text = read_text(note_path());
  ASSERT_TRUE(text.starts_with("{\"claude\":100,\"cursor\":")) << text;
  const int64_t stamp = std::stoll(text.substr(text.rfind(':') + 1));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, platform::unix_seconds());

  write_app_file("ki-handshake.json", "{}");
  platform::advance_clock_for_testing(std::chrono::seconds(29));
  EXPECT_FALSE(start_ki_handshake().valid());
  record_ki_handshake();
  EXPECT_EQ(read_text(note_path()), "{}");
  platform::advance_clock_for_testing(std::chrono::seconds(1));
  record_ki_handshake();
  expect_only_cursor_since(before);
}

// Without any per-user data folder the note has no place: the working folder, where
// another user may have made "studio.velmar.zub" first, is none.
TEST_F(HandshakeTest, CreatesTheFolderAndWithoutAnyDataFolderWritesNothing) {
  std::string fresh = make_temp_dir("fresh");
  setenv("APPDATA", fresh.c_str(), 1);
  record_ki_handshake();
  EXPECT_TRUE(platform::path_exists(fresh + "/studio.velmar.zub/ki-handshake.json"));
  unsetenv("APPDATA");
  unsetenv("XDG_DATA_HOME");
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("HOME");
  auto path = handshake_file_path();
  const std::string cwd = std::filesystem::current_path();
  const std::string work = make_temp_dir("arbeit");
  std::filesystem::current_path(work);
  reset_handshake_throttle_for_testing();
  record_ki_handshake();
  std::filesystem::current_path(cwd);
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "APPDATA nicht gefunden");
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

// A folder the start refused is used for nothing: no note, no lock, and nothing made in
// the working folder in its stead.
TEST_F(HandshakeTest, ARefusedFolderGetsNoNote) {
  const std::string refusal = refuse_app_dir();
  ASSERT_NE(refusal, "");
  auto path = handshake_file_path();
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), refusal);
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(make_temp_dir("arbeit"));
  record_ki_handshake();
  const bool made_here = std::filesystem::exists(core::kAppFolderName);
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(made_here);
  EXPECT_FALSE(platform::path_exists(note_path()));
  EXPECT_FALSE(platform::path_exists(app_dir() + "/" + kHandshakeLockFile));
}

TEST_F(HandshakeTest, ClientsStartingTogetherAllKeepTheirEntry) {
  write_app_file("ki-handshake.json", "{\"claude\":100}");
  constexpr int kClients = 8;
  testing::run_in_child_processes(kClients, [](int p) {
    core::set_current_ki_id_for_testing("client-" + std::to_string(p));
    // Several rounds each, so that the writers really overlap.
    for (int round = 0; round < 20; ++round) {
      reset_handshake_throttle_for_testing();
      record_ki_handshake();
    }
  });
  auto note = core::parse_json(read_text(note_path()));
  ASSERT_OK(note) << read_text(note_path());
  EXPECT_EQ(note->size(), static_cast<size_t>(kClients + 1)) << read_text(note_path());
  EXPECT_EQ((*note)["claude"], 100);
  for (int p = 0; p < kClients; ++p) EXPECT_TRUE(note->contains("client-" + std::to_string(p))) << p;
}

TEST_F(HandshakeTest, AWriterKilledMidWriteLeavesWholeJson) {
  // A note big enough that writing it takes a while, so kills land inside writes.
  core::Json big = core::Json::object();
  for (int i = 0; i < 20000; ++i) big["client-" + std::to_string(i)] = i;
  write_app_file("ki-handshake.json", core::to_compact_json(big));
  std::mt19937 rng(7);
  for (int attempt = 0; attempt < 150; ++attempt) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) {
        reset_handshake_throttle_for_testing();
        record_ki_handshake();
      }
    }
    ::usleep(std::uniform_int_distribution<int>(200, 5000)(rng));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    auto note = core::parse_json(read_text(note_path()));
    ASSERT_OK(note) << "attempt " << attempt;
    ASSERT_GE(note->size(), 20000u) << attempt;
  }
}

}  // namespace
}  // namespace tarvo::mcp
