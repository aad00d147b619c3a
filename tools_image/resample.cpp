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

// Tap tables above this many bytes are not kept: their weights are computed as they are
// used, a block at a time (a picture tens of millions of pixels wide would otherwise need
// gigabytes of weights).
constexpr uint64_t kTapTableBytes = 64ull << 20;
// The floor of what the passes may hold besides source and target (the budget is this or
// source plus target, whichever is larger).
constexpr uint64_t kWorkingBytes = 64ull << 20;
// Weights computed per block when they are not kept.
constexpr uint32_t kWeightBlock = 1024;

// Where the taps of one output position lie in the input.
struct TapSpan {
  uint32_t first = 0;
  uint32_t count = 0;
};

// The taps of one direction. Every weight is the same float whether it comes from the
// table or is computed as it is used: each is its raw kernel value divided by the sum
// of the output position's raw values, both in double, in input order.
class Taps {
 public:
  Taps(uint32_t in_size, uint32_t out_size, uint64_t table_bytes)
      : in_size_(in_size),
        out_size_(out_size),
        identity_(in_size == out_size),
        ratio_(double(in_size) / double(out_size)),
        scale_(std::max(1.0, ratio_)),
        support_(kWindow * scale_) {
    // sinc vanishes at every non-zero whole number: the same size is the identity.
    nominal_stride_ = identity_ ? 1 : static_cast<size_t>(std::ceil(2 * support_)) + 2;
    if (identity_) return;
    // No output position has more taps than the input has samples.
    const size_t stride = std::min<size_t>(nominal_stride_, in_size);
    if (uint64_t{out_size} * (2 * sizeof(uint32_t) + stride * sizeof(float)) > table_bytes) return;
    stored_ = true;
    stride_ = stride;
    first_.resize(out_size);
    count_.resize(out_size);
    weights_.assign(size_t{out_size} * stride_, 0.0f);
    for (uint32_t o = 0; o < out_size; ++o) {
      const TapSpan span = computed_span(o);
      const double sum = raw_sum(o, span);
      float* w = weights_.data() + size_t{o} * stride_;
      for (uint32_t i = 0; i < span.count; ++i) w[i] = weight(o, span.first + i, sum);
      first_[o] = span.first;
      count_[o] = span.count;
    }
  }

  size_t out_size() const { return out_size_; }
  // The taps an output position would have before the input's size bounds them; the
  // passes' costs are judged on it.
  size_t nominal_stride() const { return nominal_stride_; }
  // Floats of scratch a caller hands to for_each_block (0: none needed).
  size_t scratch_size() const { return identity_ || stored_ ? 0 : kWeightBlock; }

  TapSpan span(size_t out) const {
    if (identity_) return {static_cast<uint32_t>(out), 1};
    if (stored_) return {first_[out], count_[out]};
    return computed_span(out);
  }

  // Calls block(first, from, count, weights) for the output position's taps in input
  // order, `weights` holding those of inputs first + from … first + from + count - 1.
  template <class Block>
  void for_each_block(size_t out, float* scratch, const Block& block) const {
    static constexpr float kOne = 1.0f;
    if (identity_) return block(static_cast<uint32_t>(out), 0u, 1u, &kOne);
    if (stored_) return block(first_[out], 0u, count_[out], weights_.data() + out * stride_);
    const TapSpan span = computed_span(out);
    const double sum = raw_sum(out, span);
    for (uint32_t from = 0; from < span.count; from += kWeightBlock) {
      const uint32_t n = std::min(kWeightBlock, span.count - from);
      for (uint32_t i = 0; i < n; ++i) scratch[i] = weight(out, span.first + from + i, sum);
      block(span.first, from, n, static_cast<const float*>(scratch));
    }
  }

 private:
  double centre(size_t out) const { return (double(out) + 0.5) * ratio_; }
  double raw(size_t out, int64_t input) const { return lanczos3((double(input) + 0.5 - centre(out)) / scale_); }
  float weight(size_t out, int64_t input, double sum) const { return static_cast<float>(raw(out, input) / sum); }

  TapSpan computed_span(size_t out) const {
    const double c = centre(out);
    const int64_t lo = std::clamp<int64_t>(static_cast<int64_t>(std::floor(c - support_)), 0, int64_t{in_size_} - 1);
    const int64_t hi = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(c + support_)), lo + 1, in_size_);
    return {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi - lo)};
  }
  double raw_sum(size_t out, TapSpan span) const {
    double sum = 0;
    for (uint32_t i = 0; i < span.count; ++i) sum += raw(out, int64_t{span.first} + i);
    return sum;
  }

  uint32_t in_size_;
  uint32_t out_size_;
  bool identity_;
  double ratio_;
  double scale_;
  double support_;
  size_t nominal_stride_ = 1;
  bool stored_ = false;
  size_t stride_ = 0;
  std::vector<uint32_t> first_;
  std::vector<uint32_t> count_;
  std::vector<float> weights_;
};

