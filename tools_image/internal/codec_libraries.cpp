/*
 * Defines the five accessors the header declares, one for each codec library, by pairing its table
 * type and library file name with the list of functions to bind.
 */
#include "tools_image/internal/codec_libraries.h"

namespace tarvo::tools_image::internal {

TARVO_LIBRARY_TABLE(PngLibrary, libpng, "libpng16.so.16", TARVO_PNG_FUNCTIONS)
TARVO_LIBRARY_TABLE(JpegLibrary, libjpeg, "libjpeg.so.62", TARVO_JPEG_FUNCTIONS)
TARVO_LIBRARY_TABLE(GifLibrary, giflib, "libgif.so.7", TARVO_GIF_FUNCTIONS)
TARVO_LIBRARY_TABLE(WebpLibrary, libwebp, "libwebp.so.7", TARVO_WEBP_FUNCTIONS)
TARVO_LIBRARY_TABLE(WebpDemuxLibrary, libwebpdemux, "libwebpdemux.so.2", TARVO_WEBP_DEMUX_FUNCTIONS)

}  // namespace tarvo::tools_image::internal
