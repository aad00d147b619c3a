/*
 * Answers a scaling call: it opens the source, works out the target size from the header, and only
 * then decodes, resamples, encodes and writes. Each step that can fail returns its own answer at
 * once, so nothing is written unless all earlier steps succeeded. The opened source stays alive
 * throughout, since its path and snapshot are used again for naming and writing the output.
 */
#include "tools_image/scale.h"

#include <fmt/format.h>

#include "core/access_gates.h"
#include "core/path_text.h"
#include "core/text_forms.h"
#include "mcp/tool_arguments.h"
#include "tools_image/image_files.h"
#include "tools_image/internal/tool_steps.h"
#include "tools_image/resample.h"

namespace tarvo::tools_image {
namespace {

constexpr unsigned kDefaultQuality = 90;

// Only the low 32 bits of a larger number count.
std::optional<uint32_t> side_argument(const core::Json& arguments, const char* key) {
  auto value = mcp::whole_argument(arguments, key);
  if (!value) return std::nullopt;
  // Narrowing wraps: 4,294,967,297 becomes 1, and 4,294,967,296 becomes 0, which the handler then
  // refuses as a zero side.
  return static_cast<uint32_t>(*value);
}

}  // namespace

// Both source sides must be above 0, because either may be the divisor. The derived side is
// rounded down but kept at 1 or more: 300 x 200 with breite 100 gives 100 x 66, and 1000 x 3 gives
// 100 x 1 instead of height 0. A given 0 is passed through for the caller to reject.
std::optional<NewSize> scaled_size(uint32_t width, uint32_t height, std::optional<uint32_t> breite,
                                   std::optional<uint32_t> hoehe) {
  if (breite && hoehe) return NewSize{*breite, *hoehe};
  if (breite) return NewSize{*breite, std::max<uint64_t>(1, uint64_t{*breite} * height / width)};
  if (hoehe) return NewSize{std::max<uint64_t>(1, uint64_t{*hoehe} * width / height), *hoehe};
  return std::nullopt;
}

mcp::ToolOutcome handle_bild_skalieren(const mcp::CallRecord& call) {
  const core::Json& arguments = call.arguments;
  // The work is judged on the header; the pixels are decoded only for a size that passes.
  auto opened = internal::open_source_file_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  const internal::OpenedSourceFile& source = std::get<internal::OpenedSourceFile>(opened);
  const Dimensions& header = source.file.size;
  // This has to come before scaled_size, which divides by these sides.
  if (header.width == 0 || header.height == 0) return mcp::failure_result("Bild hat keine gueltigen Masse.");

  const auto size =
      scaled_size(header.width, header.height, side_argument(arguments, "breite"), side_argument(arguments, "hoehe"));
  if (!size) return mcp::failure_result("Bitte 'breite' und/oder 'hoehe' angeben.");
  if (size->width == 0 || size->height == 0) return mcp::failure_result("Zielmasse duerfen nicht 0 sein.");
  // Each side is checked first, so the product cannot overflow.
  if (size->width > kMaxImagePixels || size->height > kMaxImagePixels || size->width * size->height > kMaxImagePixels) {
    return mcp::failure_result("Zielmasse zu gross (Grenze: 80 Millionen Bildpunkte).");
  }
  auto decoded = internal::decode_opened_source(source);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&decoded)) return std::move(*answer);
  const Picture& picture = std::get<Picture>(decoded);

  // The suffix uses the final width even when only the height was given.
  const std::string output = image_output_path(call, source.path, fmt::format("{}px", size->width),
                                               image_format_from_path(source.path));
  const unsigned quality = internal::quality_argument(arguments, kDefaultQuality);
  // The casts rely on the limit check above: a derived side can exceed 32 bits, as when a 1 x 1000
  // source with breite 4,294,967,295 yields a height of over four trillion.
  const Picture scaled = resample_lanczos3(picture, static_cast<uint32_t>(size->width), static_cast<uint32_t>(size->height));
  // The format follows the output path, not the source, so the bytes match the name they are
  // written under.
  auto bytes = encode_image(scaled, image_format_from_path(output), quality);
  if (!bytes) return mcp::notice_result(bytes.failure());
  auto note = core::write_to_target_checked(output, *bytes, *source.snapshot, call.policy);
  if (!note) return mcp::notice_result(note.failure());
  return mcp::text_result(fmt::format("✅ Skaliert: {} x {} → {} x {}\n  {} ({}){}", picture.width, picture.height,
                                      size->width, size->height, core::shown_path(output),
                                      core::format_size(bytes->size()), *note));
}

}  // namespace tarvo::tools_image
