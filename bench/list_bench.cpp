// What list_files' first page costs end to end: a running "tarvo --mcp" answering
// list_files without arguments (the first 300 files and the totals, so the whole tree is
// walked) over generated trees of 100,000 and 300,000 empty files (10 folders of 100
// folders each), beside the floor of this machine: one walk over the same tree that only
// counts its files (std::filesystem, the types as the listing gives them, nothing else
// asked). The tree format over the 100,000 files (every file in the answer, depth 10)
// stands beside `find` printing the same tree's paths. The binary is the one CMake built,
// or $TARVO_BIN. Run by hand, e.g.
//   ./build/bench/list_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
  tarvo::bench::TempAppData app_data{"list-bench"};
  std::string shared;
  explicit Tree(int files) {
    shared = app_data.root() + "/Baum";
    const int per_folder = files / 1000;
    for (int a = 0; a < 10; ++a) {
      for (int b = 0; b < 100; ++b) {
        const std::string folder = fmt::format("{}/bereich-{}/ordner-{:03}", shared, a, b);
        fs::create_directories(folder);
        for (int c = 0; c < per_folder; ++c) std::ofstream(fmt::format("{}/datei-{}.txt", folder, c)) << 'x';
      }
    }
    std::fprintf(stderr, "[bench] %d files below %s\n", files, shared.c_str());
  }
  // The state with this tree shared, and APPDATA pointing here for the server started
  // next (each tree has its own).
  void share() const {
    ::setenv("APPDATA", app_data.root().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (app_data.root() + "/config").c_str(), 1);
    app_data.write_state({{"items", tarvo::bench::shared_folder_items(shared, app_data.root(), 0)},
                          {"activity_log_enabled", false}});
  }
};

// One tree per size, made on first need and kept for the run.
Tree& tree(int files) {
  static std::map<int, std::unique_ptr<Tree>> trees;
  auto& kept = trees[files];
  if (!kept) kept = std::make_unique<Tree>(files);
  return *kept;
}

constexpr const char* kListCall =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tarvo_list_files","arguments":{}}})"
    "\n";

void BM_TarvoListFirstPage(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const Tree& t = tree(files);
  t.share();
  tarvo::bench::McpServer server(tarvo::bench::tarvo_binary());
  if (!server.ready()) {
    state.SkipWithError(fmt::format("{} --mcp did not start or answer", tarvo::bench::tarvo_binary()).c_str());
    return;
  }
  std::string answer;
  if (!server.exchange(kListCall, 1, &answer) ||
      answer.find(fmt::format("Dateien 1-300 von {}:", files)) == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server stopped" : answer.substr(0, 200).c_str());
    return;
  }
  for (auto _ : state) {
    if (!server.exchange(kListCall, 1)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
}

constexpr const char* kTreeCall =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tarvo_list_files","arguments":{"format":"tree","max_depth":10}}})"
    "\n";

void BM_TarvoListTree(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const Tree& t = tree(files);
  t.share();
  tarvo::bench::McpServer server(tarvo::bench::tarvo_binary());
  std::string answer;
  if (!server.ready() || !server.exchange(kTreeCall, 1, &answer) ||
      answer.find(fmt::format("{} Dateien:", files)) == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server stopped" : answer.substr(0, 200).c_str());
    return;
  }
  for (auto _ : state) {
    if (!server.exchange(kTreeCall, 1)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
}

void BM_Find(benchmark::State& state) {
  const Tree& t = tree(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tarvo::bench::Child child({"find", t.shared});
    if (!child.started()) {
      state.SkipWithError("cannot start find");
      break;
    }
    benchmark::DoNotOptimize(child.drain());
  }
}

void BM_CountingWalk(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const Tree& t = tree(files);
  for (auto _ : state) {
    int counted = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(t.shared)) {
      if (entry.is_regular_file()) ++counted;
    }
    if (counted != files) {
      state.SkipWithError(fmt::format("counted {} files", counted).c_str());
      break;
    }
  }
}

BENCHMARK(BM_TarvoListFirstPage)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarvoListTree)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountingWalk)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
