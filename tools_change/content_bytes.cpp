#include "tools_change/content_bytes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/base64.h"
#include "core/unicode.h"

namespace tarvo::tools_change {
namespace {

bool is_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

Result<std::string> decode_base64_content(std::string_view content) {
  constexpr std::string_view kDataUrlMark = ";base64,";
  if (size_t mark = content.find(kDataUrlMark); mark != std::string_view::npos) {
    content.remove_prefix(mark + kDataUrlMark.size());
  }
  std::string cleaned;
  cleaned.reserve(content.size() + 2);
  for (char c : content) {
    if (is_alphabet(c)) cleaned += c;
  }
  const size_t kept = cleaned.size();
  switch (kept % 4) {
    case 1:
      return Error(fmt::format(
          "Base64-Laenge ungueltig: {} Zeichen (Rest 1 mod 4) - es ging mindestens ein Zeichen verloren, die Daten "
          "kamen beschaedigt an. Bitte erneut senden - fuer Binaerdateien zuverlaessiger: save_file_chunked (mit "
          "expected_bytes/expected_sha256) oder run_node_script.",
          kept));
    case 2: cleaned += "=="; break;
    case 3: cleaned += "="; break;
    default: break;
  }
  std::optional<std::string> bytes = core::base64_decode(cleaned);
  if (!bytes) {
    return Error(fmt::format("Base64-Dekodierung fehlgeschlagen: {} (bereinigte Laenge: {} Zeichen).",
                             "ungueltige Base64-Daten", kept));
  }
  return std::move(*bytes);
}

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
