// The stdio transport end to end below the process: request lines in, answer lines out,
// through run_stdio_server with its input and output on temporary files. One table of
// exchanges; invalid UTF-8 ending the loop, the cap on a line's length and a client that
// stops reading are tests of their own (the last two also through the real binary, to
// see its memory and that it survives the closed pipe), and so are many short sessions
// of the real binary side by side, each of which must end with exit code 0.
#include "mcp/stdio_server.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mcp/initialize.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/patience.h"

namespace tarvo::mcp {
namespace {

class StdioServerTest : public testing::AppDataTest {
 protected:
  // Runs the server over `input` and returns everything it answered.
  std::string exchange(const std::string& input) {
    std::string dir = make_temp_dir("stdio");
    {
      std::ofstream in(dir + "/in", std::ios::binary);
      in << input;
    }
    int in_fd = ::open((dir + "/in").c_str(), O_RDONLY);
    int out_fd = ::open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(in_fd, 0);
    EXPECT_GE(out_fd, 0);
    set_response_fd_for_testing(out_fd);
    run_stdio_server(in_fd);
    set_response_fd_for_testing(1);
    ::close(in_fd);
    ::close(out_fd);
    return read_text(dir + "/out");
  }
};

struct Exchange {
  std::string name;
  std::string input;
  std::string output;
};

constexpr char kPing1[] = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
constexpr char kPong1[] = R"({"jsonrpc":"2.0","id":1,"result":{}})";

std::string parse_error(const std::string& text) {
  return R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse-Fehler: )" + text + "\"}}\n";
}

TEST_F(StdioServerTest, AnswersEachLineInOrder) {
  const std::string nest_head = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":)";
  // The request object is the first level: 126 arrays inside it make 127 levels.
  const std::string nested_127 = nest_head + std::string(126, '[') + std::string(126, ']') + "}";
  const std::string nested_128 = nest_head + std::string(127, '[') + std::string(127, ']') + "}";

  std::string instructions;
  core::append_json_string(instructions, build_initialize_result(Json())["instructions"].get<std::string>());

  const std::vector<Exchange> table = {
      {"blank lines get no answer", "\n   \n\t\r\n\r\n", ""},
      {"carriage return is trimmed", std::string(kPing1) + "\r\n", std::string(kPong1) + "\n"},
      {"surrounding spaces are trimmed", std::string("  ") + kPing1 + " \t\n", std::string(kPong1) + "\n"},
      {"last line without line feed", kPing1, std::string(kPong1) + "\n"},
      {"answers keep the order of the requests",
       R"({"jsonrpc":"2.0","id":"a","method":"ping"})" "\n" R"({"jsonrpc":"2.0","id":"b","method":"nope"})" "\n" R"([)" "\n",
       R"({"jsonrpc":"2.0","id":"a","result":{}})" "\n"
       R"({"jsonrpc":"2.0","id":"b","error":{"code":-32601,"message":"Unbekannte Methode: nope"}})" "\n" +
           parse_error("EOF while parsing a list at line 1 column 1")},
      {"null id is no id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})" "\n", R"({"jsonrpc":"2.0","result":{}})" "\n"},
      {"ping without id is answered", R"({"jsonrpc":"2.0","method":"ping"})" "\n", R"({"jsonrpc":"2.0","result":{}})" "\n"},
      {"id of any kind comes back as it was",
       R"({"jsonrpc":"2.0","id":{"b":[1.0],"a":"\u00e9/"},"method":"ping"})" "\n",
       "{\"jsonrpc\":\"2.0\",\"id\":{\"a\":\"\xC3\xA9/\",\"b\":[1.0]},\"result\":{}}\n"},
      {"array of three elements", R"(["2.0",7,"ping"])" "\n", R"({"jsonrpc":"2.0","id":7,"result":{}})" "\n"},
      {"array of two elements", R"(["2.0",7])" "\n",
       parse_error("invalid length 2, expected struct JsonRpcRequest with 4 elements at line 1 column 9")},
      {"array of five elements", R"(["2.0",7,"ping",null,1])" "\n", parse_error("trailing characters at line 1 column 22")},
      {"missing method: no id in the answer", R"({"jsonrpc":"2.0","id":1})" "\n",
       parse_error("missing field `method` at line 1 column 24")},
      {"duplicate method", R"({"jsonrpc":"2.0","method":"ping","method":"ping"})" "\n",
       parse_error("duplicate field `method` at line 1 column 41")},
      {"two requests on one line", std::string(kPing1) + " " + kPing1 + "\n",
       parse_error("trailing characters at line 1 column 42")},
      {"one request over two lines", R"({"jsonrpc":"2.0",)" "\n" R"("id":1,"method":"ping"})" "\n",
       parse_error("EOF while parsing a value at line 1 column 17") +
           parse_error(R"(invalid type: string \"id\", expected struct JsonRpcRequest at line 1 column 4)")},
      {"byte-order mark", "\xEF\xBB\xBF" + std::string(kPing1) + "\n", parse_error("expected value at line 1 column 1")},
      {"127 levels", nested_127 + "\n", std::string(kPong1) + "\n"},
      {"128 levels", nested_128 + "\n",
       parse_error("recursion limit exceeded at line 1 column " + std::to_string(nest_head.size() + 127))},
      {"unknown members are ignored", R"({"foo":{"x":[1,2]},"jsonrpc":"2.0","id":1,"method":"ping","bar":null})" "\n",
       std::string(kPong1) + "\n"},
      {"version 1.0 parses and is refused by request handling",
       R"({"jsonrpc":"1.0","id":1,"method":"ping"})" "\n" R"({"jsonrpc":"1.0","method":"ping"})" "\n",
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Ungueltige JSON-RPC Version: '1.0'. Erwartet: '2.0'."}})" "\n"
       R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Ungueltige JSON-RPC Version: '1.0'. Erwartet: '2.0'."}})" "\n"},
      {"notifications get no answer, with or without id",
       R"({"jsonrpc":"2.0","id":5,"method":"notifications/cancelled"})" "\n"
       R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n",
       ""},
      {"unknown method", R"({"jsonrpc":"2.0","method":"foo/bar"})" "\n",
       R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Unbekannte Methode: foo/bar"}})" "\n"},
      {"result members in byte order of their names",
       R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":{"name":"t"}}})" "\n",
       R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{"prompts":{},"resources":{"listChanged":false,"subscribe":false},)"
       R"("tools":{"listChanged":true}},"instructions":)" + instructions +
           R"(,"protocolVersion":"2025-03-26","serverInfo":{"icons":[{"mimeType":"image/png","sizes":["128x128"],)"
           R"("src":"https://tarvo.example.org/icon-128.png"}],"name":"tarvo-mcp","title":"Tarvo","version":"1.5.0",)"
           R"("websiteUrl":"https://tarvo.example.org"}}})" "\n"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(exchange(row.input), row.output) << row.name;
  }
}

TEST_F(StdioServerTest, InvalidUtf8EndsTheServer) {
  ::testing::internal::CaptureStderr();
  std::string answered = exchange(std::string(kPing1) + "\n" + "{\"jsonrpc\":\"2.0\",\"method\":\"p\xFFng\"}\n" +
                                  R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n");
  std::string diagnostics = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answered, std::string(kPong1) + "\n");
  EXPECT_NE(diagnostics.find("[TARVO MCP] Server stopped.\n"), std::string::npos) << diagnostics;
}

TEST_F(StdioServerTest, ReadsLinesLongerThanTheBuffer) {
  // Larger than the 8 MiB read buffer: the line is assembled from several reads.
  std::string big(9 * 1024 * 1024, 'x');
  std::string request = R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{"blob":")" + big + "\"}}\n";
  EXPECT_EQ(exchange(request + kPing1 + "\n"),
            std::string(R"({"jsonrpc":"2.0","id":3,"result":{}})") + "\n" + kPong1 + "\n");
}

const std::string kTooLongAnswer =
    R"({"jsonrpc":"2.0","error":{"code":-32700,"message":")" + std::string(kRequestTooLongMessage) + "\"}}\n";

TEST_F(StdioServerTest, LinesOverTheCapAreAnsweredAndSkipped) {
  const std::string head = R"({"jsonrpc":"2.0","id":3,"method":"ping","params":")";
  const std::string at_cap = head + std::string(kMaxRequestLineBytes - head.size() - 2, 'x') + "\"}";
  const std::string over(kMaxRequestLineBytes + 1, '[');
  const std::string pong3 = R"({"jsonrpc":"2.0","id":3,"result":{}})" "\n";
  const std::vector<Exchange> table = {
      {"exactly the cap is read", at_cap + "\n" + kPing1 + "\n", pong3 + kPong1 + "\n"},
      {"one byte over, then a good request", over + "\n" + kPing1 + "\n", kTooLongAnswer + kPong1 + "\n"},
      // Whatever bytes it holds: the line is not read, so it is not judged.
      {"over the cap with bytes that are not UTF-8", over + "\xFF\n" + kPing1 + "\n", kTooLongAnswer + kPong1 + "\n"},
      {"over the cap at the end of input", std::string(kPing1) + "\n" + over, std::string(kPong1) + "\n" + kTooLongAnswer},
  };
  for (const auto& row : table) EXPECT_EQ(exchange(row.input), row.output) << row.name;
}

TEST_F(StdioServerTest, FailedAnswerWritesAreDroppedAndReadingGoesOn) {
  platform::set_io_fault_for_testing([](std::string_view op, const std::string&) { return op == "stream_write"; });
  ::testing::internal::CaptureStderr();
  std::string answered = exchange(std::string(kPing1) + "\n" + kPing1 + "\n");
  std::string diagnostics = ::testing::internal::GetCapturedStderr();
  platform::set_io_fault_for_testing(nullptr);
  EXPECT_EQ(answered, "");
  EXPECT_NE(diagnostics.find("[TARVO MCP] Server stopped.\n"), std::string::npos) << diagnostics;
}

// The real binary as an AI client starts it, on pipes. `feed` writes its standard input
// (closed afterwards); with `close_output` the reader of its standard output is gone
// before it starts.
struct ServerRun {
  int exit_status = -1;
  long max_rss_kib = 0;  // only when asked for with `peak_after`
  std::string out, err;
};

// The peak resident memory of the running process `pid` in KiB (its VmHWM), or 0. What
// wait4 reports would start from this test's size at the fork, which a whole run of this
// binary has grown; the server's own figure starts at its exec.
long peak_memory_kib(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

// Runs the server on pipes and feeds it; its input ends after `feed`. With `peak_after`,
// the server's peak memory is read once it has written that (its answer to the last line
// fed), while it still runs.
ServerRun run_server(const std::function<void(int)>& feed, bool close_output, std::string_view peak_after = {}) {
  const char* binary = std::getenv("TARVO_BINARY");
  EXPECT_NE(binary, nullptr);
  ::signal(SIGPIPE, SIG_IGN);  // feeding a server that died must fail, not end the test
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);  // as an AI client would leave it
    ::execl(binary, binary, "--mcp", "--ki=pipe-test", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (close_output) ::close(out[0]);
  ServerRun run;
  std::mutex read_mutex;
  auto drain = [&read_mutex](int fd, std::string& into) {
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
      std::lock_guard lock(read_mutex);
      into.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
  };
  std::thread err_reader(drain, err[0], std::ref(run.err));
  std::thread out_reader;
  if (!close_output) out_reader = std::thread(drain, out[0], std::ref(run.out));
  feed(in[1]);
  if (!peak_after.empty()) {
    const bool answered = tarvo::testing::comes_within(30, [&] {
      std::lock_guard lock(read_mutex);
      return run.out.find(peak_after) != std::string::npos;
    });
    EXPECT_TRUE(answered) << "no " << peak_after << " from the server";
    run.max_rss_kib = peak_memory_kib(pid);
  }
  ::close(in[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  err_reader.join();
  if (out_reader.joinable()) out_reader.join();
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

void write_text(int fd, const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

TEST_F(StdioServerTest, ClosedOutputDoesNotEndTheServer) {
  write_state(core::Json::object());
  ServerRun run = run_server(
      [](int in) {
        write_text(in, std::string(kPing1) + "\n");
        // Handled after the failed answer: its activity-log entry shows it.
        write_text(in, R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"tarvo_nachpipe"}})" "\n");
      },
      /*close_output=*/true);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("[TARVO MCP] Server stopped.\n"), std::string::npos) << run.err;
  EXPECT_NE(read_text(app_dir() + "/tarvo-activity-log.jsonl").find("\"tool\":\"nachpipe\""), std::string::npos);
}

TEST_F(StdioServerTest, AnOverlongLineIsNeverHeld) {
  // 100 MB of "[[],[],...]" as params: parsed, it would take gigabytes; over the cap it
  // is read past in buffer-sized pieces.
  ServerRun run = run_server(
      [](int in) {
        write_text(in, R"({"jsonrpc":"2.0","id":1,"method":"ping","params":[)");
        std::string chunk;
        for (int i = 0; i < (1 << 20); ++i) chunk += "[],";
        for (int i = 0; i < 33; ++i) write_text(in, chunk);
        write_text(in, "[]]}\n" + std::string(kPing1) + "\n");
      },
      /*close_output=*/false, /*peak_after=*/kPong1);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, kTooLongAnswer + kPong1 + "\n");
  // Up to the cap (64 MiB) is held until the line is known to be longer; not more.
  EXPECT_GT(run.max_rss_kib, 0) << "the server's peak was never read";
  EXPECT_LT(run.max_rss_kib, 96 * 1024) << "peak resident memory in KiB";
}

// Sessions as short as an AI client's probe (initialize, tools/list, end of input), many
// side by side: the app watcher, started with every server, is then often still in its
// first steps when the input ends. Every session must end with exit code 0, never by a
// signal: no thread of the server may still run while its exit handlers tear down what
// it uses. Many at once keep the machine busy, as the fault shows most under load.
TEST_F(StdioServerTest, ShortSessionsSideBySideAllEndWithExitCodeZero) {
  const char* binary = std::getenv("TARVO_BINARY");
  ASSERT_NE(binary, nullptr) << "TARVO_BINARY names the tarvo executable";
  write_state(core::Json::object());
  const std::string dir = make_temp_dir("sessions");
  {
    std::ofstream in(dir + "/in", std::ios::binary);
    in << R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},)"
          R"("clientInfo":{"name":"probe","version":"1"}}})" "\n"
          R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
          R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n";
  }
  constexpr int kSessions = 400;
  constexpr int kAtOnce = 8;
  std::atomic<int> next{0};
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  auto run_sessions = [&](int worker) {
    const std::string out = fmt::format("{}/out{}", dir, worker);
    const std::string in = dir + "/in";
    char* argv[] = {const_cast<char*>(binary), const_cast<char*>("--mcp"), const_cast<char*>("--ki=sessions"), nullptr};
    for (int session; (session = next++) < kSessions;) {
      posix_spawn_file_actions_t files;
      posix_spawn_file_actions_init(&files);
      posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = -1;
      int spawned = ::posix_spawn(&pid, binary, &files, nullptr, argv, environ);
      posix_spawn_file_actions_destroy(&files);
      int status = 0;
      if (spawned == 0) ::waitpid(pid, &status, 0);
      const bool answered = read_text(out).find(R"({"jsonrpc":"2.0","id":2,"result":{"tools":[)") != std::string::npos;
      std::string failure;
      if (spawned != 0) {
        failure = fmt::format("session {}: not started ({})", session, spawned);
      } else if (WIFSIGNALED(status)) {
        failure = fmt::format("session {}: ended by signal {}", session, WTERMSIG(status));
      } else if (WEXITSTATUS(status) != 0) {
        failure = fmt::format("session {}: exit code {}", session, WEXITSTATUS(status));
      } else if (!answered) {
        failure = fmt::format("session {}: no tools/list answer", session);
      }
      if (!failure.empty()) {
        std::lock_guard lock(failures_mutex);
        failures.push_back(std::move(failure));
      }
    }
  };
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kAtOnce; ++worker) workers.emplace_back(run_sessions, worker);
  for (std::thread& worker : workers) worker.join();
  std::string listed;
  for (const std::string& failure : failures) listed += failure + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kSessions << " sessions failed:\n" << listed;
}

}  // namespace
}  // namespace tarvo::mcp
