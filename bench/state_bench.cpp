// What a tool call pays for the state snapshot: cached_state_snapshot on an unchanged
// file (one metadata query and one copy) and a full reload (read, parse, tables, copy),
// for a small state file (about 100 KB) and a large one (about 2 MB: 10,000 level
// entries, 1,000 items). Run with --benchmark_repetitions=9 and read the medians.
// And what the writers' lock between processes costs a write: taking and letting go of
// it alone, and one change of the state file (read, parse, change, scratch file, flush,
// rename) with it beside the same change made inside a hold taken once, which takes only
// the process's mutex.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "core/state_file.h"
#include "core/state_snapshot.h"

namespace {

using tarvo::bench::TempAppData;

// One temporary app-data folder for the whole run.
TempAppData& files() {
  static TempAppData instance("state-bench");
  return instance;
}

void prepare(benchmark::State& state) {
  size_t bytes = files().write_state(
      tarvo::bench::make_state(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  tarvo::core::invalidate_state_cache();
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
}

void BM_CachedSnapshotUnchanged(benchmark::State& state) {
  prepare(state);
  if (!tarvo::core::cached_state_snapshot().ok()) state.SkipWithError("load failed");
  for (auto _ : state) {
    auto snap = tarvo::core::cached_state_snapshot();
    benchmark::DoNotOptimize(snap);
  }
}

void BM_CachedSnapshotFullReload(benchmark::State& state) {
  prepare(state);
  for (auto _ : state) {
    tarvo::core::invalidate_state_cache();
    auto snap = tarvo::core::cached_state_snapshot();
    benchmark::DoNotOptimize(snap);
  }
}

void BM_StateWriteLockAlone(benchmark::State& state) {
  const std::string path = files().app_dir() + "/tarvo-state.json";
  for (auto _ : state) {
    auto held = tarvo::core::hold_state_writes(path);
    if (!held) state.SkipWithError("lock failed");
    benchmark::DoNotOptimize(held);
  }
}

// One small change of the whole file per iteration.
void edit_each_iteration(benchmark::State& state, const std::string& path) {
  int64_t n = 0;
  for (auto _ : state) {
    auto edited = tarvo::core::edit_state_file(path, [&](tarvo::core::Json& tree) -> tarvo::Result<void> {
      tree["bench"] = ++n;
      return {};
    });
    if (!edited) state.SkipWithError("edit failed");
  }
}

void BM_StateEditLocked(benchmark::State& state) {
  prepare(state);
  edit_each_iteration(state, files().app_dir() + "/tarvo-state.json");
}

// The same change inside one hold taken before the loop: each edit then takes only this
// process's mutex, so the difference to BM_StateEditLocked is the lock file's share.
void BM_StateEditWithoutTheLockFile(benchmark::State& state) {
  prepare(state);
  const std::string path = files().app_dir() + "/tarvo-state.json";
  auto held = tarvo::core::hold_state_writes(path);
  if (!held) state.SkipWithError("lock failed");
  edit_each_iteration(state, path);
}

// {level entries, items}: about 100 KB, and about 2 MB.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({520, 52})->Args({10000, 1000})->ArgNames({"levels", "items"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_CachedSnapshotUnchanged)->Apply(Sizes);
BENCHMARK(BM_CachedSnapshotFullReload)->Apply(Sizes);
BENCHMARK(BM_StateWriteLockAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateEditLocked)->Apply(Sizes);
BENCHMARK(BM_StateEditWithoutTheLockFile)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
