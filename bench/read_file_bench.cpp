// What read_file costs end to end: a running "tarvo --mcp" answering tools/call lines over
// a pipe (batches of 16 calls written at once, then 16 answers read), beside `cat` of the
// same file through a pipe (the floor for reading and passing on the bytes) and, for the
// Word documents, `unzip -p` of the text member (the floor for unpacking it), in the same
// run. Files: a 1 MiB UTF-8 text, a 10 MB .docx whose size is all text, and a 10 MB .docx
// of 1 MB text and 9 MB pictures. Time per iteration is one batch; "per_file" is the time
// of one read. The binary is the one CMake built, or $TARVO_BIN. Run by hand, e.g.
//   ./build/bench/read_file_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "zip/archive_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kBatch = 16;

// Words with a few umlauts, so the text is real UTF-8 and compresses like prose.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w = {"Bericht", "Quartal", "Umsatz", "Kunde", "für", "Müller", "Größe", "Prüfung",
                                  "und", "der", "die", "das", "ist", "wird", "nicht", "über", "Straße", "Angebot",
                                  "Rechnung", "fällig", "Summe", "Posten", "Preis", "Lieferung", "Ergebnis"};
    for (int i = 0; i < 400; ++i) w.push_back(fmt::format("Wort{}", i * 7919 % 10007));
    return w;
  }();
  return words;
}

// About `bytes` of sentences, lines of ~80 bytes.
std::string prose(size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  const auto& words = vocabulary();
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
  std::string shared, text, text_docx, picture_docx;
  Setup() {
    shared = app_data.root() + "/Geteilt";
    fs::create_directories(shared);
    text = shared + "/text.txt";
    write_bytes(text, prose(1 << 20, 1));
    // Deflated, this XML packs about 3.8 : 1, so 37.8 MB of it make a 10 MB file.
    text_docx = shared + "/text.docx";
    write_bytes(text_docx, docx(document_xml(prose(37'800'000, 2)), 0));
    picture_docx = shared + "/bilder.docx";
    write_bytes(picture_docx, docx(document_xml(prose(1'000'000, 3)), 9'740'000));
    app_data.write_state(
        {{"items", {{{"type", "folder"}, {"name", "Geteilt"}, {"path", shared}, {"kiActive", true}}}}});
    for (const std::string& f : {text, text_docx, picture_docx})
      std::fprintf(stderr, "[bench] %s: %ju bytes\n", f.c_str(), static_cast<uintmax_t>(fs::file_size(f)));
  }
};

std::string tarvo_binary() {
  const char* from_env = std::getenv("TARVO_BIN");
  return from_env != nullptr && *from_env != '\0' ? from_env : TARVO_BINARY;
}

Setup& setup() {
  static Setup s;
  return s;
}

// A child with its standard input and output on pipes.
struct Child {
  pid_t pid = -1;
  int in = -1;   // our end of its standard input
  int out = -1;  // our end of its standard output

  explicit Child(const std::vector<std::string>& argv) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
      throw std::runtime_error("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    in = to_child[1];
    out = from_child[0];
  }
  void write_all(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(in, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("write to child");
      done += static_cast<size_t>(n);
    }
  }
  // Closes its input and reads its output to the end; the number of bytes.
  size_t drain() {
    if (in >= 0) close(in), in = -1;
    static thread_local std::vector<char> buf(1 << 20);
    size_t total = 0;
    for (;;) {
      ssize_t n = ::read(out, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    return total;
  }
  ~Child() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
  }
};

// The running server and a line reader over its output.
class Server {
 public:
  Server() : child_({tarvo_binary(), "--mcp", "--ki=bench"}) {}
  // Writes `count` calls at once (they fit the pipe), then reads `count` answer lines;
  // returns the bytes of the last answer.
  std::string round(const std::string& path, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
      lines += fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"tarvo_read_file","arguments":{{"path":"{}"}}}}}})"
                           "\n",
                           ++id_, path);
    child_.write_all(lines);
    std::string last;
    for (int i = 0; i < count; ++i) last = next_line();
    return last;
  }

 private:
  std::string next_line() {
    for (;;) {
      size_t nl = buffer_.find('\n', scanned_);
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        scanned_ = 0;
        return line;
      }
      scanned_ = buffer_.size();
      char chunk[1 << 16];
      ssize_t n = ::read(child_.out, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("server closed its output");
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  Child child_;
  std::string buffer_;
  size_t scanned_ = 0;
  int id_ = 0;
};

Server& server() {
  static Server s;
  return s;
}

const std::string& file_for(int which) {
  Setup& s = setup();
  return which == 0 ? s.text : which == 1 ? s.text_docx : s.picture_docx;
}

void label(benchmark::State& state) {
  static const char* names[] = {"text 1 MiB", "docx 10 MB text", "docx 10 MB pictures"};
  state.SetLabel(names[state.range(0)]);
  state.counters["per_file"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TarvoReadFile(benchmark::State& state) {
  const std::string& path = file_for(static_cast<int>(state.range(0)));
  Server& s = server();
  std::string answer = s.round(path, 1);  // warms the state cache and the page cache
  // A refusal or an error would measure the wrong thing.
  if (answer.find(R"("result":)") == std::string::npos || answer.find("⚠") != std::string::npos) {
    state.SkipWithError(answer.substr(0, 200).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(s.round(path, kBatch));
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
  label(state);
}

// One process reading the file kBatch times into the pipe.
void BM_Cat(benchmark::State& state) {
  const std::string& path = file_for(static_cast<int>(state.range(0)));
  std::vector<std::string> argv{"cat"};
  for (int i = 0; i < kBatch; ++i) argv.push_back(path);
  for (auto _ : state) {
    Child cat(argv);
    benchmark::DoNotOptimize(cat.drain());
  }
  label(state);
}

// kBatch processes, each unpacking the text member through the pipe.
void BM_UnzipP(benchmark::State& state) {
  const std::string& path = file_for(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      Child unzip({"unzip", "-p", path, "word/document.xml"});
      benchmark::DoNotOptimize(unzip.drain());
    }
  }
  label(state);
}

// kBatch processes that do nothing: what starting a process costs in BM_UnzipP.
void BM_SpawnTrue(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      Child t({"true"});
      benchmark::DoNotOptimize(t.drain());
    }
  }
  state.counters["per_file"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TarvoReadFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cat)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipP)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A server that stops early must end the exchange, not the driver.
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
