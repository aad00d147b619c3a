/*
 * Converts decoded pictures of 8 or 16 bits per sample to 8-bit RGB or RGBA and cuts rectangles
 * out of them. Whole-picture and single-row conversion share one row routine, which picks the
 * sample type from the bit depth and then maps channels by layout. Results are sized without being
 * filled, so the loops that follow must write every byte. Sizes and row numbers are not checked
 * here; callers must pass valid ones.
 */
#include "tools_image/picture.h"

#include <algorithm>
#include <cstring>

namespace tarvo::tools_image {
namespace {

// Adding 32767, half the divisor rounded down, before dividing turns truncation into rounding to
// nearest: 128 gives 65407 / 65535 = 0, 129 gives 65662 / 65535 = 1. The largest sum, 65535 * 255
// + 32767, still fits 32 bits.
uint8_t reduce16(uint16_t v) { return static_cast<uint8_t>((uint32_t{v} * 255 + 32767) / 65535); }

template <class Sample>
uint8_t to8(Sample v) {
  if constexpr (sizeof(Sample) == 1) {
    return v;
  } else {
    return reduce16(v);
  }
}

template <class Sample>
void convert_row(const uint8_t* in_bytes, Layout layout, uint32_t width, uint8_t* out, bool with_alpha) {
  const unsigned channels = channel_count(layout);
  const unsigned out_channels = with_alpha ? 4 : 3;
  for (uint32_t x = 0; x < width; ++x) {
    Sample s[4];
    // Copying the samples out avoids reading 16-bit values through a cast byte pointer, which
    // would break aliasing rules. Only the layout's channels are filled, so the cases below must
    // not read past them.
    std::memcpy(s, in_bytes + size_t{x} * channels * sizeof(Sample), channels * sizeof(Sample));
    uint8_t* o = out + size_t{x} * out_channels;
    switch (layout) {
      case Layout::grey:
        o[0] = o[1] = o[2] = to8(s[0]);
        if (with_alpha) o[3] = 255;
        break;
      case Layout::grey_alpha:
        o[0] = o[1] = o[2] = to8(s[0]);
        if (with_alpha) o[3] = to8(s[1]);
        break;
      case Layout::rgb:
        o[0] = to8(s[0]), o[1] = to8(s[1]), o[2] = to8(s[2]);
        if (with_alpha) o[3] = 255;
        break;
      case Layout::rgba:
        o[0] = to8(s[0]), o[1] = to8(s[1]), o[2] = to8(s[2]);
        if (with_alpha) o[3] = to8(s[3]);
        break;
    }
  }
}

void convert_any_row(const Picture& picture, uint32_t row, uint8_t* out, bool with_alpha) {
  const uint8_t* in = picture.pixels.data() + size_t{row} * picture.row_bytes();
  if (picture.bit_depth == 16) {
    convert_row<uint16_t>(in, picture.layout, picture.width, out, with_alpha);
  } else {
    convert_row<uint8_t>(in, picture.layout, picture.width, out, with_alpha);
  }
}

Picture convert(const Picture& picture, bool with_alpha) {
  const Layout target = with_alpha ? Layout::rgba : Layout::rgb;
  // A picture already in the target form is returned as a copy, leaving its samples unchanged.
  if (picture.layout == target && picture.bit_depth == 8) return picture;
  Picture out = make_unfilled_picture(picture.width, picture.height, target, 8);
  for (uint32_t y = 0; y < picture.height; ++y) {
    convert_any_row(picture, y, out.pixels.data() + size_t{y} * out.row_bytes(), with_alpha);
  }
  return out;
}

}  // namespace

unsigned channel_count(Layout layout) {
  switch (layout) {
    case Layout::grey:
      return 1;
    case Layout::grey_alpha:
      return 2;
    case Layout::rgb:
      return 3;
    case Layout::rgba:
      return 4;
  }
  return 4;
}

uint64_t picture_bytes(uint32_t width, uint32_t height, Layout layout, unsigned bit_depth) {
  return uint64_t{width} * height * channel_count(layout) * (bit_depth / 8);
}

Picture make_unfilled_picture(uint32_t width, uint32_t height, Layout layout, unsigned bit_depth) {
  Picture p;
  p.width = width;
  p.height = height;
  p.layout = layout;
  p.bit_depth = bit_depth;
  p.pixels.resize(static_cast<size_t>(picture_bytes(width, height, layout, bit_depth)));
  return p;
}

Picture make_picture(uint32_t width, uint32_t height, Layout layout, unsigned bit_depth) {
  Picture p = make_unfilled_picture(width, height, layout, bit_depth);
  // The allocator leaves the resized bytes unset, so zeroing needs this explicit pass.
  std::fill(p.pixels.begin(), p.pixels.end(), uint8_t{0});
  return p;
}

void row_to_rgba8(const Picture& picture, uint32_t row, uint8_t* out) { convert_any_row(picture, row, out, true); }

Picture to_rgba8(const Picture& picture) { return convert(picture, true); }
Picture to_rgb8(const Picture& picture) { return convert(picture, false); }

Picture crop(const Picture& picture, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  Picture out = make_unfilled_picture(width, height, picture.layout, picture.bit_depth);
  const size_t bpp = picture.bytes_per_pixel();
  for (uint32_t row = 0; row < height; ++row) {
    // Rows are copied one by one because source and result differ in row length. In an 8-bit RGB
    // picture 100 wide, a crop at x 10, y 2 starts at byte 2 * 300 + 10 * 3 = 630.
    std::memcpy(out.pixels.data() + size_t{row} * out.row_bytes(),
                picture.pixels.data() + size_t{y + row} * picture.row_bytes() + size_t{x} * bpp, out.row_bytes());
  }
  return out;
}

}  // namespace tarvo::tools_image
