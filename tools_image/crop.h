// bild_zuschneiden: cuts a rectangle out of a shared picture, given by the caller or
// found by trimming a uniform border, and writes it as a new picture through the picture
// tools' shared writer. The source is only read; the cut keeps its layout (bit depth and
// alpha) up to the encoder.
#pragma once

#include <cstdint>

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image {

struct Rectangle {
  uint64_t x = 0;
  uint64_t y = 0;
  uint64_t width = 0;
  uint64_t height = 0;
  bool operator==(const Rectangle&) const = default;
};

// The rectangle left after trimming the border: every pixel within `tolerance` (per
// channel, on RGBA 8-bit) of the top-left pixel counts as border, on all four sides. The
// top row is the first row holding a non-border pixel, the bottom row the last; left and
// right are the outermost columns holding one within those rows. A picture of border
// only gives the whole picture. Never empty for a picture with pixels.
Rectangle find_trimmed_rectangle(const Picture& picture, unsigned tolerance);

// The answer to one call, from its record (the arguments and the request's snapshot).
// In this order:
//   error -32602 "Parameter 'path' fehlt"     "path" missing or not a JSON string
//   error -32002 (the snapshot's text)         the state file cannot be loaded
//   "⚠ " + open_image_checked's message
//   the rectangle: with "auto_rand" exactly JSON true, the trimmed one ("toleranz",
//     default 8, above 255 counts as 255); else x and y (default 0), then
//     "⚠ Parameter 'breite' fehlt (oder auto_rand=true setzen).",
//     "⚠ Parameter 'hoehe' fehlt (oder auto_rand=true setzen)."
//     (numbers of another kind, negative or fractional count as absent)
//   "⚠ Ausschnitt waere leer (breite oder hoehe ist 0)."
//   "⚠ Ausschnitt liegt ausserhalb des Bildes. Bild: {w} x {h}, angefragt: x={}, y={},
//     breite={}, hoehe={}." (a rectangle ending exactly at the edge is inside)
//   output: image_output_path with the suffix word "zugeschnitten" and the source's
//     format word; written in the output path's own format word; "qualitaet" default 90,
//     above 100 counts as 100
//   "⚠ " + encode_image's message, then "⚠ " + write_to_target_checked's refusal
//   "✅ Zugeschnitten{ (Rand automatisch entfernt)}: {w} x {h} → {cw} x {ch}\n  {output}
//     ({format_size of the bytes}){writer's note}"
mcp::ToolOutcome handle_bild_zuschneiden(const mcp::CallRecord& call);

}  // namespace tarvo::tools_image
