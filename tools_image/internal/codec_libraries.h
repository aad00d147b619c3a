// libpng, libjpeg, giflib, libwebp and libwebpdemux as tables of their functions, each
// library loaded the first time a picture of its format is read or written, not by
// every start of the server: only the picture tools need them. Their headers give the
// types and constants (platform/system_library.h). Where a header wraps a function in a
// macro or an inline function, the wrapped function is listed and called instead:
// png_jmpbuf is png_set_longjmp_fn, jpeg_create_(de)compress is
// jpeg_Create(De)compress, WebPGetFeatures and WebPDemux are their "Internal" forms.
#pragma once

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/system_library.h"

namespace tarvo::tools_image::internal {

#define TARVO_PNG_FUNCTIONS(X)                                                                                   \
  X(png_create_info_struct) X(png_create_read_struct) X(png_create_write_struct) X(png_destroy_read_struct)      \
  X(png_destroy_write_struct) X(png_error) X(png_get_bit_depth) X(png_get_color_type) X(png_get_error_ptr)        \
  X(png_get_image_height) X(png_get_image_width) X(png_get_io_ptr) X(png_longjmp) X(png_read_end)               \
  X(png_read_info) X(png_read_row) X(png_read_update_info) X(png_set_IHDR) X(png_set_expand)                    \
  X(png_set_interlace_handling) X(png_set_longjmp_fn) X(png_set_read_fn) X(png_set_swap) X(png_set_user_limits) \
  X(png_set_write_fn) X(png_write_end) X(png_write_info) X(png_write_row)
#define TARVO_JPEG_FUNCTIONS(X)                                                                               \
  X(jpeg_CreateCompress) X(jpeg_CreateDecompress) X(jpeg_crop_scanline) X(jpeg_destroy_compress)             \
  X(jpeg_destroy_decompress) X(jpeg_finish_compress) X(jpeg_finish_decompress) X(jpeg_mem_dest) X(jpeg_mem_src) X(jpeg_read_header)     \
  X(jpeg_read_scanlines) X(jpeg_set_defaults) X(jpeg_set_quality) X(jpeg_skip_scanlines) X(jpeg_start_compress) \
  X(jpeg_start_decompress) X(jpeg_std_error) X(jpeg_write_scanlines)
#define TARVO_GIF_FUNCTIONS(X)                                                                           \
  X(DGifCloseFile) X(DGifExtensionToGCB) X(DGifGetExtension) X(DGifGetExtensionNext) X(DGifGetImageDesc) \
  X(DGifGetLine) X(DGifGetRecordType) X(DGifOpen) X(GifErrorString)
#define TARVO_WEBP_FUNCTIONS(X) X(WebPDecodeRGBAInto) X(WebPDecodeRGBInto) X(WebPGetFeaturesInternal)
#define TARVO_WEBP_DEMUX_FUNCTIONS(X) \
  X(WebPDemuxDelete) X(WebPDemuxGetFrame) X(WebPDemuxInternal) X(WebPDemuxReleaseIterator)

struct PngLibrary {
  TARVO_PNG_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct JpegLibrary {
  TARVO_JPEG_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct GifLibrary {
  TARVO_GIF_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct WebpLibrary {
  TARVO_WEBP_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct WebpDemuxLibrary {
  TARVO_WEBP_DEMUX_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};

// Each loaded and bound on its first call, safe from any thread; a missing library or
// function ends the process (TARVO_LIBRARY_TABLE).
const PngLibrary& libpng();
const JpegLibrary& libjpeg();
const GifLibrary& giflib();
const WebpLibrary& libwebp();
const WebpDemuxLibrary& libwebpdemux();

}  // namespace tarvo::tools_image::internal
