// Bounded work of the picture tools: sizes, common sizes and canvas are judged on the
// headers before a pixel is decoded (pictures that hold only a header prove it), and
// scaling a picture tens of millions of pixels wide or tall, or joining several large
// pictures, stays within a small multiple of source and target. The memory cases run in
// a child process under an address-space limit (a safety net); the peak resident memory
// the call added is measured there, compared with a bound and printed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "tests/tools_image/image_fixtures.h"
#include "tests/tools_image/tool_fixture.h"
#include "tools_image/join.h"
#include "tools_image/resample.h"
#include "tools_image/scale.h"

namespace tarvo::tools_image {
namespace {

using core::Json;
using namespace testing;
using ::testing::StartsWith;

constexpr uint64_t kMiB = 1 << 20;

// A "Vm…" figure of /proc/self/status in bytes.
uint64_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

struct Measured {
  std::string answer;
  uint64_t peak_bytes = 0;  // resident memory the work added at its peak
  double seconds = 0;
};

// Runs `work` in a child process whose address space may grow by at most `limit` bytes;
// its answer, the peak of resident memory it added, and its time.
Measured in_child(uint64_t limit, const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {"pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const rlimit bound{status_bytes("VmSize") + limit, status_bytes("VmSize") + limit};
    ::setrlimit(RLIMIT_AS, &bound);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const uint64_t before = status_bytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string report =
        std::to_string(status_bytes("VmHWM") - before) + " " + std::to_string(seconds) + "\n" + answer;
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const size_t line_end = report.find('\n');
  if (line_end == std::string::npos) return {"the child ended without an answer (status " + std::to_string(status) + ")"};
  Measured measured;
  measured.answer = report.substr(line_end + 1);
  measured.peak_bytes = std::stoull(report.substr(0, report.find(' ')));
  measured.seconds = std::stod(report.substr(report.find(' ') + 1));
  return measured;
}

class BoundedPictureWorkTest : public PictureToolTest {
 protected:
  std::string scale(const Json& arguments) {
    return outcome_text(call_tool(handle_bild_skalieren, "bild_skalieren", arguments));
  }
  std::string join(const Json& arguments) {
    return outcome_text(call_tool(handle_bild_zusammenfuegen, "bild_zusammenfuegen", arguments));
  }
  std::string grey_png(const std::string& name, uint32_t width, uint32_t height) {
    return shared_file(name, png_of(make_picture(width, height, Layout::grey, 8)));
  }
};

TEST_F(BoundedPictureWorkTest, SizesAreJudgedOnHeadersBeforeDecoding) {
  // The pixels of these pictures cannot be decoded: every answer but the last comes from
  // the header alone.
  const std::string wide = shared_file("breit.png", png_header_only(80'000'000, 1));
  const std::string large = shared_file("gross.png", png_header_only(10'000, 8'000));
  const std::string small = shared_file("klein.png", png_header_only(10, 10));
  Json fifty = Json::array();
  for (int i = 0; i < 50; ++i) fifty.push_back(large);
  const struct {
    const char* name;
    bool join;
    Json arguments;
    std::string expected;  // the start of the answer
  } cases[] = {
      {"scale above the pixel limit", false, {{"path", wide}, {"breite", 100'000}, {"hoehe", 1'000}},
       "⚠ Zielmasse zu gross (Grenze: 80 Millionen Bildpunkte)."},
      {"scale without a size", false, {{"path", wide}}, "⚠ Bitte 'breite' und/oder 'hoehe' angeben."},
      {"scale to 0", false, {{"path", wide}, {"breite", 0}}, "⚠ Zielmasse duerfen nicht 0 sein."},
      {"fifty 80-megapixel pictures", true, {{"bilder", fifty}},
       "⚠ Das Ergebnis waere zu gross (10000 x 400000 Bildpunkte). Grenze: 80 Millionen."},
      {"common height above the limit", true, {{"bilder", {wide, wide}}, {"richtung", "nebeneinander"}, {"hoehe", 2}},
       "⚠ Zielmasse zu gross (Grenze: 80 Millionen Bildpunkte)."},
      {"alignment", true, {{"bilder", {small, small}}, {"ausrichtung", "quer"}},
       "⚠ Ausrichtung 'quer' kenne ich nicht. Moeglich: start, mitte, ende."},
      {"every check passed: decoding fails", true, {{"bilder", {small, small}}}, "⚠ Bild konnte nicht gelesen werden: "},
      {"scale decodes only after its checks", false, {{"path", small}, {"breite", 5}},
       "⚠ Bild konnte nicht gelesen werden: "},
  };
  for (const auto& c : cases) {
    const auto measured = in_child(512 * kMiB, [&] { return c.join ? join(c.arguments) : scale(c.arguments); });
    EXPECT_THAT(measured.answer, StartsWith(c.expected)) << c.name;
    EXPECT_LT(measured.peak_bytes, 64 * kMiB) << c.name;
  }
}

TEST_F(BoundedPictureWorkTest, ExtremeScalesStayWithinSourceAndTarget) {
  // Grey, so the decoded source is one byte a pixel: 80 MB for the long ones (decoding
  // such a row holds it about three times over).
  const std::string wide = grey_png("breit.png", 80'000'000, 1);
  const std::string wide20 = grey_png("breit20.png", 20'000'000, 1);
  const std::string tall = grey_png("hoch.png", 1, 80'000'000);
  const std::string strip = grey_png("streifen.png", 10'000, 1);
  const struct {
    const char* name;
    std::string path;
    Json size;
    std::string expected;
    uint64_t bound;
  } cases[] = {
      {"80,000,000 x 1 to one pixel", wide, {{"breite", 1}}, "✅ Skaliert: 80000000 x 1 → 1 x 1", 320 * kMiB},
      // Every input lies in each output's window: a full table would need 480 MB.
      {"20,000,000 x 1 to six pixels", wide20, {{"breite", 6}}, "✅ Skaliert: 20000000 x 1 → 6 x 1", 100 * kMiB},
      {"1 x 80,000,000 to one pixel", tall, {{"hoehe", 1}}, "✅ Skaliert: 1 x 80000000 → 1 x 1", 320 * kMiB},
      // A full table would need 320 MB.
      {"10,000 x 1 to 8,000,000 x 1", strip, {{"breite", 8'000'000}, {"hoehe", 1}},
       "✅ Skaliert: 10000 x 1 → 8000000 x 1", 100 * kMiB},
  };
  for (const auto& c : cases) {
    Json arguments = c.size;
    arguments["path"] = c.path;
    arguments["ziel"] = dir_ + "/ergebnis.png";
    const auto measured = in_child(4096 * kMiB, [&] { return scale(arguments); });
    EXPECT_THAT(measured.answer, StartsWith(c.expected)) << c.name;
    EXPECT_LT(measured.peak_bytes, c.bound) << c.name;
    std::cout << "[ figures  ] " << c.name << ": peak " << measured.peak_bytes / kMiB << " MiB, " << measured.seconds
              << " s\n";
  }
}

TEST_F(BoundedPictureWorkTest, JoiningHoldsOnePictureAtATime) {
  // Four 40-megapixel pictures, each 160 MB as RGBA: held all at once they would need
  // 640 MB. Fifty 80-megapixel ones (320 MB each as RGBA) are refused on their headers.
  const std::string large = grey_png("gross.png", 8'000, 5'000);
  const std::string huge = grey_png("riesig.png", 10'000, 8'000);
  Json fifty = Json::array();
  for (int i = 0; i < 50; ++i) fifty.push_back(huge);
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
    uint64_t bound;
  } cases[] = {
      {"4 x 8000 x 5000 to 100 wide", {{"bilder", {large, large, large, large}}, {"breite", 100}},
       "✅ Zusammengefuegt (4 Bilder untereinander): 100 x 248 Bildpunkte", 400 * kMiB},
      {"50 x 10000 x 8000", {{"bilder", fifty}},
       "⚠ Das Ergebnis waere zu gross (10000 x 400000 Bildpunkte). Grenze: 80 Millionen.", 16 * kMiB},
  };
  for (const auto& c : cases) {
    const auto measured = in_child(4096 * kMiB, [&] { return join(c.arguments); });
    EXPECT_THAT(measured.answer, StartsWith(c.expected)) << c.name;
    EXPECT_LT(measured.peak_bytes, c.bound) << c.name;
    std::cout << "[ figures  ] join " << c.name << ": peak " << measured.peak_bytes / kMiB << " MiB, "
              << measured.seconds << " s\n";
  }
}

// The lazily computed weights and the bounded passes give exactly the results of the
// full tables (down first is the order left when nothing else fits, so a budget too
// small for anything gives that order's result).
TEST(BoundedResampling, SmallBudgetsGiveTheSameResults) {
  const struct {
    uint32_t w, h, nw, nh;
  } sizes[] = {{300, 200, 97, 411}, {1000, 30, 250, 300}, {500, 3, 1, 1}, {7, 5, 90, 70}, {40, 900, 3, 2}};
  for (const auto& s : sizes) {
    Picture in = make_picture(s.w, s.h, Layout::rgb, 8);
    for (size_t i = 0; i < in.pixels.size(); ++i) in.pixels[i] = static_cast<uint8_t>(i * 7919 % 251);
    const Picture full = resample_lanczos3(in, s.nw, s.nh);
    EXPECT_EQ(resample_lanczos3(in, s.nw, s.nh, 0, {1, 0}).pixels, full.pixels) << s.w << "x" << s.h << " lazy";
    const Picture full_down_first = resample_lanczos3(in, s.nw, s.nh, 3, {0, 1});
    EXPECT_EQ(resample_lanczos3(in, s.nw, s.nh, 3, {1, 1}).pixels, full_down_first.pixels)
        << s.w << "x" << s.h << " lazy, one row";
  }
}

}  // namespace
}  // namespace tarvo::tools_image
