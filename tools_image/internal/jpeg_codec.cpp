// JPEG through libjpeg-turbo. Its error handler leaves by longjmp; as with PNG, the C++
// objects live in the caller's frame and the frames with a setjmp hold plain values.
// The decoder's own memory is capped with the same ceiling as the pixel buffer, and a
// progressive file may have at most kMaxScans scans, so a small hostile file cannot keep
// the server decoding for minutes.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools_image/internal/codec_libraries.h"
#include "tools_image/internal/codecs.h"

namespace tarvo::tools_image::internal {
namespace {

constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr, int) {}

void on_progress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->is_decompressor && decompress->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxScans);
    std::longjmp(errors->jump, 1);
  }
}

struct DecodeOutcome {
  bool failed = false;
  Dimensions dimensions;
  bool grey = false;
};

void cmyk_to_rgb(const uint8_t* in, uint8_t* out, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x) {
    unsigned c = in[4 * x], m = in[4 * x + 1], y = in[4 * x + 2], k = in[4 * x + 3];
    // Adobe writes CMYK inverted (255 = no ink); libjpeg hands the stored values through.
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    out[3 * x] = static_cast<uint8_t>(c * k / 255);
    out[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
    out[3 * x + 2] = static_cast<uint8_t>(y * k / 255);
  }
}

// Reads the header, and with `picture` the image or the part `region` names (whole
// picture when null) into it; `scratch` (caller's frame) is the row a CMYK or cut row is
// decoded into first. With `encoder` (started on `errors`, for a colour picture) instead
// of `picture`, each row goes straight on to the encoder, which is finished at the end.
DecodeOutcome read_jpeg(std::string_view bytes, Picture* picture, const Region* region, std::vector<uint8_t>* scratch,
                        uint64_t max_buffer_bytes, ErrorManager* errors, jpeg_compress_struct* encoder = nullptr) {
  // Zeroed, so that destroying it before jpeg_create_decompress ran is harmless.
  jpeg_decompress_struct info{};
  jpeg_progress_mgr progress{};
  info.err = libjpeg().jpeg_std_error(&errors->base);
  errors->base.error_exit = on_error;
  errors->base.emit_message = on_message;
  if (setjmp(errors->jump)) {
    libjpeg().jpeg_destroy_decompress(&info);
    return DecodeOutcome{true, {}};
  }
  libjpeg().jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  progress.progress_monitor = on_progress;
  info.progress = &progress;
  info.mem->max_memory_to_use = static_cast<long>(max_buffer_bytes);
  libjpeg().jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  libjpeg().jpeg_read_header(&info, TRUE);
  const Dimensions dimensions{info.image_width, info.image_height};
  if (picture == nullptr && encoder == nullptr) {
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    libjpeg().jpeg_destroy_decompress(&info);
    return DecodeOutcome{false, dimensions, grey};
  }
  const Region whole{0, 0, dimensions.width, dimensions.height};
  const Region cut = region != nullptr ? *region : whole;

  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  const Layout layout = grey ? Layout::grey : Layout::rgb;
  if (Result<void> fits = check_buffer_ceiling(picture_bytes(cut.width, cut.height, layout, 8), max_buffer_bytes);
      !fits) {
    std::snprintf(errors->message, sizeof errors->message, "%s", fits.error().c_str());
    libjpeg().jpeg_destroy_decompress(&info);
    return DecodeOutcome{true, {}};
  }
  libjpeg().jpeg_start_decompress(&info);

  // A cut is decoded with two blocks of the most subsampled colour beyond it on every
  // side where the picture goes on: smoothing that colour back to full size looks one
  // sample past the rows and columns it fills, and the decoder treats the edges of what
  // it decodes as the picture's, so the kept pixels come out as a whole decode gives them. The decoder widens the columns to its own
  // block edges; `left` is where the cut starts within the decoded row.
  JDIMENSION first_row = 0;
  JDIMENSION left = 0;
  if (region != nullptr) {
    const JDIMENSION across = static_cast<JDIMENSION>(info.max_h_samp_factor) * DCTSIZE * 2;
    const JDIMENSION down = static_cast<JDIMENSION>(info.max_v_samp_factor) * DCTSIZE * 2;
    JDIMENSION from = cut.x > across ? cut.x - across : 0;
    JDIMENSION width = std::min<JDIMENSION>(dimensions.width, cut.x + cut.width + across) - from;
    libjpeg().jpeg_crop_scanline(&info, &from, &width);
    left = cut.x - from;
    first_row = cut.y > down ? cut.y - down : 0;
    if (first_row > 0) first_row = libjpeg().jpeg_skip_scanlines(&info, first_row);
  }
  const bool direct = region == nullptr && !cmyk && encoder == nullptr;
  const unsigned channels = grey ? 1 : cmyk ? 4 : 3;
  const size_t row_bytes = picture_bytes(cut.width, 1, layout, 8);
  const size_t decoded_bytes = size_t{info.output_width} * channels;
  // Rows handed on to an encoder pass through the scratch row instead of a whole picture;
  // a CMYK row is converted into a second row behind it.
  if (!direct) scratch->resize(decoded_bytes + (encoder != nullptr && cmyk ? row_bytes : 0));
  uint8_t* passing = direct ? nullptr : scratch->data() + decoded_bytes;
  if (encoder == nullptr) *picture = make_unfilled_picture(cut.width, cut.height, layout, 8);
  const JDIMENSION end_row = cut.y + cut.height;
  while (info.output_scanline < end_row) {
    const JDIMENSION y = info.output_scanline;
    uint8_t* row = nullptr;
    if (y >= cut.y) row = encoder != nullptr ? passing : picture->pixels.data() + size_t{y - cut.y} * row_bytes;
    JSAMPROW target = direct ? row : scratch->data();
    libjpeg().jpeg_read_scanlines(&info, &target, 1);
    if (y < cut.y || direct) continue;
    uint8_t* from = scratch->data() + size_t{left} * channels;
    if (cmyk) {
      cmyk_to_rgb(from, row, cut.width, info.saw_Adobe_marker);
    } else if (encoder == nullptr) {
      std::memcpy(row, from, row_bytes);
    } else {
      row = from;
    }
    if (encoder != nullptr) libjpeg().jpeg_write_scanlines(encoder, &row, 1);
  }
  // A cut leaves rows unread, which finishing would refuse.
  if (region == nullptr) libjpeg().jpeg_finish_decompress(&info);
  if (encoder != nullptr) libjpeg().jpeg_finish_compress(encoder);
  libjpeg().jpeg_destroy_decompress(&info);
  return DecodeOutcome{false, dimensions};
}

