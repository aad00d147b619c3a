// BMP, read by our own small reader: the OS/2 core header and the Windows headers of 40
// to 124 bytes; 1, 4 and 8 bits with a colour table, 16 and 32 bits with bit fields (or
// their defaults), 24 bits. Bottom-up and top-down rows. Run-length and embedded
// JPEG/PNG forms are refused. Every offset is checked against the file's length before
// it is read, and the rows must all be present before the pixel buffer is allocated.
#include <fmt/format.h>

#include <bit>
#include <cstring>

#include "tools_image/internal/codecs.h"

namespace tarvo::tools_image::internal {
namespace {

constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

// Little-endian: bytes 34 12 give 0x1234. Nothing is checked here, so callers must make sure that
// at + 1 lies inside the file. The cast to uint8_t keeps bytes from 0x80 up from turning negative
// where char is signed.
uint32_t u16_at(std::string_view b, size_t at) {
  return uint32_t{static_cast<uint8_t>(b[at])} | uint32_t{static_cast<uint8_t>(b[at + 1])} << 8;
}
uint32_t u32_at(std::string_view b, size_t at) { return u16_at(b, at) | u16_at(b, at + 2) << 16; }

// One colour's bit field within a pixel, scaled to 0..255 when called. A default-made channel has
// mask 0 and gives 0.
struct Channel {
  uint32_t mask = 0;
  unsigned shift = 0;
  uint32_t max = 0;

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = static_cast<unsigned>(std::countr_zero(m));
    // The largest value the field can hold: mask 0x7c00 gives shift 10 and max 31.
    max = m >> shift;
  }
  uint8_t operator()(uint32_t pixel) const {
    // Also keeps the division below away from a max of 0.
    if (mask == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    // Half of max is added to round to the nearest value: 16 of 31 gives (4080 + 15) / 31 = 132. A
    // full 32-bit mask times 255 would overflow 32 bits, hence uint64_t.
    return static_cast<uint8_t>((uint64_t{v} * 255 + max / 2) / max);
  }
};

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  bool top_down = false;
  unsigned bits = 0;
  uint32_t compression = kRgb;
  uint64_t pixel_offset = 0;
  size_t palette_offset = 0;
  unsigned palette_entry = 4;  // bytes per colour table entry
  uint64_t palette_count = 0;
  Channel red, green, blue, alpha;
};

Result<Header> read_header(std::string_view b) {
  // 18 bytes cover both the pixel offset at 10 and the header length at 14, read next.
  if (b.size() < 18 || b.substr(0, 2) != "BM") return Error("not a BMP file");
  Header h;
  h.pixel_offset = u32_at(b, 10);
  const uint32_t dib = u32_at(b, 14);
  // The core header has 16-bit sizes and three-byte colour entries. It names no compression or
  // colour count, so kRgb and 0 stay in place, and the 0 becomes a full table below.
  if (dib == 12) {
    if (b.size() < 26) return Error("BMP header is truncated");
    h.width = u16_at(b, 18);
    h.height = u16_at(b, 20);
    h.bits = u16_at(b, 24);
    h.palette_entry = 3;
  } else if (dib >= 40 && dib <= 124) {
    // With dib at least 40 this guarantees 54 bytes, enough for the fixed fields read here, the
    // last of which ends at 50.
    if (b.size() < 14 + uint64_t{dib}) return Error("BMP header is truncated");
    const auto width = static_cast<int32_t>(u32_at(b, 18));
    const auto height = static_cast<int32_t>(u32_at(b, 22));
    if (width < 0) return Error("BMP width is negative");
    h.width = static_cast<uint32_t>(width);
    h.top_down = height < 0;
    // Negated in 64 bits because -2147483648 has no positive int32_t counterpart.
    h.height = h.top_down ? static_cast<uint32_t>(-static_cast<int64_t>(height)) : static_cast<uint32_t>(height);
    h.bits = u16_at(b, 28);
    h.compression = u32_at(b, 30);
    h.palette_count = u32_at(b, 46);
  } else {
    return Error(fmt::format("BMP header of {} bytes is not supported", dib));
  }
  h.palette_offset = 14 + dib;
  if (h.compression != kRgb && h.compression != kBitFields && h.compression != kAlphaBitFields) {
    return Error(fmt::format("BMP compression {} is not supported", h.compression));
  }
  switch (h.bits) {
    case 1:
    case 4:
    case 8:
      if (h.compression != kRgb) return Error("BMP colour table with bit fields is not supported");
      // A count of 0 means a full table, and a larger count is cut to what an index can reach: 16
      // entries for 4 bits.
      if (h.palette_count == 0 || h.palette_count > (1u << h.bits)) h.palette_count = 1u << h.bits;
      if (h.palette_offset + h.palette_count * h.palette_entry > b.size()) return Error("BMP colour table is truncated");
      break;
    case 24:
      if (h.compression != kRgb) return Error("24-bit BMP with bit fields is not supported");
      break;
    case 16:
    case 32:
      // Without stored masks, 16 bits split 5-5-5 and 32 bits 8-8-8. Alpha keeps mask 0, so the
      // picture comes out as rgb.
      if (h.compression == kRgb) {
        h.red = Channel(h.bits == 16 ? 0x7c00 : 0x00ff0000);
        h.green = Channel(h.bits == 16 ? 0x03e0 : 0x0000ff00);
        h.blue = Channel(h.bits == 16 ? 0x001f : 0x000000ff);
      } else {
        // The masks sit inside the longer headers, and after the 40-byte one.
        const size_t at = 54;
        // The alpha mask occupies bytes 66 to 69, which belong to the header only from 56 bytes on
        // (14 + 56 = 70). After a shorter header it is read only when the compression announces
        // it.
        const bool with_alpha = dib >= 56 || h.compression == kAlphaBitFields;
        if (b.size() < at + (with_alpha ? 16 : 12)) return Error("BMP bit fields are truncated");
        h.red = Channel(u32_at(b, at));
        h.green = Channel(u32_at(b, at + 4));
        h.blue = Channel(u32_at(b, at + 8));
        if (with_alpha) h.alpha = Channel(u32_at(b, at + 12));
      }
      break;
    default:
      return Error(fmt::format("BMP with {} bits per pixel is not supported", h.bits));
  }
  return h;
}

}  // namespace

