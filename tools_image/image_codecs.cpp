/*
 * Tells picture formats apart and passes each to its own decoder or encoder. A caller detects the
 * format once and hands it to the size reading and decoding calls, which do not look at the
 * signature again. Formats without a decoder end in one common refusal. For regions, a JPEG
 * shortcut is tried first and the whole decode serves as the fallback.
 */
#include "tools_image/image_codecs.h"

#include <fmt/format.h>

#include "platform/plain_text.h"
#include "tools_image/internal/codecs.h"

namespace tarvo::tools_image {
namespace {

// substr stops at the end of head, so a file shorter than the signature compares unequal instead
// of being read past its end.
bool starts_with(std::string_view head, std::string_view signature) { return head.substr(0, signature.size()) == signature; }

ImageFormat format_by_signature(std::string_view head) {
  using namespace std::string_view_literals;
  if (starts_with(head, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::png;
  if (starts_with(head, "\xff\xd8\xff"sv)) return ImageFormat::jpeg;
  if (starts_with(head, "GIF87a"sv) || starts_with(head, "GIF89a"sv)) return ImageFormat::gif;
  // RIFF is a container that other formats share, so bytes 8 to 11 decide. The size test must come
  // first, as substr throws when its start lies past the end.
  if (head.size() >= 12 && starts_with(head, "RIFF"sv) && head.substr(8, 4) == "WEBP"sv) return ImageFormat::webp;
  if (starts_with(head, "BM"sv)) return ImageFormat::bmp;
  // The sv suffix keeps the zero bytes: as plain C strings these would shrink to "II*" and "MM",
  // and any text beginning with MM would count as TIFF.
  if (starts_with(head, "II*\0"sv) || starts_with(head, "MM\0*"sv)) return ImageFormat::tiff;
  return ImageFormat::unknown;
}

// The dot is searched in the last component only, so "a.png/bild" has no extension; neither has
// ".png", whose only dot leads the name.
ImageFormat format_by_extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return ImageFormat::unknown;
  const std::string ext = platform::ascii_lower(std::string(name.substr(dot + 1)));
  if (ext == "png") return ImageFormat::png;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::jpeg;
  if (ext == "gif") return ImageFormat::gif;
  if (ext == "webp") return ImageFormat::webp;
  if (ext == "bmp") return ImageFormat::bmp;
  if (ext == "tif" || ext == "tiff") return ImageFormat::tiff;
  return ImageFormat::unknown;
}

Error not_decodable(ImageFormat format) {
  if (format == ImageFormat::tiff) return Error("TIFF pictures are not supported");
  return Error("image format not recognised");
}

}  // namespace

namespace internal {
// A need equal to the limit passes. It has external linkage, unlike the helpers above, so other
// source files can call it.
Result<void> check_buffer_ceiling(uint64_t need, uint64_t max_buffer_bytes) {
  if (need > max_buffer_bytes) {
    return Error(fmt::format("decoded picture needs {} bytes, above the limit of {}", need, max_buffer_bytes));
  }
  return {};
}
}  // namespace internal

// The signature wins over the name: a JPEG stored as "x.png" is decoded as JPEG.
ImageFormat detect_image_format(std::string_view head, std::string_view path) {
  ImageFormat format = format_by_signature(head.substr(0, 16));
  return format != ImageFormat::unknown ? format : format_by_extension(path);
}

Result<Dimensions> read_image_dimensions(std::string_view bytes, ImageFormat format) {
  switch (format) {
    case ImageFormat::png:
      return internal::png_dimensions(bytes);
    case ImageFormat::jpeg:
      return internal::jpeg_dimensions(bytes);
    case ImageFormat::gif:
      return internal::gif_dimensions(bytes);
    case ImageFormat::webp:
      return internal::webp_dimensions(bytes);
    case ImageFormat::bmp:
      return internal::bmp_dimensions(bytes);
    // Listed by name instead of a default, so that a compiler checking enum switches can point out
    // a newly added format.
    case ImageFormat::tiff:
    case ImageFormat::unknown:
      break;
  }
  return not_decodable(format);
}

Result<Picture> decode_image(std::string_view bytes, ImageFormat format, uint64_t max_buffer_bytes) {
  switch (format) {
    case ImageFormat::png:
      return internal::png_decode(bytes, max_buffer_bytes);
    case ImageFormat::jpeg:
      return internal::jpeg_decode(bytes, max_buffer_bytes);
    case ImageFormat::gif:
      return internal::gif_decode(bytes, max_buffer_bytes);
    case ImageFormat::webp:
      return internal::webp_decode(bytes, max_buffer_bytes);
    case ImageFormat::bmp:
      return internal::bmp_decode(bytes, max_buffer_bytes);
    case ImageFormat::tiff:
    case ImageFormat::unknown:
      break;
  }
  return not_decodable(format);
}

Result<Picture> decode_image_region(std::string_view bytes, ImageFormat format, const Region& region,
                                    uint64_t max_buffer_bytes) {
  if (format == ImageFormat::jpeg) {
    // A failed cut is dropped here, not returned; the whole decode below then supplies either the
    // pixels or the error.
    if (auto cut = internal::jpeg_decode_region(bytes, region, max_buffer_bytes)) return cut;
  }
  // The ceiling applies to the whole picture here, so even a small region fails when the full
  // picture is above it.
  auto picture = decode_image(bytes, format, max_buffer_bytes);
  if (!picture) return picture;
  // The region must lie inside the picture; this function does not check it, so the caller has to.
  return crop(*picture, region.x, region.y, region.width, region.height);
}

Result<std::string> encode_png(const Picture& picture) { return internal::png_encode(picture); }

Result<std::string> encode_jpeg(const Picture& rgb8, unsigned quality) { return internal::jpeg_encode(rgb8, quality); }

std::optional<std::string> recode_jpeg_region(std::string_view bytes, ImageFormat format, const Region& region,
                                              unsigned quality, uint64_t max_buffer_bytes) {
  if (format != ImageFormat::jpeg) return std::nullopt;
  return internal::jpeg_recode_region(bytes, region, quality, max_buffer_bytes);
}

}  // namespace tarvo::tools_image
