// Server start to the first tools/list answer with 0, 1 and 3 apps configured (the
// reference server-everything, started as `node <installed>/dist/index.js`), beside the
// same number of server-everything processes started directly by this program, each
// taken through initialize and tools/list on its own pipes. The apps' own start
// dominates; Tarvo's own share is the difference of the two at the same count (and the
// whole of the 0-app case). To see Tarvo's share without the noise of Node's start, both
// are measured again with apps that answer at once (instant_app.cpp).
#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "bench/bench_support.h"
#include "platform/child_process.h"
#include "platform/streams.h"

namespace tarvo::bench {
namespace {

const std::string kEverything = TARVO_MCP_PEERS "/server-everything/dist/index.js";

core::Json state_with_apps(int count, bool instant) {
  core::Json apps = core::Json::array();
  for (int i = 0; i < count; ++i) {
    apps.push_back({{"name", fmt::format("everything {}", i)},
                    {"command", instant ? TARVO_INSTANT_APP : "node"},
                    {"args", instant ? core::Json::array() : core::Json::array({kEverything})},
                    {"env", core::Json::object()},
                    {"enabled", true}});
  }
  return core::Json{{"apps", std::move(apps)}};
}

// The processor time the server process itself has used so far (its own threads, not
// its children), in milliseconds, from /proc; the one child this program has running.
double server_cpu_ms() {
  std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
  pid_t pid = 0;
  if (!(children >> pid)) return 0;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void TarvoStartToToolsList(benchmark::State& state, bool instant) {
  TempAppData app_data("apps-start");
  app_data.write_state(state_with_apps(static_cast<int>(state.range(0)), instant));
  const std::string list = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})" "\n";
  double cpu_ms = 0;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    McpServer server(tarvo_binary());
    std::string answer;
    const bool listed = server.ready() && server.exchange(list, 1, &answer);
    auto answered = std::chrono::steady_clock::now();
    cpu_ms += server_cpu_ms();
    if (!listed) {
      state.SkipWithError("no tools/list answer");
      return;
    }
    const size_t app_tools = state.range(0) == 0 ? 0 : answer.find("tarvo_app_everything_0_echo");
    if (app_tools == std::string::npos) {
      state.SkipWithError("the app tools are missing");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(answered - started).count());
  }
  // Tarvo's own share in processor time: the machine's load does not stretch it.
  state.counters["server_cpu_ms"] = benchmark::Counter(cpu_ms / static_cast<double>(state.iterations()));
}

// The same apps without Tarvo: all started at once, each answered initialize and
// tools/list, then ended.
void DirectStartToToolsList(benchmark::State& state, bool instant) {
  const std::string hello =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05",)"
      R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})" "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})" "\n";
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    std::vector<platform::PipedChild> children;
    for (int i = 0; i < state.range(0); ++i) {
      auto child = instant ? platform::start_piped_child({TARVO_INSTANT_APP})
                           : platform::start_piped_child({"node", kEverything});
      if (!child || !platform::write_to_stream(child->input.fd(), hello)) {
        state.SkipWithError("server-everything could not be started");
        return;
      }
      children.push_back(std::move(*child));
    }
    for (platform::PipedChild& child : children) {
      platform::LineReader reader(child.output.fd(), 1 << 20, 1 << 20);
      std::string line;
      int replies = 0;
      while (replies < 2 && reader.next(line) == platform::LineReader::Status::kLine) {
        if (line.find(R"("id":)") != std::string::npos) ++replies;
      }
      if (replies < 2) {
        state.SkipWithError("no tools/list answer");
        return;
      }
    }
    auto answered = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(answered - started).count());
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("apps_start/tarvo", TarvoStartToToolsList, false)
      ->Arg(0)->Arg(1)->Arg(3)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("apps_start/tarvo_instant_apps", TarvoStartToToolsList, true)
      ->Arg(0)->Arg(1)->Arg(3)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("apps_start/direct", DirectStartToToolsList, false)
      ->Arg(1)->Arg(3)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("apps_start/direct_instant_apps", DirectStartToToolsList, true)
      ->Arg(1)->Arg(3)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace tarvo::bench

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
