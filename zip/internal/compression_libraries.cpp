#include "zip/internal/compression_libraries.h"

namespace tarvo::zip::internal {

const ZlibLibrary& zlib() {
  static const ZlibLibrary loaded = [] {
    const char* file_name = "libz.so.1";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    ZlibLibrary table;
    TARVO_ZLIB_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

const Bzip2Library& bzip2() {
  static const Bzip2Library loaded = [] {
    const char* file_name = "libbz2.so.1.0";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    Bzip2Library table;
    TARVO_BZIP2_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

const ZstdLibrary& zstd() {
  static const ZstdLibrary loaded = [] {
    const char* file_name = "libzstd.so.1";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    ZstdLibrary table;
    TARVO_ZSTD_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

}  // namespace tarvo::zip::internal
