// PNG through libpng. libpng reports errors by longjmp, so each function that calls it
// keeps its C++ objects in the caller's frame (passed by pointer) and the frame with the
// setjmp holds only plain values; no destructor is ever skipped.

#include <fmt/format.h>

#include <cstring>

#include "tools_image/internal/codec_libraries.h"
#include "tools_image/internal/codecs.h"

namespace tarvo::tools_image::internal {
namespace {

// A PNG may be as wide or tall as the pixel limit allows (80,000,000 × 1); libpng's
// default caps of one million per side would refuse such a file at the header.
constexpr png_uint_32 kMaxSide = 0x7fffffff;

struct ReadSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char message[200];
};

void on_error(png_structp png, png_const_charp text) {
  auto* message = static_cast<char*>(libpng().png_get_error_ptr(png));
  std::snprintf(message, 200, "%s", text);
  libpng().png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<ReadSource*>(libpng().png_get_io_ptr(png));
  if (source->size - source->pos < length) libpng().png_error(png, "unexpected end of file");
  std::memcpy(out, source->data + source->pos, length);
  source->pos += length;
}

struct ReadOutcome {
  bool failed = false;
  Dimensions dimensions;
};

// Reads the whole image into `picture`, which lives in the caller's frame; its buffer is
// allocated only after the ceiling check passed.
ReadOutcome read_png(ReadSource* source, Picture* picture, uint64_t max_buffer_bytes) {
  ReadOutcome outcome;
  png_structp png = libpng().png_create_read_struct(PNG_LIBPNG_VER_STRING, source->message, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(source->message, sizeof source->message, "out of memory");
    outcome.failed = true;
    return outcome;
  }
  png_infop info = libpng().png_create_info_struct(png);
  if (info == nullptr || setjmp(*libpng().png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    // Only `png` and `info`, set before the setjmp, are read on this path.
    libpng().png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ReadOutcome{true, {}};
  }
  libpng().png_set_user_limits(png, kMaxSide, kMaxSide);
  libpng().png_set_read_fn(png, source, read_bytes);
  libpng().png_read_info(png, info);
  outcome.dimensions = {libpng().png_get_image_width(png, info), libpng().png_get_image_height(png, info)};
  // Palette to RGB(A), grey below 8 bits to 8 bits, a transparent colour to alpha.
  libpng().png_set_expand(png);
  if (libpng().png_get_bit_depth(png, info) == 16) {
#if BYTE_ORDER == LITTLE_ENDIAN
    libpng().png_set_swap(png);
#endif
  }
  const int passes = libpng().png_set_interlace_handling(png);
  libpng().png_read_update_info(png, info);

  const unsigned depth = libpng().png_get_bit_depth(png, info);
  Layout layout;
  switch (libpng().png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
      layout = Layout::grey;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      layout = Layout::grey_alpha;
      break;
    case PNG_COLOR_TYPE_RGB:
      layout = Layout::rgb;
      break;
    default:
      layout = Layout::rgba;
      break;
  }
  const uint64_t need = picture_bytes(outcome.dimensions.width, outcome.dimensions.height, layout, depth);
  if (Result<void> fits = check_buffer_ceiling(need, max_buffer_bytes); !fits) {
    std::snprintf(source->message, sizeof source->message, "%s", fits.error().c_str());
    libpng().png_destroy_read_struct(&png, &info, nullptr);
    outcome.failed = true;
    return outcome;
  }
  *picture = make_unfilled_picture(outcome.dimensions.width, outcome.dimensions.height, layout, depth);
  const size_t row_bytes = picture->row_bytes();
  // Row by row into the final buffer: an interlaced file fills the same rows in each pass,
  // and no table of row pointers (8 bytes per row) is needed for very tall pictures.
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < outcome.dimensions.height; ++y) {
      libpng().png_read_row(png, picture->pixels.data() + size_t{y} * row_bytes, nullptr);
    }
  }
  libpng().png_read_end(png, nullptr);
  libpng().png_destroy_read_struct(&png, &info, nullptr);
  return outcome;
}

struct WriteTarget {
  std::string* out;
  char message[200];
};

void write_bytes(png_structp png, png_bytep data, size_t length) {
  auto* target = static_cast<WriteTarget*>(libpng().png_get_io_ptr(png));
  target->out->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

bool write_png(const Picture* picture, WriteTarget* target) {
  png_structp png = libpng().png_create_write_struct(PNG_LIBPNG_VER_STRING, target->message, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(target->message, sizeof target->message, "out of memory");
    return false;
  }
  png_infop info = libpng().png_create_info_struct(png);
  if (info == nullptr || setjmp(*libpng().png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    libpng().png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  libpng().png_set_user_limits(png, kMaxSide, kMaxSide);
  libpng().png_set_write_fn(png, target, write_bytes, flush_nothing);
  int color_type = PNG_COLOR_TYPE_RGBA;
  switch (picture->layout) {
    case Layout::grey:
      color_type = PNG_COLOR_TYPE_GRAY;
      break;
    case Layout::grey_alpha:
      color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
      break;
    case Layout::rgb:
      color_type = PNG_COLOR_TYPE_RGB;
      break;
    case Layout::rgba:
      color_type = PNG_COLOR_TYPE_RGBA;
      break;
  }
  libpng().png_set_IHDR(png, info, picture->width, picture->height, static_cast<int>(picture->bit_depth), color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  libpng().png_write_info(png, info);
  if (picture->bit_depth == 16) {
#if BYTE_ORDER == LITTLE_ENDIAN
    libpng().png_set_swap(png);
#endif
  }
  const size_t row_bytes = picture->row_bytes();
  for (uint32_t y = 0; y < picture->height; ++y) {
    libpng().png_write_row(png, picture->pixels.data() + size_t{y} * row_bytes);
  }
  libpng().png_write_end(png, info);
  libpng().png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<Dimensions> png_dimensions(std::string_view bytes) {
  // The header chunk alone: libpng's png_read_info would read every chunk up to the
  // first image data, and so refuse a file for faults that lie behind its size.
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 8 || bytes.substr(0, 8) != kSignature) return Error("not a PNG file");
  if (bytes.size() < 8 + 8 + 13) return Error("PNG header is truncated");
  auto u32_at = [&](size_t at) {
    return uint32_t{static_cast<uint8_t>(bytes[at])} << 24 | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
  };
  if (u32_at(8) != 13 || bytes.substr(12, 4) != "IHDR") return Error("PNG does not start with its header chunk");
  const Dimensions dimensions{u32_at(16), u32_at(20)};
  if (dimensions.width == 0 || dimensions.height == 0 || dimensions.width > kMaxSide || dimensions.height > kMaxSide) {
    return Error("PNG header holds an invalid size");
  }
  return dimensions;
}

Result<Picture> png_decode(std::string_view bytes, uint64_t max_buffer_bytes) {
  ReadSource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, {}};
  Picture picture;
  ReadOutcome outcome = read_png(&source, &picture, max_buffer_bytes);
  if (outcome.failed) return Error(source.message);
  return picture;
}

Result<std::string> png_encode(const Picture& picture) {
  std::string out;
  out.reserve(picture.pixels.size() / 2 + 1024);
  WriteTarget target{&out, {}};
  if (!write_png(&picture, &target)) return Error(target.message);
  return out;
}

}  // namespace tarvo::tools_image::internal
