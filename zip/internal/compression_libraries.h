// zlib, libbz2 and libzstd as tables of their functions, each library loaded the first
// time a ZIP member is packed, unpacked or checked, not by every start of the program:
// the server reads ZIP containers (Office documents) only for some calls. Their headers
// give the types and constants (platform/system_library.h).
#pragma once

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include "platform/system_library.h"

namespace tarvo::zip::internal {

// zlib's inflateInit2 and deflateInit2 are macros over the functions ending in "_".
#define TARVO_ZLIB_FUNCTIONS(X) X(crc32_z) X(deflate) X(deflateEnd) X(deflateInit2_) X(inflate) X(inflateEnd) X(inflateInit2_)
#define TARVO_BZIP2_FUNCTIONS(X)                                                                       \
  X(BZ2_bzCompress) X(BZ2_bzCompressEnd) X(BZ2_bzCompressInit) X(BZ2_bzDecompress) X(BZ2_bzDecompressEnd) \
  X(BZ2_bzDecompressInit)
#define TARVO_ZSTD_FUNCTIONS(X)                                                                             \
  X(ZSTD_CCtx_setParameter) X(ZSTD_compressStream2) X(ZSTD_createCCtx) X(ZSTD_createDCtx)                   \
  X(ZSTD_decompressStream) X(ZSTD_freeCCtx) X(ZSTD_freeDCtx) X(ZSTD_getErrorName) X(ZSTD_isError)

struct ZlibLibrary {
  TARVO_ZLIB_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct Bzip2Library {
  TARVO_BZIP2_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct ZstdLibrary {
  TARVO_ZSTD_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};

// Each loaded and bound on its first call, safe from any thread; a missing library or
// function ends the process (TARVO_LIBRARY_TABLE).
const ZlibLibrary& zlib();
const Bzip2Library& bzip2();
const ZstdLibrary& zstd();

}  // namespace tarvo::zip::internal
