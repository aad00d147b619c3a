// bild_skalieren: resamples a shared picture to a new size with Lanczos3 (resample.h),
// keeping its layout, and writes it as a new picture through the picture tools' writer.
#pragma once

#include <cstdint>
#include <optional>

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_image {

struct NewSize {
  uint64_t width = 0;
  uint64_t height = 0;
  bool operator==(const NewSize&) const = default;
};

// The new size of a w × h picture (both above 0) from "breite" B and "hoehe" H: both
// given, B × H; only B, B × max(1, ⌊B·h/w⌋); only H, max(1, ⌊H·w/h⌋) × H; neither,
// nullopt. Products in 64 bits (B and H hold 32 bits, so none can overflow).
std::optional<NewSize> scaled_size(uint32_t width, uint32_t height, std::optional<uint32_t> breite,
                                   std::optional<uint32_t> hoehe);

// The answer to one call, from its record (the arguments and the request's snapshot). In this order:
//   error -32602 "Parameter 'path' fehlt"; error -32002 (the snapshot's text);
//   "⚠ " + open_image_checked's message of steps 1 to 10 (file, levels, header)
//   "⚠ Bild hat keine gueltigen Masse."                     a side of the source is 0
//   "⚠ Bitte 'breite' und/oder 'hoehe' angeben."            neither given (whole numbers;
//     above 4,294,967,295 only the low 32 bits count)
//   "⚠ Zielmasse duerfen nicht 0 sein."                     a given 0
//   "⚠ Zielmasse zu gross (Grenze: 80 Millionen Bildpunkte)." above kMaxImagePixels
//   "⚠ " + open_image_checked's decoding message (step 11): the sizes above are judged
//     on the header, so a refused size never has its pixels decoded
//   output: image_output_path with the suffix word "{new width}px" and the source's
//     format word, written in the output path's own format; "qualitaet" default 90,
//     above 100 counts as 100
//   "⚠ " + encode_image's message, then "⚠ " + write_to_target_checked's refusal
//   "✅ Skaliert: {w} x {h} → {nw} x {nh}\n  {output} ({format_size}){writer's note}"
mcp::ToolOutcome handle_bild_skalieren(const mcp::CallRecord& call);

}  // namespace tarvo::tools_image
