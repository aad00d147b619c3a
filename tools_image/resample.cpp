#include "tools_image/resample.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace tarvo::tools_image {
namespace {

constexpr double kWindow = 3.0;
constexpr double kPi = 3.14159265358979323846;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double a = kPi * x;
  return std::sin(a) / a;
}

double lanczos3(double x) { return std::abs(x) < kWindow ? sinc(x) * sinc(x / kWindow) : 0.0; }

// The taps of one direction: for each output index the first input index, the number
// of inputs and their normalised weights (stride `stride` in `weights`).
struct Taps {
  std::vector<uint32_t> first;
  std::vector<uint32_t> count;
  std::vector<float> weights;
  size_t stride = 0;
  const float* of(size_t out) const { return weights.data() + out * stride; }
};

Taps make_taps(uint32_t in_size, uint32_t out_size) {
  Taps taps;
  taps.first.resize(out_size);
  taps.count.resize(out_size);
  if (in_size == out_size) {
    // sinc vanishes at every non-zero whole number: the filter is the identity.
    taps.stride = 1;
    taps.weights.assign(out_size, 1.0f);
    for (uint32_t o = 0; o < out_size; ++o) taps.first[o] = o, taps.count[o] = 1;
    return taps;
  }
  const double ratio = double(in_size) / double(out_size);
  const double scale = std::max(1.0, ratio);
  const double support = kWindow * scale;
  taps.stride = static_cast<size_t>(std::ceil(2 * support)) + 2;
  taps.weights.assign(size_t{out_size} * taps.stride, 0.0f);
  std::vector<double> raw(taps.stride);
  for (uint32_t o = 0; o < out_size; ++o) {
    const double centre = (o + 0.5) * ratio;
    const int64_t lo = std::clamp<int64_t>(static_cast<int64_t>(std::floor(centre - support)), 0, int64_t{in_size} - 1);
    const int64_t hi = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(centre + support)), lo + 1, in_size);
    const size_t n = static_cast<size_t>(hi - lo);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      raw[i] = lanczos3((double(lo + int64_t(i)) + 0.5 - centre) / scale);
      sum += raw[i];
    }
    float* w = taps.weights.data() + size_t{o} * taps.stride;
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<float>(raw[i] / sum);
    taps.first[o] = static_cast<uint32_t>(lo);
    taps.count[o] = static_cast<uint32_t>(n);
  }
  return taps;
}

template <class S>
S to_sample(float v) {
  constexpr float kMax = sizeof(S) == 1 ? 255.0f : 65535.0f;
  v = std::clamp(v, 0.0f, kMax);
  return static_cast<S>(v + 0.5f);
}

// One row filtered across: `in` holds `taps.first.size()`-many output positions' inputs
// (C samples per pixel), `out` gets one pixel per output position.
template <class In, class Out, unsigned C>
void filter_across(const In* __restrict in, const Taps& taps, Out* __restrict out) {
  const size_t n = taps.first.size();
  for (size_t o = 0; o < n; ++o) {
    const In* p = in + size_t{taps.first[o]} * C;
    const float* w = taps.of(o);
    float sum[C] = {};
    for (uint32_t i = 0; i < taps.count[o]; ++i) {
      for (unsigned c = 0; c < C; ++c) sum[c] += w[i] * static_cast<float>(p[size_t{i} * C + c]);
    }
    for (unsigned c = 0; c < C; ++c) {
      if constexpr (std::is_same_v<Out, float>) {
        out[o * C + c] = sum[c];
      } else {
        out[o * C + c] = to_sample<Out>(sum[c]);
      }
    }
  }
}

// One output row filtered down: the weighted sum of the rows `rows[first + i]`, each of
// `n` samples.
template <class In>
void filter_down(const In* rows, size_t row_stride, uint32_t first, uint32_t count, const float* w, size_t n,
                 float* __restrict acc) {
  const In* __restrict r = rows + size_t{first} * row_stride;
  for (size_t k = 0; k < n; ++k) acc[k] = w[0] * static_cast<float>(r[k]);
  for (uint32_t i = 1; i < count; ++i) {
    r = rows + size_t{first + i} * row_stride;
    const float wi = w[i];
    for (size_t k = 0; k < n; ++k) acc[k] += wi * static_cast<float>(r[k]);
  }
}

