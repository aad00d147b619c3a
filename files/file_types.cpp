#include "files/file_types.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/unicode.h"
#include "platform/utf8.h"

namespace tarvo::files {
namespace {

using Row = std::pair<std::string_view, std::string_view>;

constexpr std::string_view kOctetStream = "application/octet-stream";

constexpr std::array kMimeTable = {
    Row{"txt", "text/plain"}, Row{"md", "text/plain"}, Row{"log", "text/plain"}, Row{"cfg", "text/plain"},
    Row{"ini", "text/plain"}, Row{"toml", "text/plain"}, Row{"yaml", "text/plain"}, Row{"yml", "text/plain"},
    Row{"html", "text/html"}, Row{"htm", "text/html"},
    Row{"css", "text/css"},
    Row{"js", "text/javascript"}, Row{"mjs", "text/javascript"},
    Row{"ts", "text/typescript"}, Row{"tsx", "text/typescript"},
    Row{"json", "application/json"},
    Row{"xml", "application/xml"},
    Row{"csv", "text/csv"},
    Row{"rs", "text/x-rust"},
    Row{"py", "text/x-python"},
    Row{"java", "text/x-java"},
    Row{"c", "text/x-c"}, Row{"h", "text/x-c"},
    Row{"cpp", "text/x-c++"}, Row{"hpp", "text/x-c++"}, Row{"cc", "text/x-c++"},
    Row{"sh", "text/x-shellscript"}, Row{"bash", "text/x-shellscript"},
    Row{"sql", "text/x-sql"},
    Row{"pdf", "application/pdf"},
    Row{"jpg", "image/jpeg"}, Row{"jpeg", "image/jpeg"},
    Row{"png", "image/png"},
    Row{"gif", "image/gif"},
    Row{"svg", "image/svg+xml"},
    Row{"webp", "image/webp"},
    Row{"ico", "image/x-icon"},
    Row{"bmp", "image/bmp"},
    Row{"tiff", "image/tiff"}, Row{"tif", "image/tiff"},
    Row{"avif", "image/avif"},
    Row{"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    Row{"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    Row{"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    Row{"doc", "application/msword"},
    Row{"xls", "application/vnd.ms-excel"},
    Row{"ppt", "application/vnd.ms-powerpoint"},
    Row{"zip", "application/zip"},
    Row{"tar", "application/x-tar"},
    Row{"gz", "application/gzip"}, Row{"gzip", "application/gzip"},
    Row{"7z", "application/x-7z-compressed"},
    Row{"rar", "application/vnd.rar"},
    Row{"mp3", "audio/mpeg"},
    Row{"wav", "audio/wav"},
    Row{"ogg", "audio/ogg"},
    Row{"mp4", "video/mp4"},
    Row{"webm", "video/webm"},
    Row{"avi", "video/x-msvideo"},
    Row{"mov", "video/quicktime"},
    Row{"woff", "font/woff"},
    Row{"woff2", "font/woff2"},
    Row{"ttf", "font/ttf"},
    Row{"otf", "font/otf"},
};

constexpr std::array<std::string_view, 38> kBinaryExtensions = {
    "png", "jpg", "jpeg", "gif", "webp", "bmp", "ico", "tiff", "tif", "avif", "pdf",  "doc",  "docx",
    "xls", "xlsx", "ppt", "pptx", "zip", "tar", "gz", "gzip", "7z", "rar", "mp3", "wav", "ogg",
    "mp4", "webm", "avi", "mov", "woff", "woff2", "ttf", "otf", "exe", "dll", "so", "dylib",
};

constexpr std::array<std::string_view, 6> kOfficeExtensions = {"docx", "xlsx", "pptx", "odt", "ods", "odp"};

constexpr std::array<std::string_view, 4> kImageContentTypes = {"image/png", "image/jpeg", "image/gif", "image/webp"};

template <class Array>
bool contains(const Array& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string lower_extension(std::string_view path) {
  // "\" separates too, as in the normal form of paths (core/path_forms.h).
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return core::to_lower(platform::to_valid_utf8(name.substr(dot + 1)));
}

std::string mime_for_path(std::string_view path) {
  std::string ext = lower_extension(path);
  for (const auto& [e, mime] : kMimeTable) {
    if (e == ext) return std::string(mime);
  }
  return std::string(kOctetStream);
}

bool is_text_mime(std::string_view mime) {
  return mime.starts_with("text/") || mime == "application/json" || mime == "application/xml" ||
         mime == "image/svg+xml";
}

bool is_binary_extension(std::string_view path) { return contains(kBinaryExtensions, lower_extension(path)); }

bool is_office_extension(std::string_view lower_ext) { return contains(kOfficeExtensions, lower_ext); }

bool is_image_content_mime(std::string_view mime) { return contains(kImageContentTypes, mime); }

ReadKind read_kind_for_path(std::string_view path) {
  std::string mime = mime_for_path(path);
  if (is_text_mime(mime)) return ReadKind::text;
  if (is_office_extension(lower_extension(path))) return ReadKind::office;
  if (is_image_content_mime(mime)) return ReadKind::image;
  return ReadKind::binary;
}

}  // namespace tarvo::files
