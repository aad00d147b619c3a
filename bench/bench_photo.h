// What the picture benchmarks share: a generated photo-like picture (smooth gradients
// with fine noise, about like a photo for the JPEG coder) and whether a program is on
// PATH (ImageMagick's convert runs beside tarvo where it is installed). Header-only.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "tools_image/image_codecs.h"
#include "tools_image/picture.h"

namespace tarvo::bench {

inline tools_image::Picture photo_picture(uint32_t width, uint32_t height) {
  tools_image::Picture p = tools_image::make_picture(width, height, tools_image::Layout::rgb, 8);
  std::mt19937 rng(42);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = p.pixels.data() + size_t{y} * p.row_bytes();
    for (uint32_t x = 0; x < width; ++x) {
      const int noise = static_cast<int>(rng() % 17) - 8;
      row[3 * x] = static_cast<uint8_t>(std::clamp(int(uint64_t{x} * 255 / width) + noise, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(int(uint64_t{y} * 255 / height) + noise, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp(int((x + y) % 512 / 2) + noise, 0, 255));
    }
  }
  return p;
}

// The same picture as a JPEG at quality 90.
inline std::string photo_jpeg(uint32_t width, uint32_t height) {
  auto bytes = tools_image::encode_jpeg(photo_picture(width, height), 90);
  if (!bytes) std::abort();
  return std::move(bytes).value();
}

inline bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string rest = path;
  for (size_t at = 0; at <= rest.size();) {
    size_t colon = rest.find(':', at);
    if (colon == std::string::npos) colon = rest.size();
    if (::access((rest.substr(at, colon - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = colon + 1;
  }
  return false;
}

}  // namespace tarvo::bench
