// bild_ecken_abrunden: makes the four corners of a shared picture round and transparent
// and writes it as an RGBA PNG through the picture tools' writer.
#pragma once

#include <cstdint>

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image {

// Applies the corner mask of radius `radius` (at most half of each side) to the alpha of
// an 8-bit RGBA picture, in single-precision float with pixel centres at (x + 0.5,
// y + 0.5). Only the four radius × radius corner squares are touched. A pixel whose
// centre lies at distance d from its corner's circle centre (radius pixels in from both
// edges) keeps its alpha for d ≤ radius − 0.5; otherwise alpha becomes round(alpha × f)
// with f = clamp(radius + 0.5 − d, 0, 1), halves away from zero. Colours stay.
void round_corners(Picture& rgba8, uint32_t radius);

// The answer to one call, from its record (the arguments and the request's snapshot). In this order:
//   error -32602 "Parameter 'path' fehlt"; error -32002 (the snapshot's text);
//   "⚠ " + open_image_checked's message
//   "⚠ Parameter 'radius' fehlt (Eckenradius in Bildpunkten)."   not a whole number
//     (above 4,294,967,295 only the low 32 bits count)
//   the picture as RGBA 8-bit; r = min(radius, ⌊W/2⌋, ⌊H/2⌋);
//   "⚠ Radius ist 0 (oder das Bild ist zu klein dafuer) — nichts zu tun."   r = 0
//   output: image_output_path with the suffix word "rundeecken" and "png";
//   "⚠ Runde Ecken brauchen Transparenz — das Ziel muss auf .png enden."  when the
//     output path's format word is not "png"
//   "⚠ " + encode_image's message, then "⚠ " + write_to_target_checked's refusal
//   "✅ Ecken abgerundet (Radius {r} Bildpunkte)\n  {output} ({format_size}){note}"
mcp::ToolOutcome handle_bild_ecken_abrunden(const mcp::CallRecord& call);

}  // namespace tarvo::tools_image
