/*
 * Fades the four corners of a picture to transparent along quarter circles and writes the result
 * as PNG. The handler converts the source to RGBA, limits the radius to what the picture allows,
 * lets round_corners change that copy in place, then encodes and writes it.
 */
#include "tools_image/corners.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/access_gates.h"
#include "core/path_text.h"
#include "core/text_forms.h"
#include "mcp/tool_arguments.h"
#include "tools_image/image_files.h"
#include "tools_image/internal/tool_steps.h"

namespace tarvo::tools_image {

void round_corners(Picture& rgba8, uint32_t radius) {
  const uint32_t width = rgba8.width, height = rgba8.height;
  // A radius of at most half of each side keeps the corner squares apart, so no pixel is faded
  // twice and width - radius cannot wrap.
  if (radius == 0 || radius > width / 2 || radius > height / 2) return;
  const float r = static_cast<float>(radius);
  const float right_centre = static_cast<float>(width - radius);
  const float bottom_centre = static_cast<float>(height - radius);
  const uint32_t rows[2][2] = {{0, radius}, {height - radius, height}};
  const uint32_t columns[2][2] = {{0, radius}, {width - radius, width}};
  for (const auto& row_range : rows) {
    for (uint32_t y = row_range[0]; y < row_range[1]; ++y) {
      // Distances run from the pixel's centre, hence the half: with radius 10, row 0 lies 9.5 from
      // the circle's centre.
      const float cy = static_cast<float>(y) + 0.5f;
      const float dy = y < radius ? r - cy : cy - bottom_centre;
      uint8_t* row = rgba8.pixels.data() + size_t{y} * rgba8.row_bytes();
      for (const auto& column_range : columns) {
        for (uint32_t x = column_range[0]; x < column_range[1]; ++x) {
          const float cx = static_cast<float>(x) + 0.5f;
          const float dx = x < radius ? r - cx : cx - right_centre;
          const float d = std::sqrt(dx * dx + dy * dy);
          if (d <= r - 0.5f) continue;
          // Gives a soft edge one pixel wide. With radius 10, pixel (0,0) has d about 13.4 and f
          // 0; pixel (3,2) has d about 9.92 and f about 0.58, so alpha 255 becomes 147. Scaling
          // the old alpha keeps transparent pixels transparent.
          const float f = std::min(1.0f, std::max(0.0f, r + 0.5f - d));
          uint8_t& alpha = row[size_t{x} * 4 + 3];
          alpha = static_cast<uint8_t>(std::clamp(std::round(static_cast<float>(alpha) * f), 0.0f, 255.0f));
        }
      }
    }
  }
}

mcp::ToolOutcome handle_bild_ecken_abrunden(const mcp::CallRecord& call) {
  const core::Json& arguments = call.arguments;
  auto opened = internal::open_source_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  const internal::OpenedSource& source = std::get<internal::OpenedSource>(opened);
  auto radius = mcp::whole_argument(arguments, "radius");
  if (!radius) return mcp::failure_result("Parameter 'radius' fehlt (Eckenradius in Bildpunkten).");

  Picture picture = to_rgba8(source.picture);
  // For a 100 by 60 picture a radius of 500 becomes 30, which round_corners accepts. A side of one
  // pixel halves to 0 and is refused below.
  const uint32_t r = std::min({static_cast<uint32_t>(*radius), picture.width / 2, picture.height / 2});
  if (r == 0) return mcp::failure_result("Radius ist 0 (oder das Bild ist zu klein dafuer) — nichts zu tun.");
  round_corners(picture, r);

  const std::string output = image_output_path(call, source.path, "rundeecken", "png");
  // Refused before anything is encoded or written, since JPEG has no alpha channel to hold the
  // corners.
  if (image_format_from_path(output) != "png") {
    return mcp::failure_result("Runde Ecken brauchen Transparenz — das Ziel muss auf .png enden.");
  }
  auto bytes = encode_image(picture, "png", 100);
  if (!bytes) return mcp::notice_result(bytes.failure());
  auto note = core::write_to_target_checked(output, *bytes, *source.snapshot, call.policy);
  if (!note) return mcp::notice_result(note.failure());
  return mcp::text_result(fmt::format("✅ Ecken abgerundet (Radius {} Bildpunkte)\n  {} ({}){}", r,
                                      core::shown_path(output), core::format_size(bytes->size()), *note));
}

}  // namespace tarvo::tools_image
