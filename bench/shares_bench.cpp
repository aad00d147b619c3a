// What the number of shared items costs a small call: read_file of a 1 KB text through a
// running "tarvo --mcp" (batches of 16 calls over a pipe), with the state holding the
// one folder the file lies in, and with 1,000 further shared folders beside it, once
// more with 10,000 level entries for files in those folders. The ratio of the per_call
// figures to the single share's is the one to read. The binary is the one CMake
// built, or $TARVO_BIN. Run by hand, e.g.
//   ./build/bench/shares_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

namespace {

constexpr int kBatch = 16;

struct Setup {
  tarvo::bench::TempAppData app_data{"shares-bench"};
  std::string shared, file;
  Setup() {
    shared = app_data.root() + "/Geteilt";
    std::filesystem::create_directories(shared);
    file = shared + "/klein.txt";
    std::ofstream(file, std::ios::binary) << std::string(1024, 'a');
    for (int i = 0; i < 1000; ++i) std::filesystem::create_directories(fmt::format("{}/andere/ordner{}", app_data.root(), i));
  }
  // The state with the file's folder and `extra` further folders shared, and `levels`
  // level entries for files spread over those folders (none for the file read).
  void share(int extra, int levels) const {
    const char* kLevels[] = {"red", "yellow", "orange", "teal", "green"};
    tarvo::core::Json permissions = tarvo::core::Json::object();
    for (int i = 0; i < levels; ++i) {
      const std::string folder =
          extra > 0 && i % 10 != 0 ? fmt::format("{}/andere/ordner{}", app_data.root(), i % extra) : shared;
      permissions[fmt::format("{}/bericht-{:05}.txt", folder, i)] = kLevels[i % 5];
    }
    app_data.write_state({{"items", tarvo::bench::shared_folder_items(shared, app_data.root(), extra)},
                          {"permissions", std::move(permissions)},
                          {"tarvo_enabled", true}});
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_ReadSmallFile(benchmark::State& state) {
  Setup& s = setup();
  const int extra = static_cast<int>(state.range(0));
  const int levels = static_cast<int>(state.range(1));
  s.share(extra, levels);
  tarvo::bench::McpServer server(tarvo::bench::tarvo_binary());
  std::string answer;
  if (!server.ready() || !server.exchange(tarvo::bench::read_file_calls(s.file, 1), 1, &answer) ||
      answer.find("\"aaaa") == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server did not answer" : answer.substr(0, 200).c_str());
    return;
  }
  const std::string batch = tarvo::bench::read_file_calls(s.file, kBatch);
  for (auto _ : state) {
    if (!server.exchange(batch, kBatch)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  state.SetLabel(fmt::format("{} shares, {} level entries", extra + 1, levels));
  state.counters["per_call"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadSmallFile)
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 10000})
    ->ArgNames({"extra", "levels"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