// Needs only a header that read_header accepts; missing pixel rows go unnoticed here and fail in
// bmp_decode.
Result<Dimensions> bmp_dimensions(std::string_view bytes) {
  auto header = read_header(bytes);
  if (!header) return Error(header.error());
  return Dimensions{header->width, header->height};
}

Result<Picture> bmp_decode(std::string_view bytes, uint64_t max_buffer_bytes) {
  auto parsed = read_header(bytes);
  if (!parsed) return Error(parsed.error());
  const Header& h = *parsed;
  const Layout layout = h.alpha.mask != 0 ? Layout::rgba : Layout::rgb;
  if (auto fits = check_buffer_ceiling(picture_bytes(h.width, h.height, layout, 8), max_buffer_bytes); !fits) {
    return Error(fits.error());
  }
  // Rows are padded to multiples of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 *
  // 4 = 12 bytes.
  const uint64_t stride = (uint64_t{h.bits} * h.width + 31) / 32 * 4;
  // The first test keeps the subtraction from wrapping. The product fits 64 bits, since width is
  // below 2^31 and height at most 2^31.
  if (h.pixel_offset > bytes.size() || stride * h.height > bytes.size() - h.pixel_offset) {
    return Error("BMP pixel data is truncated");
  }

  Picture picture = make_picture(h.width, h.height, layout, 8);
  const unsigned channels = channel_count(layout);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (uint32_t row = 0; row < h.height; ++row) {
    // Bottom-up files store the last row first: with height 3, output row 0 comes from stored row
    // 2.
    const uint8_t* in = data + h.pixel_offset + stride * (h.top_down ? row : h.height - 1 - row);
    uint8_t* out = picture.pixels.data() + size_t{row} * picture.row_bytes();
    for (uint32_t x = 0; x < h.width; ++x, out += channels) {
      switch (h.bits) {
        case 1:
        case 4:
        case 8: {
          const unsigned per_byte = 8 / h.bits;
          // The leftmost pixel sits in the highest bits. With 4 bits, x = 3 reads in[1] with shift
          // 8 - 4 * 2 = 0, the low half of that byte.
          const unsigned shift = 8 - h.bits * (x % per_byte + 1);
          const unsigned index = (in[x / per_byte] >> shift) & ((1u << h.bits) - 1);
          // The break leaves only the switch, so the loop still moves out on to the next pixel.
          if (index >= h.palette_count) break;  // stays black
          const uint8_t* entry = data + h.palette_offset + size_t{index} * h.palette_entry;
          // Colour entries are stored blue, green, red; a fourth byte, where present, is not used.
          out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
          break;
        }
        case 24:
          out[0] = in[3 * x + 2], out[1] = in[3 * x + 1], out[2] = in[3 * x];
          break;
        default: {
          const uint32_t pixel = h.bits == 16 ? u16_at(bytes, static_cast<size_t>(in - data) + 2 * x)
                                              : u32_at(bytes, static_cast<size_t>(in - data) + 4 * x);
          out[0] = h.red(pixel), out[1] = h.green(pixel), out[2] = h.blue(pixel);
          // An rgb picture has no fourth byte per pixel, so writing one would land in the next
          // pixel.
          if (channels == 4) out[3] = h.alpha(pixel);
          break;
        }
      }
    }
  }
  return picture;
}

}  // namespace tarvo::tools_image::internal
