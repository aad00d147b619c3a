// A decoded picture in the layout its file had, and the pixel work the picture tools do
// on it themselves: layout conversion to RGBA 8-bit and RGB 8-bit, and cropping. Rows are
// packed top to bottom without padding; a 16-bit sample is stored in the machine's own
// byte order. Nothing here reads or writes files; decoding and encoding are
// image_codecs.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tarvo::tools_image {

enum class Layout { grey, grey_alpha, rgb, rgba };

// Sizing a buffer with this allocator leaves the new bytes as they are: a decoder that
// writes every byte would otherwise first pay for zeroing up to 320 MB.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  }
};
using PixelBuffer = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

// Channels of a layout: 1, 2, 3 or 4.
unsigned channel_count(Layout layout);

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  Layout layout = Layout::rgba;
  unsigned bit_depth = 8;  // 8 or 16
  PixelBuffer pixels;

  unsigned bytes_per_pixel() const { return channel_count(layout) * (bit_depth / 8); }
  size_t row_bytes() const { return size_t{width} * bytes_per_pixel(); }
};

// Bytes a picture of this size and layout needs, computed in 64 bits (no overflow for
// any 32-bit width and height).
uint64_t picture_bytes(uint32_t width, uint32_t height, Layout layout, unsigned bit_depth);

// A picture of the given size and layout, every byte 0. The caller has checked the size
// against its limits.
Picture make_picture(uint32_t width, uint32_t height, Layout layout, unsigned bit_depth);
// The same with the bytes left unset, for a caller that writes every one of them.
Picture make_unfilled_picture(uint32_t width, uint32_t height, Layout layout, unsigned bit_depth);

// One row as RGBA 8-bit into `out` (width × 4 bytes): grey becomes three equal channels,
// a missing alpha is 255, 16-bit samples are rounded to the nearest 8-bit value.
void row_to_rgba8(const Picture& picture, uint32_t row, uint8_t* out);

// The whole picture as RGBA 8-bit, or as RGB 8-bit (alpha dropped without blending: a
// transparent pixel keeps its stored colour).
Picture to_rgba8(const Picture& picture);
Picture to_rgb8(const Picture& picture);

// The rectangle (x, y, width, height) in the picture's own layout. The caller has checked
// that it lies inside the picture.
Picture crop(const Picture& picture, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

}  // namespace tarvo::tools_image
