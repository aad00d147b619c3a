// The token file, the handshake status and the local mode: the desktop app's side of
// remote access. The local mode starts this build's tarvo as a real child on a free
// port (the test seam replaces 9801, which may be taken on this machine).
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_token.h"
#include "connect/cloudflared.h"
#include "connect/heartbeat.h"
#include "connect/page_commands.h"
#include "platform/clock.h"
#include "tests/connect/remote_process.h"
#include "tests/support/command_rows.h"
#include "tests/support/patience.h"

namespace tarvo::connect {
namespace {

const std::regex kLowerToken("[0-9a-f]{32}");

unsigned file_mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

Result<core::Json> run(std::string_view name) {
  core::CommandEnv env;
  return testing::run_command(page_commands(), name, core::Json::object(), env);
}

core::Json command(std::string_view name) {
  auto answer = run(name);
  EXPECT_TRUE(answer) << name << ": " << answer.error();
  return answer ? *answer : core::Json();
}

using ChatgptTokenTest = testing::AppDataTest;

TEST_F(ChatgptTokenTest, StoredTokenIsKeptOrReplaced) {
  struct Row {
    const char* name;
    const char* stored;  // nullptr: no file
    const char* kept;    // nullptr: a new lower-case token replaces it
  } rows[] = {
      {"upper case with a line break", "0123456789ABCDEF0123456789ABCDEF\n", "0123456789ABCDEF0123456789ABCDEF"},
      {"surrounded by blanks", "  0123456789abcdef0123456789abcdef \r\n", "0123456789abcdef0123456789abcdef"},
      {"31 digits", "0123456789abcdef0123456789abcde", nullptr},
      {"a g", "0123456789abcdefg123456789abcdef", nullptr},
      {"33 digits", "0123456789abcdef0123456789abcdef0", nullptr},
      {"not UTF-8", "\xff\xfe", nullptr},
      {"no file", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(chatgpt_token_path().value().c_str());
    if (row.stored != nullptr) write_app_file("chatgpt-token.txt", row.stored);
    std::string token = read_or_create_chatgpt_token();
    if (row.kept != nullptr) {
      EXPECT_EQ(token, row.kept);
      continue;
    }
    EXPECT_TRUE(std::regex_match(token, kLowerToken)) << token;
    EXPECT_EQ(read_text(chatgpt_token_path().value()), token);  // no line end
    EXPECT_EQ(file_mode(chatgpt_token_path().value()), 0600u);
    EXPECT_EQ(read_or_create_chatgpt_token(), token);   // stored, so stable
  }
}

TEST_F(ChatgptTokenTest, NewTokenIsMadeOfTwoUuidHalves) {
  std::string token = new_chatgpt_token();
  ASSERT_TRUE(std::regex_match(token, kLowerToken)) << token;
  // The 13th digit of each half is the UUID's version digit.
  EXPECT_EQ(token[12], '4');
  EXPECT_EQ(token[28], '4');
  EXPECT_NE(new_chatgpt_token(), token);
}

TEST_F(ChatgptTokenTest, StableAddressAndReset) {
  EXPECT_EQ(chatgpt_token_path().value(), app_dir() + "/chatgpt-token.txt");
  std::string first = command("get_chatgpt_stable_url");
  EXPECT_TRUE(std::regex_match(first, std::regex("http://localhost:9801/mcp/[0-9a-f]{32}"))) << first;
  EXPECT_EQ(command("get_chatgpt_stable_url"), first);
  std::string reset1 = command("reset_chatgpt_token");
  std::string reset2 = command("reset_chatgpt_token");
  EXPECT_NE(reset1, first);
  EXPECT_NE(reset2, reset1);
  EXPECT_EQ(command("get_chatgpt_stable_url"), reset2);
  EXPECT_EQ(file_mode(chatgpt_token_path().value()), 0600u);
}

TEST_F(ChatgptTokenTest, HandshakeStatusReadsTheHeartbeat) {
  struct Row {
    const char* name;
    const char* file;  // nullptr: none
    const char* status;
  } rows[] = {
      {"no file", nullptr,
       R"({"call_count":0,"handshake_ok":false,"last_call_ts":0,"last_handshake_ts":0,"last_method":"","server_active":false})"},
      {"after an initialize", R"({"call_count":3,"last_call_ts":20,"last_handshake_ts":10,"last_method":"ping"})",
       R"({"call_count":3,"handshake_ok":true,"last_call_ts":20,"last_handshake_ts":10,"last_method":"ping","server_active":false})"},
      // Members of the wrong kind count as absent.
      {"wrong kinds", R"({"call_count":-3,"last_call_ts":"20","last_handshake_ts":1.5,"last_method":7})",
       R"({"call_count":0,"handshake_ok":false,"last_call_ts":0,"last_handshake_ts":0,"last_method":"","server_active":false})"},
      {"not JSON", "{",
       R"({"call_count":0,"handshake_ok":false,"last_call_ts":0,"last_handshake_ts":0,"last_method":"","server_active":false})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(chatgpt_heartbeat_path().value().c_str());
    if (row.file != nullptr) write_app_file("chatgpt-heartbeat.json", row.file);
    EXPECT_EQ(core::to_compact_json(command("get_chatgpt_handshake_status")), row.status);
  }
  // Stopping with nothing running still resets the file.
  EXPECT_TRUE(command("stop_chatgpt_local").is_null());
  EXPECT_EQ(read_text(chatgpt_heartbeat_path().value()),
            R"({"call_count":0,"last_call_ts":0,"last_handshake_ts":0,"last_method":""})");
}

TEST_F(ChatgptTokenTest, HeartbeatRecordCountsAndStampsHandshakes) {
  record_heartbeat("initialize");
  Heartbeat first = read_heartbeat();
  EXPECT_EQ(first.call_count, 1u);
  EXPECT_EQ(first.last_handshake_ts, first.last_call_ts);
  platform::advance_clock_for_testing(std::chrono::seconds(5));
  record_heartbeat("tools/list");
  Heartbeat second = read_heartbeat();
  EXPECT_EQ(second.call_count, 2u);
  EXPECT_EQ(second.last_handshake_ts, first.last_handshake_ts);
  EXPECT_GE(second.last_call_ts, first.last_call_ts + 5000);
  EXPECT_EQ(second.last_method, "tools/list");
}

// The counters live in memory beside the open file; whoever else writes the file (the
// desktop app's reset, another remote server, a removal) is read before the next count.
TEST_F(ChatgptTokenTest, HeartbeatKeptInMemoryFollowsOtherWriters) {
  const std::string path = chatgpt_heartbeat_path().value();
  record_heartbeat("initialize");
  record_heartbeat("x");  // a shorter record: blanks cover the old tail, the text stays JSON
  std::string text = read_text(path);
  EXPECT_EQ(text.rfind(R"({"call_count":2,"last_call_ts":)", 0), 0u) << text;
  EXPECT_EQ(text.find_first_not_of(' ', text.find('}') + 1), std::string::npos) << text;
  EXPECT_EQ(read_heartbeat().last_method, "x");

  reset_heartbeat();
  record_heartbeat("ping");
  EXPECT_EQ(read_heartbeat().call_count, 1u);
  EXPECT_EQ(read_heartbeat().last_handshake_ts, 0u);

  write_app_file("chatgpt-heartbeat.json", R"({"call_count":41,"last_handshake_ts":7})");
  record_heartbeat("ping");
  EXPECT_EQ(read_heartbeat().call_count, 42u);
  EXPECT_EQ(read_heartbeat().last_handshake_ts, 7u);

  std::remove(path.c_str());
  record_heartbeat("ping");
  EXPECT_EQ(read_heartbeat().call_count, 1u);
}

// The token, the call statistic and the tunnel client have no place without a per-user
// data folder, or in one the start refused: nothing is written (the working folder, where
// another user may have made "studio.velmar.zub" first, is no stand-in), a token serves
// the one call, the statistic reads empty and the client is not fetched.
TEST_F(ChatgptTokenTest, WithoutAUsableDataFolderNothingIsKept) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  const std::string cwd = std::filesystem::current_path();
  struct Row {
    const char* name;
    std::function<std::string()> take_folder_away;  // answers app_data_dir's error
  } rows[] = {
      {"no APPDATA, XDG_DATA_HOME or HOME",
       [] {
         ::unsetenv("APPDATA");
         ::unsetenv("XDG_DATA_HOME");
         ::unsetenv("HOME");
         return std::string("APPDATA nicht gefunden");
       }},
      {"a folder the start refused", [&] { return refuse_app_dir(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string work = make_temp_dir("arbeit");
    std::filesystem::current_path(work);
    const std::string refusal = row.take_folder_away();
    std::vector<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(app_dir())) before.push_back(entry.path());

    const std::string token = read_or_create_chatgpt_token();
    const std::string again = read_or_create_chatgpt_token();
    const std::string reset = reset_chatgpt_token();
    record_heartbeat("initialize");
    reset_heartbeat();
    const Heartbeat heartbeat = read_heartbeat();
    // With a digest set, so that only the folder can stop the download.
    ::setenv("TARVO_CLOUDFLARED_SHA256", std::string(64, 'a').c_str(), 1);
    auto fetched = ensure_cloudflared();
    ::unsetenv("TARVO_CLOUDFLARED_SHA256");
    const bool checked = check_cloudflared();
    std::filesystem::current_path(cwd);
    if (home != nullptr) ::setenv("HOME", saved_home.c_str(), 1);
    ::setenv("APPDATA", root().c_str(), 1);

    EXPECT_TRUE(std::regex_match(token, kLowerToken)) << token;
    EXPECT_NE(again, token);
    EXPECT_TRUE(std::regex_match(reset, std::regex("http://localhost:9801/mcp/[0-9a-f]{32}"))) << reset;
    EXPECT_EQ(heartbeat.call_count, 0u);
    ASSERT_FALSE(fetched.ok());
    EXPECT_EQ(fetched.error(), refusal);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(std::filesystem::is_empty(work));
    std::vector<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(app_dir())) after.push_back(entry.path());
    EXPECT_EQ(after, before);
  }
}

using ChatgptLocalTest = testing::RemoteModesTest;

TEST_F(ChatgptLocalTest, StartStatusAndStop) {
  EXPECT_TRUE(command("get_chatgpt_local_url").is_null());
  EXPECT_EQ(command("is_chatgpt_local_active"), false);

  ::testing::internal::CaptureStderr();
  core::Json address = command("start_chatgpt_local");
  std::string log = ::testing::internal::GetCapturedStderr();
  std::string token = read_or_create_chatgpt_token();
  ASSERT_EQ(address, "http://localhost:" + std::to_string(port_) + "/mcp/" + token);
  EXPECT_EQ(command("get_chatgpt_local_url"), address);
  EXPECT_EQ(command("is_chatgpt_local_active"), true);
  // The address line masks the token.
  EXPECT_NE(log.find("[TARVO] ChatGPT Local Mode aktiv: http://localhost:" + std::to_string(port_) + "/mcp/********\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(token), std::string::npos);

  auto record = chatgpt_local_record();
  ASSERT_TRUE(record);
  const auto pid = static_cast<pid_t>(record->pid);
  // The child's command line carries no token.
  std::string cmdline = read_text("/proc/" + std::to_string(pid) + "/cmdline");
  EXPECT_NE(cmdline.find("--mcp-remote"), std::string::npos);
  EXPECT_EQ(cmdline.find(token), std::string::npos);

  core::Json status = command("get_chatgpt_handshake_status");
  EXPECT_EQ(status["handshake_ok"], false);  // the start reset the heartbeat
  EXPECT_EQ(status["server_active"], true);

  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  // The system clock itself: another test of this binary moved platform's clock ahead.
  auto now_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const int64_t before = now_ms();
  // The worker waits 0.8 s without checking the child; on a busy machine it may need
  // a little longer to listen.
  auto initialize = [&] {
    return client.Post(("/mcp/" + token).c_str(),
                         R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})",
                         "application/json");
  };
  auto answer = initialize();
  (void)testing::comes_within(
      10, [&] { return static_cast<bool>(answer) || static_cast<bool>(answer = initialize()); },
      std::chrono::milliseconds(50));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  const int64_t after = now_ms();
  status = command("get_chatgpt_handshake_status");
  EXPECT_EQ(status["handshake_ok"], true);
  EXPECT_EQ(status["call_count"], 1);
  EXPECT_EQ(status["last_method"], "initialize");
  EXPECT_GE(status["last_handshake_ts"].get<int64_t>(), before);
  EXPECT_LE(status["last_handshake_ts"].get<int64_t>(), after);

  EXPECT_TRUE(command("stop_chatgpt_local").is_null());
  // Killed and reaped: the number names no process any more (not even a zombie).
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(command("get_chatgpt_local_url").is_null());
  EXPECT_EQ(command("is_chatgpt_local_active"), false);
  EXPECT_EQ(core::to_compact_json(command("get_chatgpt_handshake_status")),
            R"({"call_count":0,"handshake_ok":false,"last_call_ts":0,"last_handshake_ts":0,"last_method":"","server_active":false})");
}

TEST_F(ChatgptLocalTest, StartAgainReplacesTheFirstChild) {
  ASSERT_TRUE(command("start_chatgpt_local").is_string());
  const auto first = static_cast<pid_t>(chatgpt_local_record()->pid);
  ASSERT_TRUE(command("start_chatgpt_local").is_string());
  EXPECT_NE(static_cast<pid_t>(chatgpt_local_record()->pid), first);
  EXPECT_EQ(::kill(first, 0), -1);  // the first start's child was ended and reaped
}

TEST_F(ChatgptLocalTest, StartFailureLeavesTheSlotEmpty) {
  set_chatgpt_local_launch_for_testing(root() + "/no-such-program", port_);
  auto answer = run("start_chatgpt_local");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Remote-Server konnte nicht gestartet werden: No such file or directory");
  EXPECT_EQ(command("is_chatgpt_local_active"), false);
}

}  // namespace
}  // namespace tarvo::connect
