// Requests per second through the real server: `tarvo --mcp --ki=bench` started as a
// child with its standard input and output on pipes, once per benchmark run, after an
// initialize exchange as a client does. Each iteration writes a batch of request lines
// ("ping" or "tools/list") and reads as many answer lines, writing and reading at once so
// neither pipe fills up. The state file in the temporary APPDATA is about 100 KB or about
// 2 MB (10,000 level entries, 1,000 items). items_per_second is the figure to read.
// The binary is the one CMake built, or $TARVO_BIN. Run with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/bench_support.h"

namespace {

constexpr int kBatch = 500;

std::string tarvo_binary() {
  const char* from_env = std::getenv("TARVO_BIN");
  return from_env != nullptr && *from_env != '\0' ? from_env : TARVO_BINARY;
}

tarvo::bench::TempAppData& app_data() {
  static tarvo::bench::TempAppData instance("server-bench");
  return instance;
}

// One server process on two pipes; closing its input ends it.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& binary) {
    std::string mcp = "--mcp", ki = "--ki=bench";
    char* argv[] = {const_cast<char*>(binary.c_str()), mcp.data(), ki.data(), nullptr};
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      // The server's own stderr lines (start, stop) would only clutter the report.
      int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
      ::execv(binary.c_str(), argv);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    ::fcntl(to_child_, F_SETFL, O_NONBLOCK);
    ::fcntl(from_child_, F_SETFL, O_NONBLOCK);
  }

  ~ServerProcess() {
    if (to_child_ >= 0) ::close(to_child_);
    // Drain until the server has stopped, so it never blocks on a full pipe.
    char buffer[65536];
    if (from_child_ >= 0) {
      ::fcntl(from_child_, F_SETFL, 0);
      while (::read(from_child_, buffer, sizeof buffer) > 0) {
      }
      ::close(from_child_);
    }
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  bool started() const { return pid_ > 0 && to_child_ >= 0; }

  // Writes `requests` and reads until `answers` lines have come back. False when the
  // server stopped early or an answer was not a result: an answer line starts with
  // {"jsonrpc":"2.0","id":N and then has "result" or "error".
  bool exchange(std::string_view requests, int answers) {
    size_t written = 0;
    int lines = 0;
    bool all_results = true;
    char buffer[65536];
    while (lines < answers) {
      pollfd fds[2] = {{from_child_, POLLIN, 0}, {to_child_, POLLOUT, 0}};
      const nfds_t count = written < requests.size() ? 2 : 1;
      if (::poll(fds, count, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
        ssize_t n = ::write(to_child_, requests.data() + written, requests.size() - written);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (n > 0) written += static_cast<size_t>(n);
      }
      if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
      ssize_t n = ::read(from_child_, buffer, sizeof buffer);
      if (n == 0) return false;
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return false;
      }
      std::string_view chunk(buffer, static_cast<size_t>(n));
      while (!chunk.empty()) {
        size_t nl = chunk.find('\n');
        std::string_view part = chunk.substr(0, nl);
        if (head_.size() < kHead) head_ += part.substr(0, kHead - head_.size());
        if (nl == std::string_view::npos) break;
        all_results = all_results && head_.starts_with(R"({"jsonrpc":"2.0","id":)") &&
                      head_.find(R"(,"result":)") != std::string::npos;
        head_.clear();
        ++lines;
        chunk.remove_prefix(nl + 1);
      }
    }
    return all_results;
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  static constexpr size_t kHead = 48;  // enough for the members before "result"
  std::string head_;                   // the first bytes of the answer line being read
};

std::string request_batch(const char* method) {
  std::string out;
  for (int i = 1; i <= kBatch; ++i) out += fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}"}})" "\n", i, method);
  return out;
}

void BM_Server(benchmark::State& state, const char* method) {
  tarvo::core::Json generated = tarvo::bench::make_state(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // No app to start: the figure is the server's own.
  generated.erase("apps");
  size_t bytes = app_data().write_state(generated);
  state.counters["state_kb"] = static_cast<double>(bytes) / 1024.0;

  ServerProcess server(tarvo_binary());
  const std::string hello =
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26",)"
      R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})" "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n";
  if (!server.started() || !server.exchange(hello, 1)) {
    state.SkipWithError(fmt::format("{} --mcp did not start or answer", tarvo_binary()).c_str());
    return;
  }
  const std::string batch = request_batch(method);
  for (auto _ : state) {
    if (!server.exchange(batch, kBatch)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// {level entries, items}: about 100 KB, and about 2 MB.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({520, 52})->Args({10000, 1000})->ArgNames({"levels", "items"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Server, ping, "ping")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Server, tools_list, "tools/list")->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  // A server that stops early must end the exchange, not the driver.
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
