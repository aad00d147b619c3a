// What the number of shared items costs a small call: read_file of a 1 KB text through a
// running "tarvo --mcp" (batches of 16 calls over a pipe), with the state holding the
// one folder the file lies in, and with 1,000 further shared folders beside it. The
// ratio of the two per_call figures is the one to read. The binary is the one CMake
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
  // The state with the file's folder and `extra` further folders shared.
  void share(int extra) const {
    app_data.write_state({{"items", tarvo::bench::shared_folder_items(shared, app_data.root(), extra)},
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
  s.share(extra);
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
  state.SetLabel(fmt::format("{} shares", extra + 1));
  state.counters["per_call"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadSmallFile)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
