#include "tools_image/internal/codec_libraries.h"

namespace tarvo::tools_image::internal {

const PngLibrary& libpng() {
  static const PngLibrary loaded = [] {
    const char* file_name = "libpng16.so.16";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    PngLibrary table;
    TARVO_PNG_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

const JpegLibrary& libjpeg() {
  static const JpegLibrary loaded = [] {
    const char* file_name = "libjpeg.so.62";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    JpegLibrary table;
    TARVO_JPEG_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

const GifLibrary& giflib() {
  static const GifLibrary loaded = [] {
    const char* file_name = "libgif.so.7";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    GifLibrary table;
    TARVO_GIF_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

const WebpLibrary& libwebp() {
  static const WebpLibrary loaded = [] {
    const char* file_name = "libwebp.so.7";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    WebpLibrary table;
    TARVO_WEBP_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

const WebpDemuxLibrary& libwebpdemux() {
  static const WebpDemuxLibrary loaded = [] {
    const char* file_name = "libwebpdemux.so.2";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    WebpDemuxLibrary table;
    TARVO_WEBP_DEMUX_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

}  // namespace tarvo::tools_image::internal
