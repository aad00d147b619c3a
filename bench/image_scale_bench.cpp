// What bild_skalieren costs end to end: a running "tarvo --mcp" resampling a 6000 x 4000
// JPEG to 1500 x 1000 and a 1500 x 1000 JPEG back up to 6000 x 4000 with Lanczos3
// (decode, resample, encode at quality 90, write, activity log) per tools/call, beside
// ImageMagick's `convert -filter Lanczos -resize WxH!` of the same files at the same
// quality, in the same run (skipped with a note when `convert` is not on PATH). The
// resampler alone, in process, is measured too, so codec time and filter time can be
// told apart. Run by hand, e.g.
//   ./build/bench/image_scale_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_photo.h"
#include "bench/bench_support.h"
#include "tools_image/resample.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kLargeWidth = 6000, kLargeHeight = 4000;
constexpr uint32_t kSmallWidth = 1500, kSmallHeight = 1000;

struct Setup {
  tarvo::bench::TempAppData app_data{"image-scale-bench"};
  std::string shared, large, small;
  Setup() {
    shared = app_data.root() + "/Bilder";
    fs::create_directories(shared);
    large = shared + "/gross.jpg";
    small = shared + "/klein.jpg";
    std::ofstream(large, std::ios::binary) << tarvo::bench::photo_jpeg(kLargeWidth, kLargeHeight);
    std::ofstream(small, std::ios::binary) << tarvo::bench::photo_jpeg(kSmallWidth, kSmallHeight);
    app_data.write_state({{"items", {{{"type", "folder"}, {"name", "Bilder"}, {"path", shared}, {"kiActive", true}}}},
                          {"permissions", {{shared, "green"}}}});
    std::fprintf(stderr, "[bench] %s: %ux%u, %ju bytes; %s: %ux%u, %ju bytes\n", large.c_str(), kLargeWidth,
                 kLargeHeight, static_cast<uintmax_t>(fs::file_size(large)), small.c_str(), kSmallWidth, kSmallHeight,
                 static_cast<uintmax_t>(fs::file_size(small)));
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

struct Direction {
  const std::string& source;
  uint32_t width, height;
  const char* output;
};
Direction down() { return {setup().large, kSmallWidth, kSmallHeight, "down"}; }
Direction up() { return {setup().small, kLargeWidth, kLargeHeight, "up"}; }

std::string scale_call(int id, const Direction& d) {
  return fmt::format(
      R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"tarvo_bild_skalieren","arguments":)"
      R"({{"path":"{}","breite":{},"hoehe":{},"ziel":"{}/tarvo-{}.jpg"}}}}}})"
      "\n",
      id, d.source, d.width, d.height, setup().shared, d.output);
}

void tarvo_scale(benchmark::State& state, const Direction& d) {
  tarvo::bench::McpServer& s = server();
  if (!s.ready()) {
    state.SkipWithError(fmt::format("{} --mcp did not start or answer", tarvo::bench::tarvo_binary()).c_str());
    return;
  }
  std::string answer;
  // A refusal would measure the wrong thing.
  if (!s.exchange(scale_call(1, d), 1, &answer) || answer.find("✅") == std::string::npos) {
    state.SkipWithError(answer.empty() ? "the server stopped" : answer.substr(0, 300).c_str());
    return;
  }
  const std::string call = scale_call(2, d);
  for (auto _ : state) {
    if (!s.exchange(call, 1)) {
      state.SkipWithError("the server stopped or answered with an error");
      break;
    }
  }
  state.counters["output_bytes"] = static_cast<double>(fs::file_size(fmt::format("{}/tarvo-{}.jpg", setup().shared, d.output)));
}

void convert_scale(benchmark::State& state, const Direction& d) {
  if (!tarvo::bench::on_path("convert")) {
    state.SkipWithError("ImageMagick's convert is not installed (apt-get install imagemagick); skipped");
    return;
  }
  const std::string out = fmt::format("{}/convert-{}.jpg", setup().shared, d.output);
  for (auto _ : state) {
    tarvo::bench::Child child({"convert", d.source, "-filter", "Lanczos", "-resize",
                               fmt::format("{}x{}!", d.width, d.height), "-quality", "90", out});
    if (!child.started()) {
      state.SkipWithError("cannot start convert");
      break;
    }
    benchmark::DoNotOptimize(child.drain());
  }
  if (fs::exists(out)) state.counters["output_bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_TarvoScaleDown(benchmark::State& state) { tarvo_scale(state, down()); }
void BM_ImageMagickConvertScaleDown(benchmark::State& state) { convert_scale(state, down()); }
void BM_TarvoScaleUp(benchmark::State& state) { tarvo_scale(state, up()); }
void BM_ImageMagickConvertScaleUp(benchmark::State& state) { convert_scale(state, up()); }

// The filter alone on the decoded RGB picture, with the threads the tool would use.
void BM_ResampleOnly(benchmark::State& state) {
  const bool shrink = state.range(0) == 0;
  static const tarvo::tools_image::Picture large = tarvo::bench::photo_picture(kLargeWidth, kLargeHeight);
  static const tarvo::tools_image::Picture small = tarvo::bench::photo_picture(kSmallWidth, kSmallHeight);
  for (auto _ : state) {
    auto out = shrink ? tarvo::tools_image::resample_lanczos3(large, kSmallWidth, kSmallHeight)
                      : tarvo::tools_image::resample_lanczos3(small, kLargeWidth, kLargeHeight);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.SetLabel(shrink ? "6000x4000 -> 1500x1000" : "1500x1000 -> 6000x4000");
}

BENCHMARK(BM_TarvoScaleDown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageMagickConvertScaleDown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TarvoScaleUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageMagickConvertScaleUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResampleOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return tarvo::bench::run_child_benchmarks(argc, argv); }
