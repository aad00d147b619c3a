/*
 * Cuts a rectangle out of a picture and writes the piece to the output path. The source is opened
 * once, then one of two ways is taken: trimming decodes the whole picture, scans it for its border
 * and cuts at once, while a rectangle from the arguments is checked against the header's size
 * before its pixels are decoded for output. Both ways meet at the rectangle checks and again at
 * the encoder. The order of the steps decides which message a call with several faults gets.
 */
#include "tools_image/crop.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/access_gates.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/state_snapshot.h"
#include "core/text_forms.h"
#include "mcp/tool_arguments.h"
#include "tools_image/image_files.h"

namespace tarvo::tools_image {
namespace {

constexpr unsigned kDefaultTolerance = 8;
constexpr unsigned kDefaultQuality = 90;

}  // namespace

Rectangle find_trimmed_rectangle(const Picture& picture, unsigned tolerance) {
  const uint32_t width = picture.width;
  const uint32_t height = picture.height;
  // Without pixels there is no top-left pixel to compare with, and row[0] below would lie outside
  // the buffer when the width is 0.
  if (width == 0 || height == 0) return {0, 0, width, height};
  // Rows are converted one at a time, so the scan needs no RGBA copy of the picture.
  std::vector<uint8_t> row(size_t{width} * 4);
  row_to_rgba8(picture, 0, row.data());
  // A copy, because the row buffer is overwritten by each later row.
  const Rgba8 reference{row[0], row[1], row[2], row[3]};
  auto border = [&](uint32_t x) {
    const uint8_t* p = row.data() + size_t{x} * 4;
    return pixel_within_tolerance(reference, tolerance, Rgba8{p[0], p[1], p[2], p[3]});
  };

  // Per row, the first and last pixel that is not border; left and right are the
  // outermost of these over the rows between top and bottom.
  std::optional<uint32_t> top, bottom;
  uint32_t left = width, right = 0;
  for (uint32_t y = 0; y < height; ++y) {
    // Row 0 is still in the buffer from taking the reference.
    if (y > 0) row_to_rgba8(picture, y, row.data());
    uint32_t first = 0;
    while (first < width && border(first)) ++first;
    // A row of border only must not move any edge; first would otherwise push right out to the
    // last column.
    if (first == width) continue;
    // The backward scan needs no lower bound: the pixel at first is not border, so it stops there
    // at the latest.
    uint32_t last = width - 1;
    while (border(last)) --last;
    if (!top) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  // Every pixel matched the reference. Past this line bottom is set too, since both are set in the
  // same pass.
  if (!top) return {0, 0, width, height};
  // Both ends are inclusive, hence the + 1. Non-border pixels in columns 3 to 5 of row 2 and 2 to
  // 4 of row 6 give x = 2, y = 2, width 5 - 2 + 1 = 4 and height 6 - 2 + 1 = 5.
  return {left, *top, uint64_t{right} - left + 1, uint64_t{*bottom} - *top + 1};
}

mcp::ToolOutcome handle_bild_zuschneiden(const mcp::CallRecord& call) {
  const mcp::CallTarget* source = call.target("path");
  if (source == nullptr) return mcp::missing_argument("path");
  const std::string& path = source->path;
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;
  const core::Json& arguments = call.arguments;

  auto image = open_image_source(path, snapshot);
  if (!image) return mcp::notice_result(image.failure());
  const Dimensions size = image->size;

  // The trimmed rectangle needs every pixel; a given one only its own, so the picture is
  // decoded whole only for trimming or to report that it cannot be decoded.
  const bool trim = mcp::bool_argument(arguments, "auto_rand") == std::optional<bool>(true);
  Rectangle cut;
  std::optional<Picture> piece;
  std::string fault;
  if (trim) {
    auto picture = decode_image_source(*image);
    if (!picture) return mcp::notice_result(picture.failure());
    // The minimum is taken in 64 bits before the cast; narrowing first would turn 4,294,967,296
    // into 0 instead of 255.
    const auto tolerance = static_cast<unsigned>(
        std::min<uint64_t>(mcp::whole_argument(arguments, "toleranz").value_or(kDefaultTolerance), 255));
    cut = find_trimmed_rectangle(*picture, tolerance);
    // Only a picture without pixels gives an empty rectangle here; it is left uncut for the
    // emptiness check below to report.
    if (cut.width > 0 && cut.height > 0) {
      piece = crop(*picture, static_cast<uint32_t>(cut.x), static_cast<uint32_t>(cut.y),
                   static_cast<uint32_t>(cut.width), static_cast<uint32_t>(cut.height));
    }
  } else {
    // The four values stay 64 bits wide until the bounds check has passed. Only then do the casts
    // to uint32_t further down keep their value, as the picture's sides are 32-bit.
    cut.x = mcp::whole_argument(arguments, "x").value_or(0);
    cut.y = mcp::whole_argument(arguments, "y").value_or(0);
    const auto width = mcp::whole_argument(arguments, "breite");
    const auto height = mcp::whole_argument(arguments, "hoehe");
    if (!width) {
      fault = "Parameter 'breite' fehlt (oder auto_rand=true setzen).";
    } else if (!height) {
      fault = "Parameter 'hoehe' fehlt (oder auto_rand=true setzen).";
    } else {
      cut.width = *width;
      cut.height = *height;
    }
  }
  if (fault.empty() && (cut.width == 0 || cut.height == 0)) fault = "Ausschnitt waere leer (breite oder hoehe ist 0).";
  // Compared without adding, so that no pair of 64-bit arguments can wrap around.
  if (fault.empty() && (cut.x > size.width || cut.width > size.width - cut.x || cut.y > size.height ||
                        cut.height > size.height - cut.y)) {
    // In a picture 100 wide, x = 60 allows a width of up to 40. With x = 100 the first comparison
    // passes, but 0 columns are left, so the width check ends here.
    fault = fmt::format(
        "Ausschnitt liegt ausserhalb des Bildes. Bild: {} x {}, angefragt: x={}, y={}, breite={}, hoehe={}.",
        size.width, size.height, cut.x, cut.y, cut.width, cut.height);
  }
  if (!fault.empty()) {
    // A picture that cannot be decoded says so before anything about the rectangle.
    if (!trim) {
      if (auto picture = decode_image_source(*image); !picture) return mcp::notice_result(picture.failure());
    }
    return mcp::failure_result(fault);
  }
  const std::string output = image_output_path(call, path, "zugeschnitten", image_format_from_path(path));
  // Read back from the output path, because a "ziel" target may carry another extension than the
  // source.
  const std::string output_format = image_format_from_path(output);
  const auto quality =
      static_cast<unsigned>(std::min<uint64_t>(mcp::whole_argument(arguments, "qualitaet").value_or(kDefaultQuality), 100));

  std::optional<std::string> recoded;
  // No piece yet means that the rectangle came from the arguments. An empty recoded is not an
  // error: the separate decode and encode then give the result or the message.
  if (!piece) {
    const Region region{static_cast<uint32_t>(cut.x), static_cast<uint32_t>(cut.y), static_cast<uint32_t>(cut.width),
                        static_cast<uint32_t>(cut.height)};
    recoded = recode_image_source_region(*image, region, output_format, quality);
    if (!recoded) {
      auto decoded = decode_image_source_region(*image, region);
      if (!decoded) return mcp::notice_result(decoded.failure());
      piece = std::move(*decoded);
    }
  }
  // Exactly one of recoded and piece holds a value here, so the dereference of piece is covered.
  auto bytes = recoded ? Result<std::string>(std::move(*recoded)) : encode_image(*piece, output_format, quality);
  if (!bytes) return mcp::notice_result(bytes.failure());
  auto note = core::write_to_target_checked(output, *bytes, snapshot, call.policy);
  if (!note) return mcp::notice_result(note.failure());

  return mcp::text_result(fmt::format("✅ Zugeschnitten{}: {} x {} → {} x {}\n  {} ({}){}",
                                      trim ? " (Rand automatisch entfernt)" : "", size.width, size.height, cut.width,
                                      cut.height, core::shown_path(output), core::format_size(bytes->size()), *note));
}

}  // namespace tarvo::tools_image
