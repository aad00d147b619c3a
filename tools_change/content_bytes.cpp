#include "tools_change/content_bytes.h"

#include <algorithm>
#include <array>

#include "core/unicode.h"

namespace tarvo::tools_change {

bool digest_matches(std::string_view expected, const std::string& actual) {
  return core::to_lower(core::trim_white_space(expected)) == actual;
}

bool is_uneditable_binary_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 37> kFormats = {
      "pdf",  "png",  "jpg", "jpeg", "gif", "bmp", "ico", "webp", "tiff",  "tif", "exe", "dll",  "so",
      "dylib", "zip", "rar", "7z",   "tar", "gz",  "bz2", "xz",   "mp3",   "mp4", "avi", "mov",  "mkv",
      "wav",  "flac", "ogg", "webm", "woff", "woff2", "ttf", "otf", "eot", "sqlite", "db"};
  return std::find(kFormats.begin(), kFormats.end(), extension) != kFormats.end();
}

}  // namespace tarvo::tools_change
