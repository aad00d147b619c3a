// Requests per second through the remote mode beside the same through stdio: `tarvo
// --mcp-remote` on a free loopback port, driven by one HTTP client over a keep-alive
// connection (one POST per request, as a remote client sends them), and `tarvo --mcp`
// on pipes, one request line at a time (the same request-answer rhythm). Requests: ping,
// and tarvo_read_file of a 1 MB UTF-8 text in a shared folder. BM_HttpFixedText is the
// floor for the remote ping: the same HTTP library, in this process, answering every POST
// with the fixed text of a ping answer over the same kind of connection. items_per_second
// is the figure to read. Run with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

tarvo::bench::TempAppData& app_data() {
  static tarvo::bench::TempAppData instance("remote-bench");
  return instance;
}

// A shared folder with a 1 MB text file; the path of the file.
const std::string& shared_file() {
  static const std::string path = [] {
    std::string folder = app_data().root() + "/Geteilt";
    std::filesystem::create_directories(folder);
    std::string line = "Grüße aus dem Benchmark, eine Zeile Text mit Umlauten: äöü ÄÖÜ ß.\n";
    std::string text;
    while (text.size() + line.size() <= 1000000) text += line;
    std::ofstream(folder + "/eine-megabyte.txt", std::ios::binary) << text;
    tarvo::core::Json state{{"items", {{{"type", "folder"}, {"name", "Geteilt"}, {"path", folder}, {"kiActive", true}}}},
                            {"tarvo_enabled", true}};
    app_data().write_state(state);
    return folder + "/eine-megabyte.txt";
  }();
  return path;
}

std::string request(const char* kind, int id) {
  if (std::string_view(kind) == "ping") return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"ping"}})", id);
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"tarvo_read_file","arguments":{{"path":"{}"}}}}}})",
      id, shared_file());
}

// `tarvo --mcp-remote` on `port` with the token in its environment and its output
// discarded; killed and reaped on destruction (the mode does not end by itself).
class RemoteServer {
 public:
  explicit RemoteServer(uint16_t port) {
    ::setenv("TARVO_REMOTE_TOKEN", kToken, 1);
    std::string binary = tarvo::bench::tarvo_binary();
    std::string mode = "--mcp-remote", port_arg = fmt::format("--port={}", port);
    char* argv[] = {binary.data(), mode.data(), port_arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RemoteServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

void BM_Http(benchmark::State& state, const char* kind) {
  shared_file();
  uint16_t port = free_port();
  RemoteServer server(port);
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(60, 0);
  const std::string path = fmt::format("/mcp/{}", kToken);
  httplib::Result ready = client.Post(path.c_str(), request("ping", 0), "application/json");
  for (int i = 0; i < 200 && !ready; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ready = client.Post(path.c_str(), request("ping", 0), "application/json");
  }
  if (!ready) {
    state.SkipWithError("the remote mode did not answer");
    return;
  }
  const std::string body = request(kind, 1);
  size_t bytes = 0;
  for (auto _ : state) {
    auto answer = client.Post(path.c_str(), body, "application/json");
    if (!answer || answer->status != 200 || answer->body.find("\"result\"") == std::string::npos) {
      state.SkipWithError("the remote mode failed a request");
      break;
    }
    bytes = answer->body.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations());
  client.stop();
}

void BM_HttpFixedText(benchmark::State& state) {
  httplib::Server server;
  server.set_tcp_nodelay(true);
  server.Post(R"(/mcp.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"id":1,"jsonrpc":"2.0","result":{}})", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const std::string path = fmt::format("/mcp/{}", kToken);
  const std::string body = request("ping", 1);
  for (auto _ : state) {
    auto answer = client.Post(path.c_str(), body, "application/json");
    if (!answer || answer->status != 200) {
      state.SkipWithError("the fixed-text server failed a request");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  client.stop();
  server.stop();
  serving.join();
}

void BM_Stdio(benchmark::State& state, const char* kind) {
  shared_file();
  tarvo::bench::McpServer server(tarvo::bench::tarvo_binary());
  if (!server.ready()) {
    state.SkipWithError("tarvo --mcp did not start");
    return;
  }
  const std::string line = request(kind, 1) + "\n";
  for (auto _ : state) {
    if (!server.exchange(line, 1)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_Http, ping, "ping")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpFixedText)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stdio, ping, "ping")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Http, read_file_1mb, "read")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Stdio, read_file_1mb, "read")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
