// What every picture tool shares: opening a source picture under the levels and the
// size limits, the output format word and output name, encoding to PNG or JPEG, and the
// small argument and colour helpers. The tools write their result only through core's
// write_to_target_checked; their answers are one text item, "⚠ " + message for every
// message below and every refusal, "✅ …" for success.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/state_records.h"
#include "mcp/call_record.h"
#include "platform/result.h"
#include "tools_image/image_codecs.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image {

// Limits of a source picture: larger is refused, equal is allowed.
inline constexpr uint64_t kMaxImageFileBytes = 83'886'080;  // 80 MiB
inline constexpr uint64_t kMaxImagePixels = 80'000'000;     // width × height
// The decoders' allocation ceiling for one decoded picture (512 MiB). 80,000,000 pixels
// of 8-bit RGBA fit; of 16-bit RGBA they do not, and fail at the decode step.
inline constexpr uint64_t kMaxDecodedBytes = 536'870'912;

// Opens and decodes the picture at the decoded path `path`. Reading needs any level but
// red. The first check that fails decides the message:
//   1. resolve_permission is "red":       "Zugriff verweigert (rot): {path}"
//   2. not inside an active shared item:  "Datei nicht in aktivem Tarvo-Ordner: {path}"
//   3. nothing can be opened there (links followed, a dangling link included):
//                                          "Datei nicht gefunden: {path}"
//      What was opened is judged again on its real path (core/shared_file.h): red gives
//      step 1's text, outside every active item step 2's;
//   5. a folder:                           "Pfad ist ein Verzeichnis, keine Datei."
//   6. more than kMaxImageFileBytes:       "Bild zu gross ({format_size}). Grenze: 80 MB."
//      (checked on the opened file's size before reading, and again on the bytes read)
//   7. the opened file cannot be read (a FIFO or device included):
//                                          "Bild konnte nicht geoeffnet werden: {system text}"
//   9. no width and height from the header (unknown, refused or damaged format):
//      "Bildmasse nicht lesbar (kein unterstuetztes Bildformat?): {decoder text}"
//  10. width × height above kMaxImagePixels:
//      "Bild hat zu viele Bildpunkte ({width} x {height}). Grenze: 80 Millionen."
//  11. decoding fails, the kMaxDecodedBytes ceiling included:
//      "Bild konnte nicht gelesen werden: {decoder text}"
// The refusals of steps 1 and 2 carry ErrorKind::kRefused.
// The format is judged by the signature in the first 16 bytes, the extension only when
// none matches. The file is opened and read once, from the descriptor that was judged;
// steps 9 and 10 look at the header alone, so no pixel buffer is allocated for a picture
// that breaks a limit. When `file_size` is given it gets the size of the file as read
// (the tools that name it take it from here rather than asking the path again).
Result<Picture> open_image_checked(const std::string& path, const core::StateSnapshot& snapshot,
                                   uint64_t* file_size = nullptr);

// The same in two steps, for a tool that judges the work from the header before paying
// for the pixels: steps 1 to 10 give the file's bytes, format and size from the header;
// decode_image_source is step 11 on them.
struct ImageSource {
  std::string bytes;
  ImageFormat format = ImageFormat::unknown;
  Dimensions size;
};
Result<ImageSource> open_image_source(const std::string& path, const core::StateSnapshot& snapshot);
Result<Picture> decode_image_source(const ImageSource& source);
// Step 11 for a rectangle inside the picture only (image_codecs.h's decode_image_region).
Result<Picture> decode_image_source_region(const ImageSource& source, const Region& region);
// The output bytes of that rectangle in `format` where they can be made in one pass
// (image_codecs.h's recode_jpeg_region: a colour JPEG to "jpg" or "jpeg"); nothing
// otherwise, and the caller decodes and encodes.
std::optional<std::string> recode_image_source_region(const ImageSource& source, const Region& region,
                                                      std::string_view format, unsigned quality);

// The output format word of a path: the text after the last dot of its final component
// (a leading dot of the name does not count), lower-cased; "png" without an extension;
// "" for a name ending in a dot. Bytes that are not UTF-8 are read as U+FFFD.
std::string image_format_from_path(std::string_view path);

// The output path of a tool: the call's "ziel" target (decoded by the call record) when its
// text is not empty after trimming white space (the untrimmed text is used); otherwise "{stem}-{suffix}.{format}"
// in the source's folder, where the stem is the source's file name without its last
// extension ("bild" when the source names no file). A source without a folder gives the
// bare file name.
std::string image_output_path(const mcp::CallRecord& call, std::string_view source, std::string_view suffix,
                              std::string_view format);

// The encoded bytes for a format word (compared exactly):
//   "png": the picture's own layout and bit depth; "PNG-Kodierung fehlgeschlagen: {}";
//   "jpg", "jpeg": converted to 8-bit RGB first (alpha dropped without blending, grey
//     tripled, 16 bits reduced), baseline JFIF at `quality` (0 counts as 1, above 100 as
//     100); sides must lie in 1..65535; "JPEG-Kodierung fehlgeschlagen: {}";
//   anything else: "Ausgabeformat '.{word}' wird nicht unterstuetzt. Moeglich sind .png und .jpg."
Result<std::string> encode_image(const Picture& picture, std::string_view format, unsigned quality);

// The byte of two hexadecimal digits (either case), or "Farbe '{colour}' ist keine
// gueltige Hex-Angabe." naming the whole colour text.
Result<uint8_t> parse_hex_byte(std::string_view two_digits, std::string_view colour);

using Rgba8 = std::array<uint8_t, 4>;

// True when each of R, G, B and A differs from the reference by at most `tolerance`.
bool pixel_within_tolerance(const Rgba8& reference, unsigned tolerance, const Rgba8& pixel);

// The member `key` when it is a non-negative whole JSON number, capped at 40,000;
// otherwise `fallback` (absent, negative, fractional, text or any other kind).
uint32_t capped_dimension_arg(const core::Json& arguments, const char* key, uint32_t fallback);

}  // namespace tarvo::tools_image