// Starts `info` (zeroed by the caller, destroyed by it in any case) on an 8-bit RGB
// picture of `width` x `height` into a buffer of libjpeg's; false when libjpeg refuses.
bool start_jpeg_encoder(jpeg_compress_struct* info, uint32_t width, uint32_t height, unsigned quality,
                        unsigned char** out, unsigned long* out_size, ErrorManager* errors) {
  info->err = libjpeg().jpeg_std_error(&errors->base);
  errors->base.error_exit = on_error;
  errors->base.emit_message = on_message;
  if (setjmp(errors->jump)) return false;
  libjpeg().jpeg_CreateCompress(info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  libjpeg().jpeg_mem_dest(info, out, out_size);
  info->image_width = width;
  info->image_height = height;
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  libjpeg().jpeg_set_defaults(info);
  libjpeg().jpeg_set_quality(info, static_cast<int>(quality), TRUE);
  libjpeg().jpeg_start_compress(info, TRUE);
  return true;
}

bool write_jpeg(const Picture* picture, jpeg_compress_struct* info, ErrorManager* errors) {
  if (setjmp(errors->jump)) return false;
  const size_t row_bytes = picture->row_bytes();
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<uint8_t*>(picture->pixels.data()) + size_t{info->next_scanline} * row_bytes;
    libjpeg().jpeg_write_scanlines(info, &row, 1);
  }
  libjpeg().jpeg_finish_compress(info);
  return true;
}

unsigned clamped_quality(unsigned quality) { return std::clamp(quality, 1u, 100u); }

}  // namespace

Result<Dimensions> jpeg_dimensions(std::string_view bytes) {
  ErrorManager errors{};
  DecodeOutcome outcome = read_jpeg(bytes, nullptr, nullptr, nullptr, 0, &errors);
  if (outcome.failed) return Error(errors.message);
  return outcome.dimensions;
}

Result<Picture> jpeg_decode(std::string_view bytes, uint64_t max_buffer_bytes) {
  ErrorManager errors{};
  Picture picture;
  std::vector<uint8_t> scratch;
  DecodeOutcome outcome = read_jpeg(bytes, &picture, nullptr, &scratch, max_buffer_bytes, &errors);
  if (outcome.failed) return Error(errors.message);
  return picture;
}

Result<Picture> jpeg_decode_region(std::string_view bytes, const Region& region, uint64_t max_buffer_bytes) {
  ErrorManager errors{};
  Picture picture;
  std::vector<uint8_t> scratch;
  DecodeOutcome outcome = read_jpeg(bytes, &picture, &region, &scratch, max_buffer_bytes, &errors);
  if (outcome.failed) return Error(errors.message);
  return picture;
}

Result<std::string> jpeg_encode(const Picture& rgb8, unsigned quality) {
  if (rgb8.width < 1 || rgb8.width > 65535 || rgb8.height < 1 || rgb8.height > 65535) {
    return Error("width and height must lie between 1 and 65535");
  }
  ErrorManager errors{};
  jpeg_compress_struct info{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool written =
      start_jpeg_encoder(&info, rgb8.width, rgb8.height, clamped_quality(quality), &buffer, &size, &errors) &&
      write_jpeg(&rgb8, &info, &errors);
  libjpeg().jpeg_destroy_compress(&info);
  std::string out;
  if (written) out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  if (!written) return Error(errors.message);
  return out;
}

std::optional<std::string> jpeg_recode_region(std::string_view bytes, const Region& region, unsigned quality,
                                              uint64_t max_buffer_bytes) {
  ErrorManager errors{};
  const DecodeOutcome header = read_jpeg(bytes, nullptr, nullptr, nullptr, 0, &errors);
  if (header.failed || header.grey) return std::nullopt;
  jpeg_compress_struct encoder{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> scratch;
  const bool written =
      start_jpeg_encoder(&encoder, region.width, region.height, clamped_quality(quality), &buffer, &size, &errors) &&
      !read_jpeg(bytes, nullptr, &region, &scratch, max_buffer_bytes, &errors, &encoder).failed;
  libjpeg().jpeg_destroy_compress(&encoder);
  std::optional<std::string> out;
  if (written) out.emplace(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace tarvo::tools_image::internal
