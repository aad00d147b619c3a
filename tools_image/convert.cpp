/*
 * Re-encodes an opened picture as PNG or JPEG and writes it to another path. The handler opens the
 * source, settles the format word, derives the output path from it and lets that path choose the
 * encoder. A failing step returns its own answer at once, so the target is written last, with the
 * encoding already complete.
 */
#include "tools_image/convert.h"

#include <fmt/format.h>

#include "core/access_gates.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "tools_image/image_files.h"
#include "tools_image/internal/tool_steps.h"

namespace tarvo::tools_image {
namespace {

constexpr unsigned kDefaultQuality = 88;
constexpr const char* kSuffix = "konvertiert";

}  // namespace

mcp::ToolOutcome handle_bild_konvertieren(const mcp::CallRecord& call) {
  const core::Json& arguments = call.arguments;
  auto opened = internal::open_source_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  const internal::OpenedSource& source = std::get<internal::OpenedSource>(opened);

  const std::string requested = core::to_lower(mcp::text_argument(arguments, "format").value_or(""));
  std::string word;
  if (requested == "png") {
    word = "png";
  } else if (requested == "jpg" || requested == "jpeg") {
    word = "jpg";
  } else if (requested.empty()) {
    // This output path is built just to read its format; the real one follows below with the word
    // found here.
    word = image_format_from_path(image_output_path(call, source.path, kSuffix, "png"));
  } else {
    return mcp::failure_result(fmt::format("Format '{}' wird nicht unterstuetzt. Moeglich: png, jpg.", requested));
  }
  const std::string output = image_output_path(call, source.path, kSuffix, word);
  // Read back from the path, so name and content agree even where the path's format differs from
  // `word`.
  const std::string output_format = image_format_from_path(output);
  const unsigned quality = internal::quality_argument(arguments, kDefaultQuality);
  // Normal forms let two spellings of one path match. The test stands before the write, which
  // keeps the source from being replaced by its own conversion.
  if (core::normalize_path_here(output) == core::normalize_path_here(source.path)) {
    return mcp::failure_result("Quelle und Ziel sind identisch — bitte 'ziel' oder 'format' angeben.");
  }
  auto bytes = encode_image(source.picture, output_format, quality);
  if (!bytes) return mcp::notice_result(bytes.failure());
  auto note = core::write_to_target_checked(output, *bytes, *source.snapshot, call.policy);
  if (!note) return mcp::notice_result(note.failure());
  return mcp::text_result(fmt::format("✅ Konvertiert nach .{}: {} → {}\n  {}{}", output_format,
                                      core::format_size(source.file_size), core::format_size(bytes->size()),
                                      core::shown_path(output), *note));
}

}  // namespace tarvo::tools_image
