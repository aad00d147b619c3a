// Requests per second through the real server: `tarvo --mcp --ki=bench` started as a
// child with its standard input and output on pipes, once per benchmark run, after an
// initialize exchange as a client does. Each iteration writes a batch of request lines
// ("ping" or "tools/list") and reads as many answer lines, writing and reading at once so
// neither pipe fills up. The state file in the temporary APPDATA is about 100 KB or about
// 2 MB (10,000 level entries, 1,000 items). items_per_second is the figure to read.
// "read_file" is a tools/call of a 1 KB text file in a shared folder added to that state,
// so each request also resolves the level and appends to the activity log.
// The binary is the one CMake built, or $TARVO_BIN. Run with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

namespace {

constexpr int kBatch = 500;

tarvo::bench::TempAppData& app_data() {
  static tarvo::bench::TempAppData instance("server-bench");
  return instance;
}

std::string request_batch(const char* method) {
  std::string out;
  for (int i = 1; i <= kBatch; ++i) out += fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}"}})" "\n", i, method);
  return out;
}

// A tools/call of read_file for `path`, batch-numbered like the others.
std::string read_file_batch(const std::string& path) {
  std::string out;
  for (int i = 1; i <= kBatch; ++i) {
    out += fmt::format(
        R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"tarvo_read_file","arguments":{{"path":"{}"}}}}}})"
        "\n",
        i, path);
  }
  return out;
}

void BM_Server(benchmark::State& state, const char* method) {
  tarvo::core::Json generated = tarvo::bench::make_state(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // No app to start: the figure is the server's own.
  generated.erase("apps");
  std::string batch = request_batch(method);
  if (std::string_view(method) == "read_file") {
    const std::string folder = app_data().root() + "/Geteilt";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/notiz.txt", std::ios::binary) << std::string(1024, 'x');
    generated["items"].push_back({{"type", "folder"}, {"name", "Geteilt"}, {"path", folder}, {"kiActive", true}});
    batch = read_file_batch(folder + "/notiz.txt");
  }
  size_t bytes = app_data().write_state(generated);
  state.counters["state_kb"] = static_cast<double>(bytes) / 1024.0;

  tarvo::bench::McpServer server(tarvo::bench::tarvo_binary());
  if (!server.ready()) {
    state.SkipWithError(fmt::format("{} --mcp did not start or answer", tarvo::bench::tarvo_binary()).c_str());
    return;
  }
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
BENCHMARK_CAPTURE(BM_Server, read_file, "read_file")->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
