// The picture facility: format detection, and each decoder on a tiny file of its format
// (layout, size, a pixel that shows the decoder read the right place), the encoders'
// round trips in every layout, and damaged files as errors, never crashes.
#include "tools_image/image_codecs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <tuple>

#include "tests/support/result_matchers.h"
#include "tests/tools_image/image_fixtures.h"

namespace tarvo::tools_image {
namespace {

using namespace testing;
using Rgba = std::array<int, 4>;

// The content decides first and the path counts only when no signature matches, so several rows
// pair the head of one format with the extension of another. The explicit lengths 16 and 4 keep
// the NUL bytes inside those literals; a plain conversion to std::string would stop at the first
// one.
TEST(ImageFormat, SignatureBeforeExtension) {
  const struct {
    const char* name;
    std::string head;
    std::string path;
    ImageFormat expected;
  } cases[] = {
      {"PNG named .jpg", png_of(filled(1, 1, Layout::grey, 8, {0})), "a.jpg", ImageFormat::png},
      {"JPEG named .png", "\xff\xd8\xff\xe0", "a.png", ImageFormat::jpeg},
      {"GIF89a", "GIF89a", "a", ImageFormat::gif},
      {"WebP", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "a", ImageFormat::webp},
      // RIFF alone is a WAV or AVI as much as a WebP.
      {"RIFF of another kind", std::string("RIFF\0\0\0\0WAVEfmt ", 16), "a.bmp", ImageFormat::bmp},
      {"BMP", "BM", "a", ImageFormat::bmp},
      {"TIFF", std::string("II*\0", 4), "a.png", ImageFormat::tiff},
      {"no signature: extension, any case", "????", "x/Foto.JPEG", ImageFormat::jpeg},
      {"no signature, no known extension", "????", "x/a.txt", ImageFormat::unknown},
      // A leading dot starts a name, not an extension.
      {"hidden name", "????", "x/.png", ImageFormat::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_image_format(c.head, c.path), c.expected) << c.name;
}

TEST(ImageDecoders, EachFormatInItsLayout) {
  // The pixel at (2,1) is the last of the 3x2 picture and the only one with its own colour, so a
  // decoder that flips the rows or steps by a wrong stride returns the fill colour instead. In the
  // 24-bit BMP a row is 9 bytes padded to 12, and the rows are stored bottom-up, so both are
  // exercised.
  Picture rgba = filled(3, 2, Layout::rgba, 8, {10, 20, 30, 40});
  set_pixel(rgba, 2, 1, {200, 100, 50, 255});
  Picture rgb = filled(3, 2, Layout::rgb, 8, {10, 20, 30});
  set_pixel(rgb, 2, 1, {200, 100, 50});
  // bmp_of takes four bytes per pixel for both variants and leaves the alpha byte out of the
  // 24-bit one, so this one buffer serves both BMP rows.
  std::vector<uint8_t> rgba_bytes(rgba.pixels.begin(), rgba.pixels.end());

  const struct {
    const char* name;
    std::string bytes;
    ImageFormat format;
    uint32_t width, height;
    Layout layout;
    unsigned depth;
    // The pixel at (x, y) in 8-bit RGBA.
    uint32_t x, y;
    // Grey is spread over the three colour channels and a layout without alpha reads as 255: grey
    // 7 with alpha 9 becomes {7, 7, 7, 9}, and a 16-bit grey sample of 0xffff becomes {255, 255,
    // 255, 255}.
    Rgba expected;
  } cases[] = {
      {"PNG RGBA", png_of(rgba), ImageFormat::png, 3, 2, Layout::rgba, 8, 2, 1, {200, 100, 50, 255}},
      {"PNG grey 16", png_of(filled(2, 2, Layout::grey, 16, {0xffff})), ImageFormat::png, 2, 2, Layout::grey, 16, 1, 1,
       {255, 255, 255, 255}},
      {"PNG grey with alpha", png_of(filled(2, 1, Layout::grey_alpha, 8, {7, 9})), ImageFormat::png, 2, 1,
       Layout::grey_alpha, 8, 1, 0, {7, 7, 7, 9}},
      {"JPEG", jpeg_of(filled(8, 8, Layout::rgb, 8, {128, 64, 32})), ImageFormat::jpeg, 8, 8, Layout::rgb, 8, 3, 3,
       {128, 64, 32, 255}},
      {"BMP 24", bmp_of(3, 2, rgba_bytes, false), ImageFormat::bmp, 3, 2, Layout::rgb, 8, 2, 1, {200, 100, 50, 255}},
      {"BMP 32 with alpha mask", bmp_of(3, 2, rgba_bytes, true), ImageFormat::bmp, 3, 2, Layout::rgba, 8, 0, 0,
       {10, 20, 30, 40}},
      {"BMP colour table", bmp_palette_2x1(), ImageFormat::bmp, 2, 1, Layout::rgb, 8, 1, 0, {0x10, 0x20, 0x30, 255}},
      // The frame covers (1,1)-(2,2) of a 4x3 screen; outside it the canvas is transparent.
      {"GIF frame inside", gif_of(4, 3, {{1, 1, 2, 2, 2}}), ImageFormat::gif, 4, 3, Layout::rgba, 8, 2, 2,
       {0, 0, 255, 255}},
      {"GIF outside the frame", gif_of(4, 3, {{1, 1, 2, 2, 2}}), ImageFormat::gif, 4, 3, Layout::rgba, 8, 0, 0,
       {0, 0, 0, 0}},
      {"GIF transparent index", gif_of(2, 2, {{0, 0, 2, 2, 1}}), ImageFormat::gif, 2, 2, Layout::rgba, 8, 1, 1,
       {0, 0, 0, 0}},
      // Only the first frame counts: the second (white) never shows.
      {"GIF animation", gif_of(2, 2, {{0, 0, 2, 2, 0}, {0, 0, 2, 2, 3}}), ImageFormat::gif, 2, 2, Layout::rgba, 8, 1,
       1, {255, 0, 0, 255}},
      {"WebP RGB", webp_of(rgb), ImageFormat::webp, 3, 2, Layout::rgb, 8, 2, 1, {200, 100, 50, 255}},
      {"WebP RGBA", webp_of(rgba), ImageFormat::webp, 3, 2, Layout::rgba, 8, 0, 0, {10, 20, 30, 40}},
      {"WebP animation", animated_webp_of({filled(2, 2, Layout::rgba, 8, {255, 0, 0, 255}),
                                           filled(2, 2, Layout::rgba, 8, {0, 0, 255, 255})}),
       ImageFormat::webp, 2, 2, Layout::rgba, 8, 1, 1, {255, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is read on its own and again as part of decoding; both must give the same numbers,
    // because callers can judge a picture by its size before they decode it.
    auto size = read_image_dimensions(c.bytes, c.format);
    // A failed ASSERT_OK leaves the whole test, not just this row, which keeps the lines below
    // from dereferencing an empty result.
    ASSERT_OK(size);
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
    // The ceiling of 1 MiB is far above the largest picture here, the 8x8 RGB JPEG with 192 bytes,
    // so it plays no part in this test.
    auto picture = decode_image(c.bytes, c.format, uint64_t{1} << 20);
    ASSERT_OK(picture);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(picture->layout, c.layout);
    EXPECT_EQ(picture->bit_depth, c.depth);
    // Four bytes per pixel whatever the picture's own layout: a row 3 pixels wide takes 12 bytes,
    // and x = 2 starts at byte 8.
    std::vector<uint8_t> row(size_t{c.width} * 4);
    row_to_rgba8(*picture, c.y, row.data());
    const uint8_t* px = row.data() + size_t{c.x} * 4;
    // JPEG is lossy: a flat colour comes back within a few steps.
    for (unsigned ch = 0; ch < 4; ++ch) EXPECT_NEAR(px[ch], c.expected[ch], 3) << "channel " << ch;
  }
}

TEST(ImageDecoders, DamagedFilesAreErrors) {
  // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20 also removes the last 8 bytes of
  // the chunk before it.
  const std::string png = png_of(filled(16, 16, Layout::rgb, 8, {1, 2, 3}));
  const std::string jpeg = jpeg_of(filled(16, 16, Layout::rgb, 8, {1, 2, 3}));
  Picture rgba = filled(4, 4, Layout::rgba, 8, {1, 2, 3, 4});
  // At 24 bits the pixel data is 4 rows of 12 bytes. Cutting 10 of the 48 leaves three full rows
  // and 2 bytes, and since rows are stored bottom-up, it is the top row of the picture that is
  // incomplete.
  const std::string bmp = bmp_of(4, 4, std::vector<uint8_t>(rgba.pixels.begin(), rgba.pixels.end()), false);
  const std::string gif = gif_of(4, 4, {{0, 0, 4, 4, 0}});
  const std::string webp = webp_of(rgba);
  const struct {
    const char* name;
    std::string bytes;
    ImageFormat format;
  } cases[] = {
      {"PNG cut in its data", png.substr(0, png.size() - 20), ImageFormat::png},
      {"JPEG cut", jpeg.substr(0, jpeg.size() / 2), ImageFormat::jpeg},
      {"BMP rows missing", bmp.substr(0, bmp.size() - 10), ImageFormat::bmp},
      {"GIF cut", gif.substr(0, gif.size() - 8), ImageFormat::gif},
      {"WebP cut", webp.substr(0, webp.size() - 8), ImageFormat::webp},
      {"TIFF", std::string("II*\0\x08\0\0\0", 8), ImageFormat::tiff},
  };
  for (const auto& c : cases) {
    auto size = read_image_dimensions(c.bytes, c.format);
    auto picture = decode_image(c.bytes, c.format, uint64_t{1} << 20);
    // Damage may show in the header or only in the pixels, so one failing call is enough. Both
    // calls run for every row, even when the first has failed, so each has to survive the damaged
    // bytes.
    EXPECT_FALSE(size.ok() && picture.ok()) << c.name;
  }
}

TEST(ImageDecoders, CeilingIsCheckedBeforeTheBuffer) {
  // 8192 x 8193 of 16-bit RGBA needs 536,936,448 bytes: the header alone says so.
  const std::string png = png_header_only(8192, 8193, 16, 6);
  // The limit is exactly 8192 x 8192 x 8 bytes, so the one extra row of 65,536 bytes goes over it.
  // The file has no pixel data, so the exact message below also shows that the ceiling was
  // reported before missing data could be.
  auto picture = decode_image(png, ImageFormat::png, 536'870'912);
  ASSERT_FALSE(picture.ok());
  EXPECT_EQ(picture.error(), "decoded picture needs 536936448 bytes, above the limit of 536870912");

  Picture rgba = filled(4, 4, Layout::rgba, 8, {1, 2, 3, 4});
  const std::string bmp = bmp_of(4, 4, std::vector<uint8_t>(rgba.pixels.begin(), rgba.pixels.end()), true);
  const std::string gif = gif_of(4, 4, {{0, 0, 4, 4, 0}});
  for (const auto& [name, bytes, format] : {std::tuple{"BMP", bmp, ImageFormat::bmp},
                                            std::tuple{"GIF", gif, ImageFormat::gif},
                                            std::tuple{"WebP", webp_of(rgba), ImageFormat::webp},
                                            std::tuple{"JPEG", jpeg_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3})),
                                                       ImageFormat::jpeg}}) {
    // A 4x4 picture takes 64 bytes as RGBA and 48 as RGB, which is what the JPEG decodes to. 47 is
    // one below the smaller figure, so all four decoders have to refuse.
    auto small = decode_image(bytes, format, 47);
    ASSERT_FALSE(small.ok()) << name;
    EXPECT_EQ(small.error(), "decoded picture needs " + std::to_string(format == ImageFormat::jpeg ? 48 : 64) +
                                 " bytes, above the limit of 47")
        << name;
  }
}

TEST(ImageEncoders, PngKeepsEveryLayoutAndDepth) {
  for (Layout layout : {Layout::grey, Layout::grey_alpha, Layout::rgb, Layout::rgba}) {
    for (unsigned depth : {8u, 16u}) {
      Picture p = make_picture(3, 2, layout, depth);
      // 37 is odd, so the values do not repeat within 256 bytes, and the largest picture here has
      // 48. Swapped channels, rows or the two bytes of a 16-bit sample therefore all change the
      // comparison.
      for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 37 + 1);
      auto back = decode_image(png_of(p), ImageFormat::png, 1 << 20);
      ASSERT_OK(back);
      EXPECT_EQ(back->layout, layout);
      EXPECT_EQ(back->bit_depth, depth);
      // PNG is lossless, so the bytes are compared exactly, without the tolerance the JPEG rows
      // need.
      EXPECT_EQ(back->pixels, p.pixels) << "layout " << channel_count(layout) << " depth " << depth;
    }
  }
}

TEST(ImageEncoders, JpegSidesAndQuality) {
  // Zero and 65536 lie just outside the two ends of the allowed range; a JPEG header stores each
  // side in 16 bits.
  EXPECT_EQ(encode_jpeg(make_picture(0, 5, Layout::rgb, 8), 90).error(), "width and height must lie between 1 and 65535");
  EXPECT_EQ(encode_jpeg(make_picture(65536, 1, Layout::rgb, 8), 90).error(),
            "width and height must lie between 1 and 65535");
  Picture p = make_picture(64, 64, Layout::rgb, 8);
  // An uneven pattern (0, 138, 25, ...) gives the encoder detail to throw away. On a flat picture,
  // quality would hardly change the size and the last check would mean little.
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 7919 % 251);
  // 0 and 1 are one quality; 100 is the top.
  EXPECT_EQ(encode_jpeg(p, 0).value(), encode_jpeg(p, 1).value());
  // Values above 100 are clamped rather than refused, so the output is the same byte for byte.
  EXPECT_EQ(encode_jpeg(p, 100).value(), encode_jpeg(p, 250).value());
  EXPECT_LT(encode_jpeg(p, 1)->size(), encode_jpeg(p, 100)->size());
}

}  // namespace
}  // namespace tarvo::tools_image
