// What one folder listing of 10,000 files costs in the program, before any transport:
// reading the folder (names, sizes, times, and each entry's level; the command's own
// work), the part of it that judges the levels alone, and writing the answer as compact
// JSON, once straight into one string as the command does and once through a tree as it
// did before, on the same listing. Run with --benchmark_repetitions=5 and compare the
// medians.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "core/json.h"
#include "core/level_verdict.h"
#include "desktop/file_browser.h"

namespace {

using tarvo::desktop::DirectoryContents;

// The folder the window bench shows: 10,000 files of 0 to 199 bytes.
const std::string& big_folder() {
  static tarvo::bench::TempAppData app_data("listing-bench");
  static const std::string folder = [] {
    std::string path = app_data.root() + "/Gross";
    std::filesystem::create_directories(path);
    for (int i = 0; i < 10000; ++i) {
      std::ofstream(fmt::format("{}/datei-{:05}.txt", path, i)) << std::string(i % 200, 'x');
    }
    return path;
  }();
  return folder;
}

const DirectoryContents& listing() {
  static const DirectoryContents contents = tarvo::desktop::read_directory(big_folder()).value();
  return contents;
}

void BM_ReadDirectory(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tarvo::desktop::read_directory(big_folder()));
}

// The levels of the listing's entries under a state with a few stored levels, a share
// and the built-in protected patterns: what read_directory adds to reading the folder.
void BM_JudgeLevels(benchmark::State& state) {
  const DirectoryContents& contents = listing();
  tarvo::core::StateSnapshot snapshot;
  snapshot.items = {{"Gross", big_folder(), true}};
  snapshot.permissions = {{big_folder(), tarvo::core::Level::kOrange},
                          {big_folder() + "/datei-00042.txt", tarvo::core::Level::kGreen}};
  for (auto _ : state) {
    const tarvo::core::FolderLevels levels(big_folder(), snapshot);
    for (const auto& entry : contents.entries) benchmark::DoNotOptimize(levels.entry(entry.name, false));
  }
}

void BM_WriteDirect(benchmark::State& state) {
  const DirectoryContents& contents = listing();
  size_t bytes = 0;
  for (auto _ : state) bytes = tarvo::desktop::to_compact_json(contents, true).text.size();
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_WriteThroughTree(benchmark::State& state) {
  const DirectoryContents& contents = listing();
  for (auto _ : state) {
    tarvo::core::Json tree = tarvo::desktop::to_json(contents);
    tree["token"] = contents.token;
    benchmark::DoNotOptimize(tarvo::core::to_compact_json(tree));
  }
}

BENCHMARK(BM_ReadDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JudgeLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteThroughTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