template <class S>
S to_sample(float v) {
  constexpr float kMax = sizeof(S) == 1 ? 255.0f : 65535.0f;
  v = std::clamp(v, 0.0f, kMax);
  return static_cast<S>(v + 0.5f);
}

// One row filtered across: `in` holds the row's input samples (C per pixel), `out` gets
// one pixel per output position of `taps`.
template <class In, class Out, unsigned C>
void filter_across(const In* __restrict in, const Taps& taps, Out* __restrict out, float* scratch) {
  const size_t n = taps.out_size();
  for (size_t o = 0; o < n; ++o) {
    float sum[C] = {};
    taps.for_each_block(o, scratch, [&](uint32_t first, uint32_t from, uint32_t count, const float* w) {
      const In* p = in + (size_t{first} + from) * C;
      for (uint32_t i = 0; i < count; ++i) {
        for (unsigned c = 0; c < C; ++c) sum[c] += w[i] * static_cast<float>(p[size_t{i} * C + c]);
      }
    });
    for (unsigned c = 0; c < C; ++c) {
      if constexpr (std::is_same_v<Out, float>) {
        out[o * C + c] = sum[c];
      } else {
        out[o * C + c] = to_sample<Out>(sum[c]);
      }
    }
  }
}

// Output row `y` filtered down into `acc` (n samples): the weighted sum of its input rows,
// input row r standing at `rows + (r - base) * row_stride`.
template <class In>
void filter_down(const In* rows, size_t row_stride, uint32_t base, const Taps& taps, size_t y, size_t n,
                 float* __restrict acc, float* scratch) {
  taps.for_each_block(y, scratch, [&](uint32_t first, uint32_t from, uint32_t count, const float* w) {
    uint32_t i = 0;
    if (from == 0) {
      const In* __restrict r = rows + size_t{first - base} * row_stride;
      for (size_t k = 0; k < n; ++k) acc[k] = w[0] * static_cast<float>(r[k]);
      i = 1;
    }
    for (; i < count; ++i) {
      const In* __restrict r = rows + (size_t{first - base} + from + i) * row_stride;
      const float wi = w[i];
      for (size_t k = 0; k < n; ++k) acc[k] += wi * static_cast<float>(r[k]);
    }
  });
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

// Output rows are grouped in bands of this many when the picture is filtered across
// first, fewer when a band's rows would not fit the budget. Neither the band size nor
// the thread count changes a result: every output row is summed from the same filtered
// rows in the same order.
constexpr uint32_t kBandRows = 64;

// The input rows the widest band of `band_rows` output rows needs.
uint64_t widest_band(const Taps& down, uint32_t height, uint32_t band_rows) {
  uint64_t widest = 0;
  for (uint64_t y0 = 0; y0 < height; y0 += band_rows) {
    const TapSpan top = down.span(y0);
    const TapSpan bottom = down.span(std::min<uint64_t>(height, y0 + band_rows) - 1);
    widest = std::max<uint64_t>(widest, uint64_t{bottom.first} + bottom.count - top.first);
  }
  return widest;
}

template <class S, unsigned C>
void resample(const Picture& src, Picture& dst, unsigned threads, const ResampleLimits& limits) {
  const uint64_t tap_table_bytes = limits.tap_table_bytes != 0 ? limits.tap_table_bytes : kTapTableBytes;
  const Taps across(src.width, dst.width, tap_table_bytes);
  const Taps down(src.height, dst.height, tap_table_bytes);
  const S* in = reinterpret_cast<const S*>(src.pixels.data());
  S* out = reinterpret_cast<S*>(dst.pixels.data());
  const size_t in_row = size_t{src.width} * C;
  const size_t out_row = size_t{dst.width} * C;

  // Multiply-adds of each order, the cheaper one taken. Filtering down runs along whole
  // rows and vectorises; filtering across sums a few taps per pixel and does not, so it
  // counts several times.
  constexpr double kAcrossCost = 4;
  const auto taps_of = [](const Taps& t) { return static_cast<double>(t.nominal_stride()); };
  const double down_first_cost = double(src.width) * dst.height * taps_of(down) +
                                 kAcrossCost * double(dst.width) * dst.height * taps_of(across);
  const double across_first_cost = kAcrossCost * double(dst.width) * src.height * taps_of(across) +
                                   double(dst.width) * dst.height * taps_of(down);

  // What one thread holds: down first, one input row of floats; across first, a band of
  // filtered rows and one output row of floats. Down first with one thread holds at
  // most four times the source's largest row, so it is the order taken when neither
  // fits the budget.
  const uint64_t budget = limits.working_bytes != 0
                              ? limits.working_bytes
                              : std::max<uint64_t>(kWorkingBytes, uint64_t{src.pixels.size()} + dst.pixels.size());
  const uint64_t scratch_bytes = (across.scratch_size() + down.scratch_size()) * sizeof(float);
  const uint64_t down_first_bytes = uint64_t{in_row} * sizeof(float) + scratch_bytes;
  uint32_t band_rows = kBandRows;
  const auto across_first_bytes = [&] {
    return (widest_band(down, dst.height, band_rows) + 1) * out_row * sizeof(float) + scratch_bytes;
  };
  bool down_first = down_first_cost <= across_first_cost;
  if (!down_first) {
    while (band_rows > 1 && across_first_bytes() > budget) band_rows /= 2;
    if (across_first_bytes() > budget) down_first = true;
  } else if (down_first_bytes > budget && across_first_bytes() <= budget) {
    down_first = false;
  }
  const uint64_t per_thread = down_first ? down_first_bytes : across_first_bytes();
  threads = static_cast<unsigned>(std::clamp<uint64_t>(budget / per_thread, 1, threads));

  if (down_first) {
    split(dst.height, threads, [&](size_t y0, size_t y1) {
      std::vector<float> acc(in_row);
      std::vector<float> scratch(std::max(across.scratch_size(), down.scratch_size()));
      for (size_t y = y0; y < y1; ++y) {
        filter_down(in, in_row, 0, down, y, in_row, acc.data(), scratch.data());
        filter_across<float, S, C>(acc.data(), across, out + y * out_row, scratch.data());
      }
    });
    return;
  }
  const size_t bands = (size_t{dst.height} + band_rows - 1) / band_rows;
  split(bands, threads, [&](size_t b0, size_t b1) {
    std::vector<float> band;
    std::vector<float> acc(out_row);
    std::vector<float> scratch(std::max(across.scratch_size(), down.scratch_size()));
    for (size_t b = b0; b < b1; ++b) {
      const uint32_t y0 = static_cast<uint32_t>(b * band_rows);
      const uint32_t y1 = std::min<uint32_t>(dst.height, y0 + band_rows);
      const uint32_t lo = down.span(y0).first;
      const TapSpan last = down.span(y1 - 1);
      const uint32_t hi = last.first + last.count;
      band.resize(size_t{hi - lo} * out_row);
      for (uint32_t sy = lo; sy < hi; ++sy) {
        filter_across<S, float, C>(in + size_t{sy} * in_row, across, band.data() + size_t{sy - lo} * out_row,
                                   scratch.data());
      }
      for (uint32_t y = y0; y < y1; ++y) {
        filter_down(band.data(), out_row, lo, down, y, out_row, acc.data(), scratch.data());
        S* o = out + size_t{y} * out_row;
        for (size_t k = 0; k < out_row; ++k) o[k] = to_sample<S>(acc[k]);
      }
    }
  });
}

template <class S>
void resample_channels(const Picture& src, Picture& dst, unsigned threads, const ResampleLimits& limits) {
  switch (channel_count(src.layout)) {
    case 1:
      return resample<S, 1>(src, dst, threads, limits);
    case 2:
      return resample<S, 2>(src, dst, threads, limits);
    case 3:
      return resample<S, 3>(src, dst, threads, limits);
    default:
      return resample<S, 4>(src, dst, threads, limits);
  }
}

unsigned default_threads(const Picture& src, uint32_t width, uint32_t height) {
  // Below about a million pixels in and out, starting threads costs more than it saves.
  const uint64_t pixels = uint64_t{src.width} * src.height + uint64_t{width} * height;
  if (pixels < (uint64_t{1} << 20)) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace

Picture resample_lanczos3(const Picture& picture, uint32_t width, uint32_t height, unsigned threads,
                          const ResampleLimits& limits) {
  Picture out = make_unfilled_picture(width, height, picture.layout, picture.bit_depth);
  if (threads == 0) threads = default_threads(picture, width, height);
  if (picture.bit_depth == 16) {
    resample_channels<uint16_t>(picture, out, threads, limits);
  } else {
    resample_channels<uint8_t>(picture, out, threads, limits);
  }
  return out;
}

}  // namespace tarvo::tools_image
