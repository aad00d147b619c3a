// Decoding a rectangle of a JPEG without the rest must give the very pixels a whole decode
// gives there: every chroma subsampling, progressive, grey and Adobe CMYK files, with
// rectangles on every edge, across block borders, and of one pixel. The files are made
// with libjpeg's own encoder, which (unlike ours) sets sampling factors and colour spaces.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools_image/image_codecs.h"
#include "tools_image/internal/codecs.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image {
namespace {

enum class Kind { ycc, grey, cmyk };

struct Encoding {
  const char* name;
  Kind kind;
  int h_samp;  // of the first component; the others are 1 x 1
  int v_samp;
  bool progressive;
};

// Smooth ramps with a little texture, so that subsampled colour differs from its
// neighbours and a wrong edge shows.
std::string jpeg_file(const Encoding& e, unsigned width, unsigned height) {
  const int components = e.kind == Kind::grey ? 1 : e.kind == Kind::cmyk ? 4 : 3;
  std::vector<unsigned char> pixels(size_t{width} * height * components);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        pixels[(size_t{y} * width + x) * components + c] =
            static_cast<unsigned char>((x * (3 + c) + y * (5 - c) + ((x * y) % 7) * 9) & 0xff);
      }
    }
  }
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = e.kind == Kind::grey ? JCS_GRAYSCALE : e.kind == Kind::cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (e.kind == Kind::cmyk) info.write_Adobe_marker = TRUE;
  info.comp_info[0].h_samp_factor = e.h_samp;
  info.comp_info[0].v_samp_factor = e.v_samp;
  for (int c = 1; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (e.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    JSAMPROW row = pixels.data() + size_t{info.next_scanline} * width * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string file(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return file;
}

TEST(JpegRegion, SameAsCuttingTheWholePicture) {
  const Encoding encodings[] = {
      {"4:2:0", Kind::ycc, 2, 2, false}, {"4:2:2", Kind::ycc, 2, 1, false},
      {"4:4:0", Kind::ycc, 1, 2, false}, {"4:4:4", Kind::ycc, 1, 1, false},
      {"4:1:1", Kind::ycc, 4, 1, false}, {"4:2:0 progressive", Kind::ycc, 2, 2, true},
      {"grey", Kind::grey, 1, 1, false}, {"CMYK", Kind::cmyk, 2, 2, false},
  };
  constexpr unsigned kWidth = 203, kHeight = 141;  // not whole blocks either way
  const Region regions[] = {
      {0, 0, kWidth, kHeight},   {0, 0, 1, 1},       {kWidth - 1, kHeight - 1, 1, 1},
      {57, 39, 64, 48},          {16, 16, 16, 16},   {15, 17, 34, 33},
      {0, 70, kWidth, 1},        {100, 0, 1, kHeight}, {kWidth - 40, 0, 40, 30},
      {0, kHeight - 25, 33, 25}, {31, 47, 140, 90},
  };
  for (const Encoding& encoding : encodings) {
    const std::string file = jpeg_file(encoding, kWidth, kHeight);
    auto whole = decode_image(file, ImageFormat::jpeg, 1u << 30);
    ASSERT_TRUE(whole) << encoding.name << ": " << whole.error();
    for (const Region& r : regions) {
      SCOPED_TRACE(testing::Message() << encoding.name << " at " << r.x << "," << r.y << " " << r.width << "x"
                                      << r.height);
      // The cutting decoder itself, not the whole decode that stands in when it fails.
      auto cut = internal::jpeg_decode_region(file, r, 1u << 30);
      ASSERT_TRUE(cut) << cut.error();
      const Picture expected = crop(*whole, r.x, r.y, r.width, r.height);
      EXPECT_EQ(cut->width, expected.width);
      EXPECT_EQ(cut->height, expected.height);
      EXPECT_EQ(cut->layout, expected.layout);
      EXPECT_TRUE(cut->pixels == expected.pixels);
      // Decoding and encoding at once gives the bytes of the two steps one after the other.
      auto recoded = recode_jpeg_region(file, ImageFormat::jpeg, r, 85, 1u << 30);
      if (encoding.kind == Kind::grey) {
        EXPECT_FALSE(recoded);
      } else {
        ASSERT_TRUE(recoded);
        auto encoded = encode_jpeg(expected, 85);
        ASSERT_TRUE(encoded) << encoded.error();
        EXPECT_TRUE(*recoded == *encoded);
      }
    }
  }
}

TEST(JpegRegion, DamagedFilesGiveTheWholeDecodesError) {
  const std::string file = jpeg_file({"4:2:0", Kind::ycc, 2, 2, false}, 64, 64);
  // A broken header fails both ways with the same text; a ceiling below the cut refuses it.
  const std::string broken = file.substr(0, 30);
  auto whole = decode_image(broken, ImageFormat::jpeg, 1u << 30);
  auto cut = decode_image_region(broken, ImageFormat::jpeg, Region{0, 0, 8, 8}, 1u << 30);
  ASSERT_FALSE(whole);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), whole.error());
  EXPECT_FALSE(decode_image_region(file, ImageFormat::jpeg, Region{0, 0, 64, 64}, 100));
  // Where a step fails, recoding hands back nothing, so the caller's two steps give the error.
  EXPECT_FALSE(recode_jpeg_region(broken, ImageFormat::jpeg, Region{0, 0, 8, 8}, 90, 1u << 30));
  EXPECT_FALSE(recode_jpeg_region(file, ImageFormat::jpeg, Region{0, 0, 64, 64}, 90, 100));
  EXPECT_FALSE(recode_jpeg_region(file, ImageFormat::png, Region{0, 0, 64, 64}, 90, 1u << 30));
  // A file cut short in its scan is decoded as far as it goes (libjpeg fills the rest), both ways alike.
  const std::string short_file = file.substr(0, file.size() * 2 / 3);
  auto short_cut = decode_image_region(short_file, ImageFormat::jpeg, Region{3, 5, 50, 40}, 1u << 30);
  ASSERT_TRUE(short_cut) << short_cut.error();
  auto recoded = recode_jpeg_region(short_file, ImageFormat::jpeg, Region{3, 5, 50, 40}, 90, 1u << 30);
  ASSERT_TRUE(recoded);
  EXPECT_TRUE(*recoded == *encode_jpeg(*short_cut, 90));
}

}  // namespace
}  // namespace tarvo::tools_image
