// One decoder (and for PNG and JPEG one encoder) per format, behind image_codecs.h,
// which picks them by format. Each reads from bytes in memory; `max_buffer_bytes` is
// the ceiling of image_codecs.h's decode_image, checked before the pixel buffer exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tools_image/image_codecs.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image::internal {

Result<Dimensions> png_dimensions(std::string_view bytes);
Result<Picture> png_decode(std::string_view bytes, uint64_t max_buffer_bytes);
Result<std::string> png_encode(const Picture& picture);

Result<Dimensions> jpeg_dimensions(std::string_view bytes);
Result<Picture> jpeg_decode(std::string_view bytes, uint64_t max_buffer_bytes);
// Only the rows and columns of `region` (inside the picture) are turned into pixels.
Result<Picture> jpeg_decode_region(std::string_view bytes, const Region& region, uint64_t max_buffer_bytes);
Result<std::string> jpeg_encode(const Picture& rgb8, unsigned quality);
// jpeg_encode(jpeg_decode_region(...)) of a colour JPEG, decoding and encoding at once on
// two threads; nothing for a grey JPEG or when either step fails.
std::optional<std::string> jpeg_recode_region(std::string_view bytes, const Region& region, unsigned quality,
                                              uint64_t max_buffer_bytes);

Result<Dimensions> gif_dimensions(std::string_view bytes);
Result<Picture> gif_decode(std::string_view bytes, uint64_t max_buffer_bytes);

Result<Dimensions> webp_dimensions(std::string_view bytes);
Result<Picture> webp_decode(std::string_view bytes, uint64_t max_buffer_bytes);

Result<Dimensions> bmp_dimensions(std::string_view bytes);
Result<Picture> bmp_decode(std::string_view bytes, uint64_t max_buffer_bytes);

// "decoded picture needs {need} bytes, above the limit of {limit}" when `need` exceeds
// the ceiling; nothing otherwise.
Result<void> check_buffer_ceiling(uint64_t need, uint64_t max_buffer_bytes);

}  // namespace tarvo::tools_image::internal
