// The picture facility: which format a file holds, its size read from the header alone,
// the decoding into a Picture, and the two encoders. Decoding works on bytes already in
// memory; opening files, levels and the tools' limits are image_files.h's. Error texts
// are the decoders' own (English, like the system's file errors), for the tools to put
// into their German messages.
//
// Decoded layouts: PNG keeps grey, grey with alpha, RGB or RGBA and 8 or 16 bits (a
// palette becomes RGB, or RGBA with a transparency chunk; grey below 8 bits becomes
// 8-bit grey; a transparent colour becomes an alpha channel). JPEG gives grey or RGB
// (CMYK converted). GIF gives its first frame as RGBA on a transparent canvas of the
// logical screen. WebP gives RGB or RGBA, the first frame of an animation as RGBA. BMP
// (uncompressed and bit-field forms of 1 to 32 bits) gives RGB, or RGBA with an alpha
// mask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image {

// Formats recognised by signature. Only the first five are decoded; tiff stands for
// formats that are recognised and refused.
enum class ImageFormat { png, jpeg, gif, webp, bmp, tiff, unknown };

// The format by the signature in the first 16 bytes; when none matches, by the file
// name's extension (png, jpg, jpeg, gif, webp, bmp, tif, tiff; any case); else unknown.
ImageFormat detect_image_format(std::string_view head, std::string_view path);

struct Dimensions {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Width and height from the header, without decoding pixels. Errors: an unknown or
// refused format ("image format not recognised", "TIFF pictures are not supported"), or
// the decoder's text for a damaged header.
Result<Dimensions> read_image_dimensions(std::string_view bytes, ImageFormat format);

// The whole picture. The decoded pixel buffer may need at most `max_buffer_bytes`; this
// is computed from the header before any buffer is allocated ("decoded picture needs {}
// bytes, above the limit of {}"), and handed to the decoders that allocate on their own.
Result<Picture> decode_image(std::string_view bytes, ImageFormat format, uint64_t max_buffer_bytes);

// A rectangle of a picture, lying inside it.
struct Region {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The pixels of `region` exactly as decode_image gives them there. A JPEG is decoded only
// as far as the region needs (its rows above are skipped, its rows below never read, and
// its columns cut early); the other formats are decoded whole and cut. Errors are
// decode_image's own: a JPEG whose cut cannot be decoded is decoded whole for them.
Result<Picture> decode_image_region(std::string_view bytes, ImageFormat format, const Region& region,
                                    uint64_t max_buffer_bytes);

// PNG in the picture's own layout and bit depth, zlib's default compression and libpng's
// default filtering. Error: libpng's text.
Result<std::string> encode_png(const Picture& picture);

// Baseline JFIF JPEG of an 8-bit RGB picture (callers convert first). Quality 0 and 1
// both mean 1; above 100 means 100. Error: "width and height must lie between 1 and
// 65535", or libjpeg's text.
Result<std::string> encode_jpeg(const Picture& rgb8, unsigned quality);

// The bytes encode_jpeg(decode_image_region(...)) gives for a colour JPEG, with the
// decoding and the encoding running at once on two threads. Nothing for other formats
// and grey JPEGs, or when a step fails: the caller then takes the two steps, which give
// the answers and errors.
std::optional<std::string> recode_jpeg_region(std::string_view bytes, ImageFormat format, const Region& region,
                                              unsigned quality, uint64_t max_buffer_bytes);

}  // namespace tarvo::tools_image
