// Tiny pictures made in the test, one maker per format: PNG and JPEG through our own
// encoders, GIF through giflib's encoder, WebP (still and animated) through libwebp's,
// BMP and damaged PNG headers written byte by byte.
#pragma once

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools_image/image_codecs.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image::testing {

// A picture whose every pixel is `pixel` (channels of the layout, samples of the depth).
inline Picture filled(uint32_t width, uint32_t height, Layout layout, unsigned depth, std::vector<uint16_t> pixel) {
  Picture p = make_picture(width, height, layout, depth);
  const size_t channels = channel_count(layout);
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    for (size_t c = 0; c < channels; ++c) {
      if (depth == 16) {
        std::memcpy(p.pixels.data() + (i * channels + c) * 2, &pixel[c], 2);
      } else {
        p.pixels[i * channels + c] = static_cast<uint8_t>(pixel[c]);
      }
    }
  }
  return p;
}

// Sets one 8-bit pixel (as many channels as the layout has).
inline void set_pixel(Picture& p, uint32_t x, uint32_t y, std::vector<uint8_t> value) {
  std::memcpy(p.pixels.data() + (size_t{y} * p.width + x) * channel_count(p.layout), value.data(), value.size());
}

inline std::string png_of(const Picture& p) { return encode_png(p).value(); }
inline std::string jpeg_of(const Picture& p) { return encode_jpeg(to_rgb8(p), 95).value(); }

inline uint32_t crc32_of(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string png_chunk(const std::string& type, const std::string& data) {
  return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32_of(type + data));
}

// A PNG that holds only its signature, a header chunk with this size and layout, and an
// empty image-data chunk: the size is readable, the pixels are not.
inline std::string png_header_only(uint32_t width, uint32_t height, int depth = 8, int colour_type = 0) {
  std::string ihdr = be32(width) + be32(height);
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(colour_type);
  ihdr += std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", "");
}

// A BMP of 24 bits, or of 32 bits with an alpha bit field (BITMAPV4 header), bottom-up;
// `rgba` holds 4 bytes per pixel, rows top to bottom.
inline std::string bmp_of(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, bool with_alpha) {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint32_t dib = with_alpha ? 108 : 40;
  const uint32_t bits = with_alpha ? 32 : 24;
  const uint32_t stride = (bits * width + 31) / 32 * 4;
  std::string pixels;
  for (uint32_t row = height; row-- > 0;) {
    std::string line;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = rgba.data() + (size_t{row} * width + x) * 4;
      line += {char(p[2]), char(p[1]), char(p[0])};
      if (with_alpha) line += char(p[3]);
    }
    line.resize(stride, '\0');
    pixels += line;
  }
  std::string header = le32(dib) + le32(width) + le32(height) + le16(1) + le16(bits) + le32(with_alpha ? 3 : 0) +
                       le32(static_cast<uint32_t>(pixels.size())) + le32(2835) + le32(2835) + le32(0) + le32(0);
  if (with_alpha) {
    header += le32(0x00ff0000) + le32(0x0000ff00) + le32(0x000000ff) + le32(0xff000000);
    header.resize(dib, '\0');
  }
  const uint32_t offset = 14 + dib;
  return "BM" + le32(offset + static_cast<uint32_t>(pixels.size())) + le32(0) + le32(offset) + header + pixels;
}

// An 8-bit BMP with a two-colour table: index 0 black, index 1 (0x10, 0x20, 0x30).
inline std::string bmp_palette_2x1() {
  std::string header("\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x08\0\0\0\0\0\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\x02\0\0\0\0\0\0\0",
                     40);
  std::string palette("\0\0\0\0\x30\x20\x10\0", 8);
  std::string pixels("\x00\x01\0\0", 4);
  const uint32_t offset = 14 + 40 + 8;
  std::string file = "BM";
  file += std::string{char(offset + 4), 0, 0, 0} + std::string(4, '\0') + std::string{char(offset), 0, 0, 0};
  return file + header + palette + pixels;
}

// A GIF with a logical screen of `screen` pixels and one frame per entry of `frames`, each
// frame (left, top, width, height) filled with colour index `index`; index 1 is declared
// transparent in every frame. Colours: 0 red, 1 green, 2 blue, 3 white.
struct GifFrame {
  int left, top, width, height, index;
};
inline std::string gif_of(int screen_width, int screen_height, const std::vector<GifFrame>& frames) {
  std::string out;
  auto write = [](GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screen_width, screen_height, 2, 0, map);
  for (const GifFrame& f : frames) {
    GraphicsControlBlock control{};
    control.TransparentColor = 1;
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(f.width), static_cast<GifPixelType>(f.index));
    for (int y = 0; y < f.height; ++y) EGifPutLine(gif, line.data(), f.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A lossless still WebP of an 8-bit RGB or RGBA picture.
inline std::string webp_of(const Picture& p) {
  uint8_t* data = nullptr;
  const int stride = static_cast<int>(p.row_bytes());
  const size_t size = p.layout == Layout::rgba
                          ? WebPEncodeLosslessRGBA(p.pixels.data(), int(p.width), int(p.height), stride, &data)
                          : WebPEncodeLosslessRGB(p.pixels.data(), int(p.width), int(p.height), stride, &data);
  std::string out(reinterpret_cast<const char*>(data), size);
  WebPFree(data);
  return out;
}

// A lossless animated WebP of 8-bit RGBA frames of one size.
inline std::string animated_webp_of(const std::vector<Picture>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(frames[0].width), int(frames[0].height), &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const Picture& f : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = int(f.width);
    picture.height = int(f.height);
    WebPPictureImportRGBA(&picture, f.pixels.data(), int(f.row_bytes()));
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  std::string out(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

}  // namespace tarvo::tools_image::testing
