// What search_in_files costs end to end: a running "tarvo --mcp" answering one content
// search for a literal word over a generated tree of 10,000 text files (about 200 MB of
// German prose, 100 folders of 100 files; the word stands in 20 of them), beside
// `grep -rlF` (and `grep -rilF`, which also ignores case as the tool does) on the same
// files in the same run. The tool stops reading once 80 MiB of file sizes are used, so
// the whole tree is also searched narrowed with "folder" to 30 folders (about 60 MB,
// within that budget) beside grep over the same 30 folders, and once more with 100
// further (empty) folders shared beside the tree: the ratio of that narrowed search to
// the one with the single share is what the number of shares costs. The binary is the one CMake
// built, or $TARVO_BIN. Run by hand, e.g.
//   ./build/bench/search_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr size_t kFileBytes = 20'000;
constexpr int kNarrowFolders = 30;
constexpr const char* kWord = "Zielwort";
constexpr int kFurtherShares = 100;

// About `bytes` of sentences in lines of ~80 bytes; `word` put in the middle when given.
std::string prose(size_t bytes, std::mt19937& rng, bool with_word) {
  const auto& words = tarvo::bench::prose_vocabulary();
  std::string out;
  out.reserve(bytes + 100);
  size_t line = 0;
  while (out.size() < bytes) {
    if (with_word && out.size() >= bytes / 2) {
      out += kWord;
      out += ' ';
      with_word = false;
    }
    const std::string& w = words[rng() % words.size()];
    out += w;
    line += w.size() + 1;
    if (line > 80) {
      out += '\n';
      line = 0;
    } else {
      out += ' ';
    }
  }
  // Cut at a line end, so no character is split.
  out.resize(out.rfind('\n', bytes) + 1);
  return out;
}

struct Setup {
  tarvo::bench::TempAppData app_data{"search-bench"};
  std::string shared;
  std::string narrow;  // the first 30 folders lie below it, the other 70 beside it
  Setup() {
    shared = app_data.root() + "/Geteilt";
    std::mt19937 rng(42);
    size_t total = 0;
    narrow = shared + "/teil0";
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = fmt::format("{}/teil{}/ordner{:03}", shared, f < kNarrowFolders ? 0 : 1, f);
      fs::create_directories(folder);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        const bool with_word = (f * kFilesPerFolder + i) % 500 == 7;
        const std::string text = prose(kFileBytes, rng, with_word);
        std::ofstream(fmt::format("{}/notiz{:03}.txt", folder, i), std::ios::binary) << text;
        total += text.size();
      }
    }
    for (int i = 0; i < kFurtherShares; ++i) fs::create_directories(fmt::format("{}/andere/ordner{}", app_data.root(), i));
    share(0);
    std::fprintf(stderr, "[bench] %d files, %zu bytes below %s\n", kFolders * kFilesPerFolder, total, shared.c_str());
  }
  // The state with the tree shared, and `extra` further folders beside it.
  void share(int extra) const {
    app_data.write_state({{"items", tarvo::bench::shared_folder_items(shared, app_data.root(), extra)},
                          {"activity_log_enabled", false}});
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

tarvo::bench::McpServer& server() {
  static tarvo::bench::McpServer s(tarvo::bench::tarvo_binary());
  return s;
}

std::string search_call(int id, const std::string& folder) {
  std::string arguments = fmt::format(R"({{"query":"{}")", kWord);
  if (!folder.empty()) arguments += fmt::format(R"(,"folder":"{}")", folder);
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"tarvo_search_in_files","arguments":{}}}}})"
      "\n",
      id, arguments + "}");
}

// range(0): 0 the whole tree, 1 the 30 folders, 2 the 30 folders with 100 further shares.
void BM_TarvoSearch(benchmark::State& state) {
  Setup& s = setup();
  const bool narrow = state.range(0) >= 1;
  s.share(state.range(0) == 2 ? kFurtherShares : 0);
  tarvo::bench::McpServer& srv = server();
  if (!srv.ready()) {
    state.SkipWithError(fmt::format("{} --mcp did not start or answer", tarvo::bench::tarvo_binary()).c_str());
    return;
  }
  const std::string folder = narrow ? s.narrow : "";
  std::string answer;
  int id = 1;
  if (!srv.exchange(search_call(id++, folder), 1, &answer) || answer.find(" Treffer in Inhalten") == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server stopped" : answer.substr(0, 200).c_str());
    return;
  }
  for (auto _ : state) {
    if (!srv.exchange(search_call(id++, folder), 1)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  const size_t head = answer.find("\"text\":\"");
  state.SetLabel(fmt::format("{} shares: {}", state.range(0) == 2 ? kFurtherShares + 1 : 1,
                             head == std::string::npos ? "?" : answer.substr(head + 8, answer.find("\\n", head) - head - 8)));
}

void run_grep(benchmark::State& state, const char* flags) {
  Setup& s = setup();
  const bool narrow = state.range(0) == 1;
  const std::vector<std::string> argv{"grep", flags, kWord, narrow ? s.narrow : s.shared};
  for (auto _ : state) {
    tarvo::bench::Child child(argv);
    if (!child.started()) {
      state.SkipWithError("cannot start grep");
      break;
    }
    benchmark::DoNotOptimize(child.drain());
  }
  state.SetLabel(narrow ? "30 folders" : "whole tree");
}

void BM_GrepRlF(benchmark::State& state) { run_grep(state, "-rlF"); }
void BM_GrepRilF(benchmark::State& state) { run_grep(state, "-rilF"); }

BENCHMARK(BM_TarvoSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepRlF)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepRilF)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
