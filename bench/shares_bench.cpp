// What the number of shared items and a path's spelling cost a small call: read_file of
// a 1 KB text through a running "tarvo --mcp" (batches of 16 calls over a pipe) with 1,
// 101 and 1,001 shared folders (the last also with 10,000 level entries), the ratio to
// the single share's per_call being the one to read; and of a name decomposed on disk,
// shallow and below 8 decomposed folders, spelled as on disk and composed, beside (in this
// process) the lookup of the name on disk alone and an open with none, a call's cost
// before there was one. The binary is the one CMake built, or $TARVO_BIN. Run by hand, e.g.
//   ./build/bench/shares_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "core/path_on_disk.h"
#include "core/unicode.h"
#include "platform/safe_open.h"

namespace {

constexpr int kBatch = 16;

struct Setup {
  tarvo::bench::TempAppData app_data{"shares-bench"};
  std::string shared, file;
  // [depth 0 or 8][as on disk, composed]: "Übersicht.txt" below "Ördner1" … "Ördner8",
  // all decomposed on disk.
  std::string spelled[2][2];
  Setup() {
    shared = app_data.root() + "/Geteilt";
    std::filesystem::create_directories(shared);
    file = shared + "/klein.txt";
    std::ofstream(file, std::ios::binary) << std::string(1024, 'a');
    std::string deep = shared;
    for (int i = 1; i <= 8; ++i) deep += fmt::format("/O\u0308rdner{}", i);
    std::filesystem::create_directories(deep);
    const std::string name = "/U\u0308bersicht.txt";
    for (int d = 0; d < 2; ++d) {
      spelled[d][0] = (d == 0 ? shared : deep) + name;
      spelled[d][1] = tarvo::core::to_nfc(spelled[d][0]);
      std::ofstream(spelled[d][0], std::ios::binary) << std::string(1024, 'a');
    }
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

// read_file of `path` in batches through a server started on the state as it stands,
// once the first read has given the file's text.
void read_in_batches(benchmark::State& state, const std::string& path) {
  tarvo::bench::McpServer server(tarvo::bench::tarvo_binary());
  std::string answer;
  if (!server.ready() || !server.exchange(tarvo::bench::read_file_calls(path, 1), 1, &answer) ||
      answer.find("\"aaaa") == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server did not answer" : answer.substr(0, 200).c_str());
    return;
  }
  const std::string batch = tarvo::bench::read_file_calls(path, kBatch);
  for (auto _ : state) {
    if (!server.exchange(batch, kBatch)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  state.counters["per_call"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadSmallFile(benchmark::State& state) {
  Setup& s = setup();
  const int extra = static_cast<int>(state.range(0));
  const int levels = static_cast<int>(state.range(1));
  s.share(extra, levels);
  read_in_batches(state, s.file);
  state.SetLabel(fmt::format("{} shares, {} level entries", extra + 1, levels));
}

BENCHMARK(BM_ReadSmallFile)
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 10000})
    ->ArgNames({"extra", "levels"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// read_file of the decomposed file by range(0) folders deep (0 or 8), spelled as on disk
// (range(1) 0) or composed (1).
void BM_ReadBySpelling(benchmark::State& state) {
  Setup& s = setup();
  const int depth = static_cast<int>(state.range(0));
  s.share(0, 0);
  read_in_batches(state, s.spelled[depth == 0 ? 0 : 1][state.range(1)]);
  state.SetLabel(fmt::format("{} folders deep, {}", depth, state.range(1) == 0 ? "as on disk" : "composed"));
}

BENCHMARK(BM_ReadBySpelling)
    ->ArgsProduct({{0, 8}, {0, 1}})
    ->ArgNames({"depth", "composed"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// In this process: the lookup of the name on disk alone (range(2) 1), and opening and
// reading the file by the name on disk with no lookup (range(2) 0; range(1) is 0 then).
void BM_LookUpOrOpen(benchmark::State& state) {
  Setup& s = setup();
  const int depth = static_cast<int>(state.range(0));
  const std::string& path = s.spelled[depth == 0 ? 0 : 1][state.range(1)];
  const bool look_up = state.range(2) != 0;
  for (auto _ : state) {
    if (look_up) {
      benchmark::DoNotOptimize(tarvo::core::path_on_disk(path));
      continue;
    }
    tarvo::Result<tarvo::platform::OpenedFile> opened =
        tarvo::platform::open_file(path, tarvo::platform::OpenFor::kReading);
    if (!opened.ok() || !tarvo::platform::read_opened_file(*opened).ok()) {
      state.SkipWithError("the file could not be read");
      break;
    }
  }
  state.SetLabel(fmt::format("{} folders deep, {}", depth,
                             !look_up ? "opened and read, no lookup"
                             : state.range(1) == 0 ? "lookup as on disk"
                                                   : "lookup composed"));
}

BENCHMARK(BM_LookUpOrOpen)
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({8, 0, 0})
    ->Args({8, 0, 1})
    ->Args({8, 1, 1})
    ->ArgNames({"depth", "composed", "lookup"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
