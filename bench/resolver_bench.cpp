// What resolving and listing cost: resolve_permission for 100,000 paths of depth 8
// against 10,000 stored levels and 20 shared items, and collect_visible_files on a
// generated tree of 100,000 files, beside `find DIR -type f | wc -l` on the same tree in
// the same run (the floor for a walk). Each iteration is one whole pass. Run with
// --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/resolver.h"
#include "core/visible_files.h"

namespace {

namespace fs = std::filesystem;
using tarvo::core::SharedItem;

constexpr tarvo::core::Level kLevels[] = {tarvo::core::Level::kRed, tarvo::core::Level::kYellow, tarvo::core::Level::kOrange,
                                          tarvo::core::Level::kTeal, tarvo::core::Level::kGreen};

// Paths of depth 8 below /home/user, spread over 100 top folders; levels stored for
// folders at every depth and for some files.
struct ResolveInput {
  std::vector<std::string> paths;
  tarvo::core::StateSnapshot snapshot;  // its permissions and items
};

const ResolveInput& resolve_input() {
  static const ResolveInput input = [] {
    ResolveInput in;
    auto folder = [](int i, int depth) {
      std::string path = "/home/user";
      for (int d = 0; d < depth; ++d) path += fmt::format("/Folder-{:02}-{:03}", d, (i >> d) % 100);
      return path;
    };
    for (int i = 0; i < 100000; ++i) in.paths.push_back(folder(i, 7) + fmt::format("/report-{:06}.docx", i));
    for (int i = 0; i < 10000; ++i) {
      std::string key = i % 2 == 0 ? in.paths[static_cast<size_t>(i) * 10] : folder(i * 7, 1 + i % 7);
      in.snapshot.permissions[key] = kLevels[i % 5];
    }
    for (int i = 0; i < 20; ++i) in.snapshot.items.push_back({fmt::format("Item {}", i), folder(i * 13, 2), true});
    return in;
  }();
  return input;
}

void BM_ResolvePermission100k(benchmark::State& state) {
  const ResolveInput& in = resolve_input();
  for (auto _ : state) {
    size_t red = 0;
    for (const std::string& path : in.paths) {
      red += tarvo::core::resolve_permission(path, in.snapshot) == tarvo::core::Level::kRed;
    }
    benchmark::DoNotOptimize(red);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.paths.size()));
}
BENCHMARK(BM_ResolvePermission100k)->Unit(benchmark::kMillisecond);

// 20 folders of 50 sub-folders of 100 files each: 100,000 files. Removed at exit.
const std::string& tree_root() {
  static const std::string root = [] {
    std::string tmpl = (fs::temp_directory_path() / "tarvo-bench-tree-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    for (int a = 0; a < 20; ++a) {
      for (int b = 0; b < 50; ++b) {
        const std::string dir = fmt::format("{}/Projekt-{:02}/Ordner-{:02}", tmpl, a, b);
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f) std::ofstream(fmt::format("{}/datei-{:03}.txt", dir, f)) << 'x';
      }
    }
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(tree_root(), ec);
    });
    return tmpl;
  }();
  return root;
}

void BM_CollectVisibleFiles100k(benchmark::State& state) {
  tarvo::core::StateSnapshot snapshot;
  snapshot.items.push_back({"Tree", tree_root(), true});
  snapshot.permissions[tree_root()] = tarvo::core::Level::kGreen;
  snapshot.permissions[tree_root() + "/Projekt-03"] = tarvo::core::Level::kRed;
  size_t count = 0;
  for (auto _ : state) {
    count = tarvo::core::collect_visible_files(snapshot).size();
    benchmark::DoNotOptimize(count);
  }
  state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_CollectVisibleFiles100k)->Unit(benchmark::kMillisecond);

void BM_FindTypeF100k(benchmark::State& state) {
  const std::string command = fmt::format("find '{}' -type f | wc -l", tree_root());
  long count = 0;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr || std::fscanf(pipe, "%ld", &count) != 1) state.SkipWithError("find failed");
    if (pipe != nullptr) pclose(pipe);
  }
  state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_FindTypeF100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
