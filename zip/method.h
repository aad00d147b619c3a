// The compression methods a ZIP member may be stored with, as numbered in the member's
// headers. Only these four are read and written; every other number (and encryption)
// makes that member unreadable, not the archive.
#pragma once

#include <cstdint>

namespace tarvo::zip {

inline constexpr uint16_t kStored = 0;
inline constexpr uint16_t kDeflated = 8;  // raw deflate, no zlib wrapper
inline constexpr uint16_t kBzip2 = 12;    // one complete bzip2 stream ("BZh...")
inline constexpr uint16_t kZstd = 93;     // one or more Zstandard frames

// True for the four methods above.
constexpr bool is_supported_method(uint16_t method) {
  return method == kStored || method == kDeflated || method == kBzip2 || method == kZstd;
}

}  // namespace tarvo::zip
