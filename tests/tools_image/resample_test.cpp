// The Lanczos3 resampler: a constant picture stays constant in every layout and depth,
// up and down and mixed; the result matches a plain two-dimensional evaluation of the
// stated formula; the thread count changes nothing; the same size is an exact copy.
#include "tools_image/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/tools_image/image_fixtures.h"

namespace tarvo::tools_image {
namespace {

using testing::filled;

Picture noisy(uint32_t width, uint32_t height, Layout layout, unsigned depth, unsigned seed) {
  Picture p = make_picture(width, height, layout, depth);
  std::mt19937 rng(seed);
  if (depth == 16) {
    for (size_t i = 0; i < p.pixels.size() / 2; ++i) {
      const uint16_t v = static_cast<uint16_t>(rng());
      std::memcpy(p.pixels.data() + i * 2, &v, 2);
    }
  } else {
    for (auto& b : p.pixels) b = static_cast<uint8_t>(rng());
  }
  return p;
}

TEST(Lanczos3, ConstantPictureStaysConstant) {
  const struct {
    Layout layout;
    unsigned depth;
    std::vector<uint16_t> pixel;
  } kinds[] = {
      {Layout::grey, 8, {0}},
      {Layout::grey_alpha, 8, {255, 77}},
      {Layout::rgb, 8, {1, 128, 254}},
      {Layout::rgba, 8, {255, 255, 255, 255}},
      {Layout::grey, 16, {65535}},
      {Layout::rgba, 16, {1, 40000, 65534, 65535}},
  };
  const struct {
    uint32_t w, h, nw, nh;
  } sizes[] = {
      {37, 23, 100, 61},  // up
      {200, 150, 13, 9},  // down by about 16
      {50, 10, 7, 80},    // down across, up down
      {1, 1, 5, 3},       // from a single pixel
      {9, 9, 1, 1},       // to a single pixel
  };
  for (const auto& k : kinds) {
    for (const auto& s : sizes) {
      const Picture in = filled(s.w, s.h, k.layout, k.depth, k.pixel);
      const Picture out = resample_lanczos3(in, s.nw, s.nh);
      EXPECT_EQ(out.layout, k.layout);
      EXPECT_EQ(out.bit_depth, k.depth);
      EXPECT_EQ(out.pixels, filled(s.nw, s.nh, k.layout, k.depth, k.pixel).pixels)
          << channel_count(k.layout) << " channels, " << k.depth << " bits, " << s.w << "x" << s.h << " -> " << s.nw
          << "x" << s.nh;
    }
  }
}

// The formula evaluated directly for one output sample, in double precision.
double reference_sample(const Picture& in, uint32_t nw, uint32_t nh, uint32_t ox, uint32_t oy, unsigned c) {
  auto kernel = [](double x) {
    auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(M_PI * v) / (M_PI * v); };
    return std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
  };
  auto weights = [&](uint32_t in_size, uint32_t out_size, uint32_t o) {
    std::vector<double> w(in_size, 0.0);
    if (in_size == out_size) {
      w[o] = 1;
      return w;
    }
    const double ratio = double(in_size) / out_size, scale = std::max(1.0, ratio);
    const double centre = (o + 0.5) * ratio;
    double sum = 0;
    for (uint32_t i = 0; i < in_size; ++i) sum += w[i] = kernel((i + 0.5 - centre) / scale);
    for (double& v : w) v /= sum;
    return w;
  };
  const auto wx = weights(in.width, nw, ox), wy = weights(in.height, nh, oy);
  const unsigned channels = channel_count(in.layout);
  double total = 0;
  for (uint32_t y = 0; y < in.height; ++y)
    for (uint32_t x = 0; x < in.width; ++x)
      total += wx[x] * wy[y] * in.pixels[(size_t{y} * in.width + x) * channels + c];
  return std::clamp(total, 0.0, 255.0);
}

TEST(Lanczos3, FollowsTheFormula) {
  const Picture in = noisy(23, 17, Layout::rgb, 8, 7);
  const struct {
    uint32_t nw, nh;
  } sizes[] = {{61, 40}, {5, 4}, {23, 50}, {8, 17}};
  for (const auto& s : sizes) {
    const Picture out = resample_lanczos3(in, s.nw, s.nh);
    for (uint32_t y = 0; y < s.nh; ++y)
      for (uint32_t x = 0; x < s.nw; ++x)
        for (unsigned c = 0; c < 3; ++c) {
          const double expected = reference_sample(in, s.nw, s.nh, x, y, c);
          ASSERT_NEAR(out.pixels[(size_t{y} * s.nw + x) * 3 + c], expected, 0.51)
              << s.nw << "x" << s.nh << " at " << x << "," << y << " channel " << c;
        }
  }
}

TEST(Lanczos3, ThreadCountChangesNothing) {
  // Both orders of the two passes: wide-to-tall filters down first, tall-to-wide across.
  const struct {
    Picture in;
    uint32_t nw, nh;
  } cases[] = {
      {noisy(300, 200, Layout::rgba, 8, 1), 97, 411},
      {noisy(60, 700, Layout::grey_alpha, 16, 2), 640, 150},
      {noisy(1000, 30, Layout::rgb, 8, 3), 250, 300},
  };
  for (const auto& c : cases) {
    const Picture one = resample_lanczos3(c.in, c.nw, c.nh, 1);
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
      EXPECT_EQ(resample_lanczos3(c.in, c.nw, c.nh, threads).pixels, one.pixels) << threads << " threads";
    }
  }
}

// FNV-1a of the samples, to hold results fixed across changes to how the work is laid out.
uint64_t digest(const Picture& p) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : p.pixels) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Results of ordinary pictures, recorded from the resampler before its buffers were bounded:
// every layout, both depths, both orders of the passes, strong and mild shrinking, growing.
TEST(Lanczos3, ResultsStayAsRecorded) {
  const struct {
    uint32_t w, h;
    Layout layout;
    unsigned depth;
    uint32_t nw, nh;
    uint64_t expected;
  } cases[] = {
      {300, 200, Layout::rgba, 8, 97, 411, 7587824712378013977ull},
      {60, 700, Layout::grey_alpha, 16, 640, 150, 7424492574985748656ull},
      {1000, 30, Layout::rgb, 8, 250, 300, 3073338405126874449ull},
      {640, 480, Layout::rgb, 8, 64, 48, 229430761010213148ull},
      {500, 3, Layout::grey, 8, 1, 1, 4953296397560300852ull},
      {10, 10, Layout::rgba, 16, 1, 1, 11171217746708084430ull},
      {3, 900, Layout::grey, 16, 2, 7, 8345614252511146329ull},
      {7, 5, Layout::rgba, 8, 900, 700, 10703462637547160028ull},
      {1, 1, Layout::rgb, 8, 40, 3, 5521061460422203635ull},
      {2000, 1500, Layout::rgba, 8, 1999, 1501, 6184479376563250310ull},
  };
  for (const auto& c : cases) {
    const Picture out = resample_lanczos3(noisy(c.w, c.h, c.layout, c.depth, c.w + c.h), c.nw, c.nh);
    EXPECT_EQ(digest(out), c.expected) << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh;
  }
}

TEST(Lanczos3, SameSizeIsACopy) {
  const Picture in = noisy(31, 7, Layout::rgba, 16, 4);
  EXPECT_EQ(resample_lanczos3(in, 31, 7).pixels, in.pixels);
}

}  // namespace
}  // namespace tarvo::tools_image
