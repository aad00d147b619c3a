/*
 * Ties each function table to the shared library that supplies it, named with its ABI version.
 */
#include "zip/internal/compression_libraries.h"

namespace tarvo::zip::internal {

TARVO_LIBRARY_TABLE(ZlibLibrary, zlib, "libz.so.1", TARVO_ZLIB_FUNCTIONS)
TARVO_LIBRARY_TABLE(Bzip2Library, bzip2, "libbz2.so.1.0", TARVO_BZIP2_FUNCTIONS)
TARVO_LIBRARY_TABLE(ZstdLibrary, zstd, "libzstd.so.1", TARVO_ZSTD_FUNCTIONS)

}  // namespace tarvo::zip::internal
