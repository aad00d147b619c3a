// Start of `tarvo --mcp` to its initialize answer: what an AI client waits for on every
// connection. The desktop shell must cost this nothing, so the benchmark also runs an
// older build named by $TARVO_BIN_BEFORE, when set, in the same run for a ratio.
#include <cstdlib>

#include "bench/bench_support.h"

namespace tarvo::bench {
namespace {

void StartToInitialize(benchmark::State& state, std::string binary) {
  TempAppData app_data("mcp-start");
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    McpServer server(binary);
    auto answered = std::chrono::steady_clock::now();
    if (!server.ready()) {
      state.SkipWithError("no initialize answer");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(answered - started).count());
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("mcp_start/this_build", StartToInitialize, tarvo_binary())
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  if (const char* before = std::getenv("TARVO_BIN_BEFORE")) {
    benchmark::RegisterBenchmark("mcp_start/before", StartToInitialize, std::string(before))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace tarvo::bench

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
