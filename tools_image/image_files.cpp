/*
 * Takes a picture tool from a path to pixels and from pixels to output bytes. Opening judges the
 * shared file, reads it into memory and checks its size from the header; the decoding steps then
 * work on those bytes and never return to the path. Output names and format words are derived from
 * path text alone, and the format word selects the encoder. Failures from the platform and the
 * codecs are wrapped into German messages on the way out.
 */
#include "tools_image/image_files.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "platform/safe_open.h"
#include "platform/utf8.h"
#include "tools_image/image_codecs.h"

namespace tarvo::tools_image {
namespace {

constexpr uint32_t kMaxDimensionArg = 40'000;

// The final component and the folder before it; trailing "/" are not part of the name.
struct PathParts {
  std::string_view folder;  // with its closing "/", or empty
  std::string_view name;
};
// The name is the tail of the trimmed path, so cutting its length off leaves the folder:
// "/a/b.png/" gives "/a/" and "b.png". Both are views into the caller's text, which must outlive
// them.
PathParts split_path(std::string_view path) {
  const std::string_view trimmed = core::without_trailing_slashes(path);
  const std::string_view name = core::last_name(trimmed);
  return {trimmed.substr(0, trimmed.size() - name.size()), name};
}

// Names that stand for a folder or for nothing. Without this test ".." would give the stem ".",
// because its last dot is at index 1.
bool names_no_file(std::string_view name) { return name.empty() || name == "." || name == ".." || name == "/"; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The shared opener returns either an error built by one of the three callbacks or the opened
// file. The checks after it run from cheap to costly: kind and size before reading, header before
// pixels.
Result<ImageSource> open_image_source(const std::string& path, const core::StateSnapshot& snapshot) {
  // Judged on what is really opened, then read from that descriptor only.
  auto opened = core::open_shared_file_or<Error>(
      path, snapshot, platform::OpenFor::kReading,
      {[&] { return Error(fmt::format("Zugriff verweigert (rot): {}", core::shown_path(path)), ErrorKind::kRefused); },
       [&] {
         return Error(fmt::format("Datei nicht in aktivem Tarvo-Ordner: {}", core::shown_path(path)),
                      ErrorKind::kRefused);
       },
       // Links followed: a dangling link counts as nothing there.
       [&](const core::SharedFileDenial&) {
         return Error(fmt::format("Datei nicht gefunden: {}", core::shown_path(path)));
       }});
  if (auto* refused = std::get_if<Error>(&opened)) return std::move(*refused);
  const platform::OpenedFile& file = std::get<core::OpenedSharedFile>(opened).file;
  // Comes before the size check, since a folder's size says nothing about a picture.
  if (file.kind() == platform::OpenedKind::kDirectory) return Error("Pfad ist ein Verzeichnis, keine Datei.");
  auto too_large = [](uint64_t size) {
    return Error(fmt::format("Bild zu gross ({}). Grenze: 80 MB.", core::format_size(size)));
  };
  // Refused before reading, so an oversized file is not loaded into memory.
  if (file.size() > kMaxImageFileBytes) return too_large(file.size());

  auto bytes = platform::read_opened_file(file);
  if (!bytes) return Error(fmt::format("Bild konnte nicht geoeffnet werden: {}", bytes.error()));
  // The file may have grown since it was opened.
  if (bytes->size() > kMaxImageFileBytes) return too_large(bytes->size());

  const ImageFormat format = detect_image_format(*bytes, path);
  auto dimensions = read_image_dimensions(*bytes, format);
  if (!dimensions) {
    return Error(fmt::format("Bildmasse nicht lesbar (kein unterstuetztes Bildformat?): {}", dimensions.error()));
  }
  // Widened before multiplying: 65,536 x 65,536 would wrap to 0 in 32 bits and pass the limit.
  if (uint64_t{dimensions->width} * dimensions->height > kMaxImagePixels) {
    return Error(fmt::format("Bild hat zu viele Bildpunkte ({} x {}). Grenze: 80 Millionen.", dimensions->width,
                             dimensions->height));
  }
  return ImageSource{std::move(*bytes), format, *dimensions};
}

namespace {

// Shared by the whole and the region decode, so both report a failure with the same wording.
Result<Picture> decoded_or_refused(Result<Picture> picture) {
  if (!picture) return Error(fmt::format("Bild konnte nicht gelesen werden: {}", picture.error()));
  return picture;
}

}  // namespace

Result<Picture> decode_image_source(const ImageSource& source) {
  return decoded_or_refused(decode_image(source.bytes, source.format, kMaxDecodedBytes));
}

Result<Picture> decode_image_source_region(const ImageSource& source, const Region& region) {
  return decoded_or_refused(decode_image_region(source.bytes, source.format, region, kMaxDecodedBytes));
}

std::optional<std::string> recode_image_source_region(const ImageSource& source, const Region& region,
                                                      std::string_view format, unsigned quality) {
  // Only the output word is judged here; recode_jpeg_region checks the source's format. Both must
  // be JPEG for the one-pass way.
  if (format != "jpg" && format != "jpeg") return std::nullopt;
  return recode_jpeg_region(source.bytes, source.format, region, quality, kMaxDecodedBytes);
}

Result<Picture> open_image_checked(const std::string& path, const core::StateSnapshot& snapshot,
                                   uint64_t* file_size) {
  auto source = open_image_source(path, snapshot);
  if (!source) return source.failure();
  // Set before decoding, so the caller has the size even when the pixels cannot be decoded. It
  // stays untouched when opening fails.
  if (file_size != nullptr) *file_size = source->bytes.size();
  return decode_image_source(*source);
}

std::string image_format_from_path(std::string_view path) {
  const std::string_view name = split_path(path).name;
  const size_t dot = name.rfind('.');
  // "foto" and ".foto" give "png" here, while "foto." goes on and gives an empty word, which
  // encode_image refuses.
  if (names_no_file(name) || dot == std::string_view::npos || dot == 0) return "png";
  // Lower-cased because encode_image compares the word exactly: "foto.JPG" must arrive there as
  // "jpg".
  return core::to_lower(platform::to_valid_utf8(name.substr(dot + 1)));
}

std::string image_output_path(const mcp::CallRecord& call, std::string_view source, std::string_view suffix,
                              std::string_view format) {
  // The blank test looks at the text as the caller gave it, but the decoded path is what is
  // returned. A blank target counts as absent.
  if (const mcp::CallTarget* target = call.target("ziel"); target && !core::trim_white_space(target->raw).empty()) {
    return target->path;
  }
  const PathParts parts = split_path(source);
  std::string stem = "bild";
  if (!names_no_file(parts.name)) {
    const size_t dot = parts.name.rfind('.');
    // Only the last extension goes: "/a/foto.v2.jpg" with suffix "zugeschnitten" and format "jpg"
    // becomes "/a/foto.v2-zugeschnitten.jpg". A name whose only dot leads it is kept whole.
    stem = std::string(dot == std::string_view::npos || dot == 0 ? parts.name : parts.name.substr(0, dot));
  }
  return fmt::format("{}{}-{}.{}", parts.folder, stem, suffix, format);
}

Result<std::string> encode_image(const Picture& picture, std::string_view format, unsigned quality) {
  if (format == "png") {
    auto bytes = encode_png(picture);
    if (!bytes) return Error(fmt::format("PNG-Kodierung fehlgeschlagen: {}", bytes.error()));
    return bytes;
  }
  // The converted picture is a temporary that lives until the end of the full expression, so it
  // outlasts the encoder call that reads it.
  if (format == "jpg" || format == "jpeg") {
    // A picture already in 8-bit RGB is encoded as it is, without a copy.
    auto bytes = picture.layout == Layout::rgb && picture.bit_depth == 8 ? encode_jpeg(picture, quality)
                                                                         : encode_jpeg(to_rgb8(picture), quality);
    if (!bytes) return Error(fmt::format("JPEG-Kodierung fehlgeschlagen: {}", bytes.error()));
    return bytes;
  }
  return Error(fmt::format("Ausgabeformat '.{}' wird nicht unterstuetzt. Moeglich sind .png und .jpg.", format));
}

Result<uint8_t> parse_hex_byte(std::string_view two_digits, std::string_view colour) {
  // The length is tested before indexing; a text of any other length ends in the same error as a
  // wrong digit.
  const int high = two_digits.size() == 2 ? hex_value(two_digits[0]) : -1;
  const int low = two_digits.size() == 2 ? hex_value(two_digits[1]) : -1;
  if (high < 0 || low < 0) return Error(fmt::format("Farbe '{}' ist keine gueltige Hex-Angabe.", colour));
  // The largest value is 15 * 16 + 15 = 255, so the cast loses nothing.
  return static_cast<uint8_t>(high * 16 + low);
}

// A difference equal to the tolerance still matches: 250 against 242 passes at 8, 250 against 241
// does not. Alpha counts like a colour, and two fully transparent pixels with different hidden
// colours can differ.
bool pixel_within_tolerance(const Rgba8& reference, unsigned tolerance, const Rgba8& pixel) {
  for (size_t i = 0; i < 4; ++i) {
    const int difference = static_cast<int>(reference[i]) - static_cast<int>(pixel[i]);
    if (static_cast<unsigned>(difference < 0 ? -difference : difference) > tolerance) return false;
  }
  return true;
}

uint32_t capped_dimension_arg(const core::Json& arguments, const char* key, uint32_t fallback) {
  auto value = mcp::whole_argument(arguments, key);
  if (!value) return fallback;
  // Capped in 64 bits before the cast, so 4,294,967,297 becomes 40,000 and not 1. The fallback
  // above is returned without the cap.
  return static_cast<uint32_t>(std::min<uint64_t>(*value, kMaxDimensionArg));
}

}  // namespace tarvo::tools_image
