// What bild_zuschneiden costs end to end: a running "tarvo --mcp" cutting 4000 x 3000
// out of a 6000 x 4000 JPEG (decode, cut, encode at quality 90, atomic write, activity
// log) per tools/call, beside ImageMagick's `convert -crop` and libvips' `vips crop` of
// the same rectangle from the same file at the same quality, in the same run. ImageMagick
// and libvips are only needed here (apt-get install imagemagick libvips-tools); a tool
// missing from PATH has its benchmark skipped with a note. The picture is generated: smooth gradients with fine noise, about like a photo
// for the JPEG coder. Run by hand, e.g.
//   ./build/bench/image_crop_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_photo.h"
#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kWidth = 6000, kHeight = 4000;
constexpr const char* kRectangle = "4000x3000+1000+500";

struct Setup {
  tarvo::bench::TempAppData app_data{"image-crop-bench"};
  std::string shared, photo;
  Setup() {
    shared = app_data.root() + "/Bilder";
    fs::create_directories(shared);
    photo = shared + "/foto.jpg";
    std::ofstream(photo, std::ios::binary) << tarvo::bench::photo_jpeg(kWidth, kHeight);
    app_data.write_state({{"items", {{{"type", "folder"}, {"name", "Bilder"}, {"path", shared}, {"kiActive", true}}}},
                          {"permissions", {{shared, "green"}}}});
    std::fprintf(stderr, "[bench] %s: %ux%u, %ju bytes\n", photo.c_str(), kWidth, kHeight,
                 static_cast<uintmax_t>(fs::file_size(photo)));
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

tarvo::bench::McpServer& server() {
  setup();  // APPDATA must point at the temporary folder before the server starts.
  static tarvo::bench::McpServer s(tarvo::bench::tarvo_binary());
  return s;
}

std::string crop_call(int id) {
  const Setup& s = setup();
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"tarvo_bild_zuschneiden","arguments":)"
      R"({{"path":"{}","x":1000,"y":500,"breite":4000,"hoehe":3000,"ziel":"{}/tarvo-crop.jpg"}}}}}})"
      "\n",
      id, s.photo, s.shared);
}

void BM_TarvoCrop(benchmark::State& state) {
  tarvo::bench::McpServer& s = server();
  if (!s.ready()) {
    state.SkipWithError(fmt::format("{} --mcp did not start or answer", tarvo::bench::tarvo_binary()).c_str());
    return;
  }
  std::string answer;
  // A refusal would measure the wrong thing.
  if (!s.exchange(crop_call(1), 1, &answer) || answer.find("✅") == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server stopped" : answer.substr(0, 300).c_str());
    return;
  }
  const std::string call = crop_call(2);
  for (auto _ : state) {
    if (!s.exchange(call, 1)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  state.counters["output_bytes"] = static_cast<double>(fs::file_size(setup().shared + "/tarvo-crop.jpg"));
}

void BM_ImageMagickConvertCrop(benchmark::State& state) {
  if (!tarvo::bench::on_path("convert")) {
    state.SkipWithError("ImageMagick's convert is not installed (apt-get install imagemagick); skipped");
    return;
  }
  const Setup& s = setup();
  const std::string out = s.shared + "/convert-crop.jpg";
  for (auto _ : state) {
    tarvo::bench::Child child({"convert", s.photo, "-crop", kRectangle, "+repage", "-quality", "90", out});
    if (!child.started()) {
      state.SkipWithError("cannot start convert");
      break;
    }
    benchmark::DoNotOptimize(child.drain());
  }
  if (fs::exists(out)) state.counters["output_bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_VipsCrop(benchmark::State& state) {
  if (!tarvo::bench::on_path("vips")) {
    state.SkipWithError("libvips' vips is not installed (apt-get install libvips-tools); skipped");
    return;
  }
  const Setup& s = setup();
  const std::string out = s.shared + "/vips-crop.jpg";
  // vips crop INPUT OUTPUT LEFT TOP WIDTH HEIGHT, the output's options after its name.
  const std::vector<std::string> argv{"vips", "crop", s.photo, out + "[Q=90]", "1000", "500", "4000", "3000"};
  for (auto _ : state) {
    tarvo::bench::Child child(argv);
    if (!child.started()) {
      state.SkipWithError("cannot start vips");
      break;
    }
    benchmark::DoNotOptimize(child.drain());
  }
  if (fs::exists(out)) state.counters["output_bytes"] = static_cast<double>(fs::file_size(out));
}

BENCHMARK(BM_TarvoCrop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageMagickConvertCrop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VipsCrop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
