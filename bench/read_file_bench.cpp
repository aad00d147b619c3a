// What read_file costs end to end: a running "tarvo --mcp" answering tools/call lines over
// a pipe (batches of 16 calls, each answer checked), beside `cat` of the
// same file through a pipe (the floor for reading and passing on the bytes) and, for the
// Word documents, `unzip -p` of the text member (the floor for unpacking it), in the same
// run. Files: a 1 MiB and a 10 MiB UTF-8 text, a 10 MB .docx whose size is all text, and a 10 MB .docx
// of 1 MB text and 9 MB pictures. Time per iteration is one batch; "per_file" is the time
// of one read. The binary is the one CMake built, or $TARVO_BIN. Run by hand, e.g.
//   ./build/bench/read_file_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "zip/archive_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBatch = 16;

// About `bytes` of sentences, lines of ~80 bytes.
std::string prose(size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  const auto& words = tarvo::bench::prose_vocabulary();
  std::string out;
  out.reserve(bytes + 100);
  size_t line = 0;
  while (out.size() < bytes) {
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
  out.resize(bytes);
  return out;
}

// word/document.xml with one paragraph per line of `text`.
std::string document_xml(const std::string& text) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    xml += "<w:p><w:r><w:t xml:space=\"preserve\">";
    xml.append(text, at, end - at);
    xml += "</w:t></w:r></w:p>";
    at = end + 1;
  }
  return xml + "</w:body></w:document>";
}

std::string docx(const std::string& xml, size_t picture_bytes) {
  tarvo::zip::ArchiveWriter writer;
  auto check = [](const tarvo::Result<void>& r) {
    if (!r) throw std::runtime_error(r.error());
  };
  check(writer.start_entry("[Content_Types].xml"));
  check(writer.write("<Types/>"));
  check(writer.start_entry("word/document.xml"));
  check(writer.write(xml));
  if (picture_bytes > 0) {
    std::mt19937_64 rng(7);
    std::string picture(picture_bytes, '\0');
    for (char& c : picture) c = static_cast<char>(rng());
    check(writer.start_entry("word/media/image1.jpeg", {tarvo::zip::kStored, std::nullopt}));
    check(writer.write(picture));
  }
  auto bytes = writer.finish();
  if (!bytes) throw std::runtime_error(bytes.error());
  return std::move(bytes).value();
}

void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The temporary app-data folder, a shared folder with the three files, and the state.
struct Setup {
  tarvo::bench::TempAppData app_data{"read-file-bench"};
  std::string shared, text, text_docx, picture_docx, big_text;
  Setup() {
    shared = app_data.root() + "/Geteilt";
    fs::create_directories(shared);
    text = shared + "/text.txt";
    write_bytes(text, prose(1 << 20, 1));
    big_text = shared + "/gross.txt";
    write_bytes(big_text, prose(10 << 20, 4));
    // Deflated, this XML packs about 3.8 : 1, so 37.8 MB of it make a 10 MB file.
    text_docx = shared + "/text.docx";
    write_bytes(text_docx, docx(document_xml(prose(37'800'000, 2)), 0));
    picture_docx = shared + "/bilder.docx";
    write_bytes(picture_docx, docx(document_xml(prose(1'000'000, 3)), 9'740'000));
    app_data.write_state(
        {{"items", {{{"type", "folder"}, {"name", "Geteilt"}, {"path", shared}, {"kiActive", true}}}}});
    for (const std::string& f : {text, text_docx, picture_docx, big_text})
      std::fprintf(stderr, "[bench] %s: %ju bytes\n", f.c_str(), static_cast<uintmax_t>(fs::file_size(f)));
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

const std::string& file_for(int which) {
  Setup& s = setup();
  return which == 0 ? s.text : which == 1 ? s.text_docx : which == 2 ? s.picture_docx : s.big_text;
}

void label(benchmark::State& state) {
  static const char* names[] = {"text 1 MiB", "docx 10 MB text", "docx 10 MB pictures", "text 10 MiB"};
  state.SetLabel(names[state.range(0)]);
  state.counters["per_file"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TarvoReadFile(benchmark::State& state) {
  const std::string& path = file_for(static_cast<int>(state.range(0)));
  tarvo::bench::McpServer& s = server();
  if (!s.ready()) {
    state.SkipWithError(fmt::format("{} --mcp did not start or answer", tarvo::bench::tarvo_binary()).c_str());
    return;
  }
  std::string answer;
  // Warms the state cache and the page cache. A refusal or an error would measure the
  // wrong thing.
  if (!s.exchange(tarvo::bench::read_file_calls(path, 1), 1, &answer) || answer.find("⚠") != std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server stopped" : answer.substr(0, 200).c_str());
    return;
  }
  const std::string batch = tarvo::bench::read_file_calls(path, kBatch);
  for (auto _ : state) {
    if (!s.exchange(batch, kBatch)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
  label(state);
}

// Starts `argv` and reads its output to the end; false, with the run marked as failed,
// when it cannot be started.
bool run_to_end(benchmark::State& state, const std::vector<std::string>& argv) {
  tarvo::bench::Child child(argv);
  if (!child.started()) {
    state.SkipWithError(fmt::format("cannot start {}", argv[0]).c_str());
    return false;
  }
  benchmark::DoNotOptimize(child.drain());
  return true;
}

// One process reading the file kBatch times into the pipe.
void BM_Cat(benchmark::State& state) {
  const std::string& path = file_for(static_cast<int>(state.range(0)));
  std::vector<std::string> argv{"cat"};
  for (int i = 0; i < kBatch; ++i) argv.push_back(path);
  for (auto _ : state) {
    if (!run_to_end(state, argv)) break;
  }
  label(state);
}

// kBatch processes, each unpacking the text member through the pipe.
void BM_UnzipP(benchmark::State& state) {
  const std::string& path = file_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      if (!run_to_end(state, {"unzip", "-p", path, "word/document.xml"})) return;
    }
  }
  label(state);
}

// kBatch processes that do nothing: what starting a process costs in BM_UnzipP.
void BM_SpawnTrue(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      if (!run_to_end(state, {"true"})) return;
    }
  }
  state.counters["per_file"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TarvoReadFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cat)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipP)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
