// What forwarding a tools/call to an app costs: one call at a time through a running
// "tarvo --mcp" to the app's "echo" tool (instant_app.cpp, which answers at once), beside
// the same call sent to the same app directly on its own pipes. Each iteration is one
// call; the counter p50_ms is the median of the iterations' times, and Tarvo's share is
// the difference of the two at p50. The binary is the one CMake built, or $TARVO_BIN.
// Run by hand, e.g.
//   ./build/bench/apps_call_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace tarvo::bench {
namespace {

constexpr int kWarmUp = 20;

std::string call_line(int id, const char* tool) {
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"{}","arguments":{{}}}}}})" "\n", id, tool);
}

// Times each call of `tool` on `server`, one at a time; p50 in the counter.
void time_calls(benchmark::State& state, McpServer& server, const char* tool) {
  std::string answer;
  if (!server.ready() || !server.exchange(call_line(1, tool), 1, &answer) ||
      answer.find("echo") == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server did not answer" : answer.substr(0, 200).c_str());
    return;
  }
  int id = 2;
  for (int i = 0; i < kWarmUp; ++i) (void)server.exchange(call_line(id++, tool), 1);
  std::vector<double> times;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    if (!server.exchange(call_line(id++, tool), 1)) {
      state.SkipWithError("the server stopped or answered with an error");
      return;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(took.count());
    times.push_back(took.count() * 1000);
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_ms"] = times.empty() ? 0 : times[times.size() / 2];
}

void BM_ForwardedCall(benchmark::State& state) {
  TempAppData app_data("apps-call");
  app_data.write_state(
      {{"apps", core::Json::array({{{"name", "instant"},
                                    {"command", TARVO_INSTANT_APP},
                                    {"args", core::Json::array()},
                                    {"env", core::Json::object()},
                                    {"enabled", true}}})},
       {"app_permissions", {{"instant", {{"echo", true}}}}}});
  McpServer server(tarvo_binary());
  time_calls(state, server, "tarvo_app_instant_echo");
}

void BM_DirectCall(benchmark::State& state) {
  McpServer app(std::vector<std::string>{TARVO_INSTANT_APP});
  time_calls(state, app, "echo");
}

BENCHMARK(BM_ForwardedCall)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCall)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvo::bench

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