// Runs work(first, end) over [0, units) split into one contiguous part per thread.
template <class Work>
void split(size_t units, unsigned threads, const Work& work) {
  threads = static_cast<unsigned>(std::clamp<size_t>(threads, 1, std::max<size_t>(units, 1)));
  if (threads == 1) return work(size_t{0}, units);
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (unsigned t = 1; t < threads; ++t) {
    pool.emplace_back([&, t] { work(units * t / threads, units * (t + 1) / threads); });
  }
  work(0, units / threads);
  for (std::thread& th : pool) th.join();
}

// Output rows are grouped in bands when the picture is filtered across first; the band
// size is fixed, so the split does not depend on the thread count.
constexpr uint32_t kBandRows = 64;

template <class S, unsigned C>
void resample(const Picture& src, Picture& dst, unsigned threads) {
  const Taps across = make_taps(src.width, dst.width);
  const Taps down = make_taps(src.height, dst.height);
  const S* in = reinterpret_cast<const S*>(src.pixels.data());
  S* out = reinterpret_cast<S*>(dst.pixels.data());
  const size_t in_row = size_t{src.width} * C;
  const size_t out_row = size_t{dst.width} * C;

  // Multiply-adds of each order, the cheaper one taken. Filtering down runs along whole
  // rows and vectorises; filtering across sums a few taps per pixel and does not, so it
  // counts several times. Down first needs one row of floats per thread, across first
  // one band.
  constexpr double kAcrossCost = 4;
  const auto taps_of = [](const Taps& t) { return static_cast<double>(t.stride); };
  const double down_first = double(src.width) * dst.height * taps_of(down) +
                            kAcrossCost * double(dst.width) * dst.height * taps_of(across);
  const double across_first = kAcrossCost * double(dst.width) * src.height * taps_of(across) +
                              double(dst.width) * dst.height * taps_of(down);

  if (down_first <= across_first) {
    split(dst.height, threads, [&](size_t y0, size_t y1) {
      std::vector<float> acc(in_row);
      for (size_t y = y0; y < y1; ++y) {
        filter_down(in, in_row, down.first[y], down.count[y], down.of(y), in_row, acc.data());
        filter_across<float, S, C>(acc.data(), across, out + y * out_row);
      }
    });
    return;
  }
  const size_t bands = (size_t{dst.height} + kBandRows - 1) / kBandRows;
  split(bands, threads, [&](size_t b0, size_t b1) {
    std::vector<float> band;
    std::vector<float> acc(out_row);
    for (size_t b = b0; b < b1; ++b) {
      const uint32_t y0 = static_cast<uint32_t>(b * kBandRows);
      const uint32_t y1 = std::min<uint32_t>(dst.height, y0 + kBandRows);
      const uint32_t lo = down.first[y0];
      const uint32_t hi = down.first[y1 - 1] + down.count[y1 - 1];
      band.resize(size_t{hi - lo} * out_row);
      for (uint32_t sy = lo; sy < hi; ++sy) {
        filter_across<S, float, C>(in + size_t{sy} * in_row, across, band.data() + size_t{sy - lo} * out_row);
      }
      for (uint32_t y = y0; y < y1; ++y) {
        filter_down(band.data(), out_row, down.first[y] - lo, down.count[y], down.of(y), out_row, acc.data());
        S* o = out + size_t{y} * out_row;
        for (size_t k = 0; k < out_row; ++k) o[k] = to_sample<S>(acc[k]);
      }
    }
  });
}

template <class S>
void resample_channels(const Picture& src, Picture& dst, unsigned threads) {
  switch (channel_count(src.layout)) {
    case 1:
      return resample<S, 1>(src, dst, threads);
    case 2:
      return resample<S, 2>(src, dst, threads);
    case 3:
      return resample<S, 3>(src, dst, threads);
    default:
      return resample<S, 4>(src, dst, threads);
  }
}

unsigned default_threads(const Picture& src, uint32_t width, uint32_t height) {
  // Below about a million pixels in and out, starting threads costs more than it saves.
  const uint64_t pixels = uint64_t{src.width} * src.height + uint64_t{width} * height;
  if (pixels < (uint64_t{1} << 20)) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace

Picture resample_lanczos3(const Picture& picture, uint32_t width, uint32_t height, unsigned threads) {
  Picture out = make_unfilled_picture(width, height, picture.layout, picture.bit_depth);
  if (threads == 0) threads = default_threads(picture, width, height);
  if (picture.bit_depth == 16) {
    resample_channels<uint16_t>(picture, out, threads);
  } else {
    resample_channels<uint8_t>(picture, out, threads);
  }
  return out;
}

}  // namespace tarvo::tools_image
