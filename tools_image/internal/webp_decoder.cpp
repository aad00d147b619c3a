// WebP through libwebp. A still picture decodes straight into our buffer (RGB, or RGBA
// when the file has alpha); of an animation only the first frame is taken from the
// demuxer and placed on a transparent canvas of the animation's size.

#include <cstring>
#include <memory>

#include "tools_image/internal/codec_libraries.h"
#include "tools_image/internal/codecs.h"

namespace tarvo::tools_image::internal {
namespace {

Error vp8_error(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return Error("WebP decoder ran out of memory");
    case VP8_STATUS_INVALID_PARAM:
      return Error("WebP: invalid parameter");
    case VP8_STATUS_BITSTREAM_ERROR:
      return Error("WebP bitstream error");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return Error("WebP feature not supported");
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return Error("WebP file is truncated");
    default:
      return Error("WebP decoding failed");
  }
}

// Parses the headers only and decodes no pixels, so it serves both the size query and the checks
// made before a buffer is allocated.
Result<WebPBitstreamFeatures> features_of(std::string_view bytes) {
  WebPBitstreamFeatures features;
  VP8StatusCode status = libwebp().WebPGetFeaturesInternal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &features,
                                                               WEBP_DECODER_ABI_VERSION);
  if (status != VP8_STATUS_OK) return vp8_error(status);
  return features;
}

// Runs on every return path of first_frame once the demuxer exists. The iterator has to be
// released before that, which is why first_frame releases it by hand ahead of its later returns.
struct DeleteDemux {
  void operator()(WebPDemuxer* demux) const { libwebpdemux().WebPDemuxDelete(demux); }
};

// Decodes the frame into a picture of its own, then copies it row by row to its offset on the
// canvas. `width` and `height` are the canvas size, already held against the ceiling by
// webp_decode.
Result<Picture> first_frame(std::string_view bytes, uint32_t width, uint32_t height) {
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  std::unique_ptr<WebPDemuxer, DeleteDemux> demux(libwebpdemux().WebPDemuxInternal(&data, 0, nullptr, WEBP_DEMUX_ABI_VERSION));
  if (!demux) return Error("WebP container is damaged");
  WebPIterator frame;
  // Frame numbers start at 1; libwebp takes 0 to mean the last frame.
  if (!libwebpdemux().WebPDemuxGetFrame(demux.get(), 1, &frame)) return Error("WebP animation holds no frame");
  // Offsets are widened to 64 bits so that the sums in the bounds check cannot wrap. That check is
  // what keeps the row copy below inside the canvas.
  const uint64_t x0 = static_cast<uint64_t>(frame.x_offset);
  const uint64_t y0 = static_cast<uint64_t>(frame.y_offset);
  const auto fw = static_cast<uint32_t>(frame.width);
  const auto fh = static_cast<uint32_t>(frame.height);
  if (x0 + fw > width || y0 + fh > height) {
    libwebpdemux().WebPDemuxReleaseIterator(&frame);
    return Error("WebP frame lies outside the canvas");
  }
  // The frame is no larger than the canvas, whose size has passed the ceiling.
  Picture piece = make_unfilled_picture(fw, fh, Layout::rgba, 8);
  const uint8_t* ok = libwebp().WebPDecodeRGBAInto(frame.fragment.bytes, frame.fragment.size, piece.pixels.data(),
                                         piece.pixels.size(), static_cast<int>(piece.row_bytes()));
  // The fragment points into `bytes` and is needed until the decode is done. Releasing before the
  // result is tested covers success and failure alike.
  libwebpdemux().WebPDemuxReleaseIterator(&frame);
  if (ok == nullptr) return Error("WebP frame could not be decoded");

  // This canvas must start out cleared, unlike `piece`, because the copy writes only the frame's
  // rectangle and the rest stays transparent.
  Picture canvas = make_picture(width, height, Layout::rgba, 8);
  for (uint32_t y = 0; y < fh; ++y) {
    // With canvas rows of 400 bytes and a frame at (10, 5), the frame's first row lands at byte 5
    // * 400 + 10 * 4 = 2040.
    std::memcpy(canvas.pixels.data() + (y0 + y) * canvas.row_bytes() + x0 * 4,
                piece.pixels.data() + size_t{y} * piece.row_bytes(), piece.row_bytes());
  }
  return canvas;
}

}  // namespace

Result<Dimensions> webp_dimensions(std::string_view bytes) {
  auto features = features_of(bytes);
  if (!features) return Error(features.error());
  return Dimensions{static_cast<uint32_t>(features->width), static_cast<uint32_t>(features->height)};
}

Result<Picture> webp_decode(std::string_view bytes, uint64_t max_buffer_bytes) {
  auto features = features_of(bytes);
  if (!features) return Error(features.error());
  const auto width = static_cast<uint32_t>(features->width);
  const auto height = static_cast<uint32_t>(features->height);
  const bool animated = features->has_animation != 0;
  // The condition covers both tests: an animation gets RGBA even without alpha, since the area
  // around its first frame has to be transparent.
  const Layout layout = animated || features->has_alpha ? Layout::rgba : Layout::rgb;
  // An animation's first frame needs a piece of at most the canvas's size besides it.
  const uint64_t need = picture_bytes(width, height, layout, 8) * (animated ? 2 : 1);
  // Judged on the header's numbers before anything is allocated. An animation counts double, for
  // the canvas and the frame held at the same time.
  if (auto fits = check_buffer_ceiling(need, max_buffer_bytes); !fits) return Error(fits.error());
  if (animated) return first_frame(bytes, width, height);

  Picture picture = make_unfilled_picture(width, height, layout, 8);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const int stride = static_cast<int>(picture.row_bytes());
  // The layout chosen above must match the decoder called, as it fixes the bytes per pixel that
  // the buffer and the stride were sized for.
  const uint8_t* ok = layout == Layout::rgba
                          ? libwebp().WebPDecodeRGBAInto(data, bytes.size(), picture.pixels.data(), picture.pixels.size(), stride)
                          : libwebp().WebPDecodeRGBInto(data, bytes.size(), picture.pixels.data(), picture.pixels.size(), stride);
  if (ok == nullptr) return Error("WebP picture could not be decoded");
  return picture;
}

}  // namespace tarvo::tools_image::internal
