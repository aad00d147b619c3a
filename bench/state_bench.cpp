// What a tool call pays for the state snapshot: cached_state_snapshot on an unchanged
// file (one metadata query and one copy) and a full reload (read, parse, tables, copy),
// for a small state file (about 100 KB) and a large one (about 2 MB: 10,000 level
// entries, 1,000 items). Run with --benchmark_repetitions=9 and read the medians.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.h"
#include "core/state_file.h"
#include "core/state_snapshot.h"

namespace {

namespace fs = std::filesystem;
using tarvo::core::Json;

// A state as the pages and the servers leave it: folder and file items, projects, one
// level per path, some backups and exclusions, a few apps.
Json make_state(int levels, int items) {
  Json state = Json::object();
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    std::string path = fmt::format("/home/user/Documents/Clients/Client-{:04}/Projects/Shared-Folder-{:05}", i % 97, i);
    if (i % 10 == 9) {
      list.push_back({{"type", "project"},
                      {"id", fmt::format("project-{:05}", i)},
                      {"name", fmt::format("Project {}", i)},
                      {"folderPaths", {path, path + "/Sub"}},
                      {"kiActive", true}});
    } else {
      list.push_back({{"type", i % 3 == 0 ? "file" : "folder"},
                      {"name", fmt::format("Shared-Folder-{:05}", i)},
                      {"path", path},
                      {"kiActive", i % 7 != 0}});
    }
  }
  state["items"] = std::move(list);
  const char* kLevels[] = {"red", "yellow", "orange", "teal", "green"};
  Json permissions = Json::object();
  for (int i = 0; i < levels; ++i) {
    permissions[fmt::format(
        "/home/user/Documents/Clients/Client-{:04}/Projects/Shared-Folder-{:05}/Archive/Quarterly-Reports-{:04}/"
        "Section-{:03}/report-{:06}-final-reviewed-version.docx",
        i % 97, i % (items > 0 ? items : 1), 2000 + i % 25, i % 113, i)] = kLevels[i % 5];
  }
  state["permissions"] = std::move(permissions);
  Json backups = Json::object();
  for (int i = 0; i < levels / 20; ++i) {
    backups[fmt::format("/home/user/Documents/file-{:06}.txt", i)] =
        fmt::format("/home/user/Documents/.tarvo-backup/file-{:06}.txt.bak", i);
  }
  state["backups"] = std::move(backups);
  Json excluded = Json::array();
  for (int i = 0; i < items / 20; ++i) excluded.push_back(fmt::format("/home/user/Documents/Private-{:04}/", i));
  state["excluded"] = std::move(excluded);
  state["apps"] = Json::array({{{"name", "mail"}, {"command", "node"}, {"args", {"server.js"}},
                                {"env", {{"MAIL_HOST", "imap.example.com"}}}, {"enabled", true}}});
  state["tarvo_enabled"] = true;
  return state;
}

// One temporary app-data folder for the whole run.
struct StateFiles {
  fs::path root;
  StateFiles() {
    root = fs::temp_directory_path() / fmt::format("tarvo-state-bench-{}", ::getpid());
    fs::create_directories(root / "studio.velmar.zub");
    setenv("APPDATA", root.c_str(), 1);
  }
  ~StateFiles() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  size_t write(const Json& state) {
    std::string bytes = tarvo::core::state_file_bytes(state);
    std::ofstream(root / "studio.velmar.zub" / "tarvo-state.json", std::ios::binary | std::ios::trunc) << bytes;
    tarvo::core::invalidate_state_cache();
    return bytes.size();
  }
};

StateFiles& files() {
  static StateFiles instance;
  return instance;
}

void prepare(benchmark::State& state) {
  size_t bytes = files().write(make_state(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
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

// {level entries, items}: about 100 KB, and about 2 MB.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({520, 52})->Args({10000, 1000})->ArgNames({"levels", "items"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_CachedSnapshotUnchanged)->Apply(Sizes);
BENCHMARK(BM_CachedSnapshotFullReload)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
