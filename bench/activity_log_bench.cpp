// What the activity log costs: appending 10,000 entries one by one (each under the log's
// lock, chained to the file's real last line), and reading back and verifying a log of
// about 5 MB (just under the rotation limit) written the same way. Each iteration of
// the append benchmark is a whole pass into an emptied log; the log being read is
// written once per run. Run with --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bench/bench_support.h"
#include "core/activity_log.h"
#include "desktop/desktop_commands_activity_log.h"
#include "core/json.h"

namespace {

using tarvo::core::Json;

constexpr const char* kTools[] = {"read_file", "list_directory", "search_files", "write_file", "move_file"};
constexpr const char* kVerbs[] = {"gelesen", "gelesen", "gesucht", "geschrieben", "verschoben"};
constexpr const char* kLevels[] = {"green", "yellow", "orange", "teal", "red"};

// An entry as log_tool_call builds it, with a varied time, path and outcome; every
// seventh carries a detail with non-ASCII text and a control character to escape.
Json make_entry(int i) {
  Json entry = {{"ts", fmt::format("2025-{:02}-{:02} {:02}:{:02}:{:02}", 1 + i / 100000 % 12, 1 + i / 3600 % 28,
                                    i / 60 % 24, i % 60, i * 7 % 60)},
                {"ki", i % 3 == 0 ? "claude" : "cursor"},
                {"tool", kTools[i % 5]},
                {"art", kVerbs[i % 5]},
                {"path", fmt::format("/home/user/Documents/Clients/Client-{:04}/Projects/report-{:06}.docx", i % 97, i)},
                {"level", kLevels[i % 5]},
                {"status", i % 5 == 4 ? "blockiert" : "ok"}};
  if (i % 7 == 0) entry["detail"] = fmt::format("Übergröße: Datei {} überschreitet das Limit\t(Prüfung)", i);
  return entry;
}

tarvo::bench::TempAppData& app_data() {
  static tarvo::bench::TempAppData instance("activity-log-bench");
  return instance;
}

std::string log_path() { return app_data().app_dir() + "/" + tarvo::core::kActivityLogFile; }

void remove_log() {
  std::error_code ec;
  std::filesystem::remove(log_path(), ec);
}

void BM_AppendActivityEntries10k(benchmark::State& state) {
  constexpr int kEntries = 10000;
  const std::string& folder = app_data().app_dir();
  for (auto _ : state) {
    state.PauseTiming();
    remove_log();
    state.ResumeTiming();
    for (int i = 0; i < kEntries; ++i) tarvo::core::append_activity_entry(folder, make_entry(i));
  }
  state.counters["log_mb"] = static_cast<double>(std::filesystem::file_size(log_path())) / 1e6;
  state.SetItemsProcessed(state.iterations() * kEntries);
  remove_log();
}
BENCHMARK(BM_AppendActivityEntries10k)->Unit(benchmark::kMillisecond);

// Writes a log of just under 5,000,000 bytes through append_activity_entry; its size.
uint64_t write_log_of_5mb() {
  remove_log();
  const std::string& folder = app_data().app_dir();
  // About 280 bytes a line: write most in one go, then top up line by line.
  int i = 0;
  for (; i < 17000; ++i) tarvo::core::append_activity_entry(folder, make_entry(i));
  while (std::filesystem::file_size(log_path()) < 4'950'000) tarvo::core::append_activity_entry(folder, make_entry(i++));
  return std::filesystem::file_size(log_path());
}

void BM_ReadActivityEntries5MB(benchmark::State& state) {
  const uint64_t bytes = write_log_of_5mb();
  size_t count = 0;
  for (auto _ : state) {
    auto entries = tarvo::core::read_activity_entries_since(log_path(), std::nullopt);
    count = entries.size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(count);
  state.counters["log_mb"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  remove_log();
}
BENCHMARK(BM_ReadActivityEntries5MB)->Unit(benchmark::kMillisecond);

void BM_VerifyActivityLog5MB(benchmark::State& state) {
  const uint64_t bytes = write_log_of_5mb();
  uint64_t checked = 0;
  for (auto _ : state) {
    auto verdict = tarvo::desktop::verify_activity_log();
    if (!verdict || !verdict->intact()) {
      state.SkipWithError("the chain did not verify");
      break;
    }
    checked = verdict->checked;
  }
  state.counters["checked"] = static_cast<double>(checked);
  state.counters["log_mb"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  remove_log();
}
BENCHMARK(BM_VerifyActivityLog5MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
