// bild_konvertieren: writes a shared picture again as PNG or JPEG through the picture
// tools' writer.
#pragma once

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_image {

// The answer to one call, from its record (the arguments and the request's snapshot). In this order:
//   error -32602 "Parameter 'path' fehlt"; error -32002 (the snapshot's text);
//   "⚠ " + open_image_checked's message
//   "format" lower-cased (not trimmed): "png" → "png"; "jpg", "jpeg" → "jpg"; absent or
//     empty → the format word of the default output path (suffix "konvertiert", "png"),
//     so a "ziel" decides; else "⚠ Format '{word}' wird nicht unterstuetzt. Moeglich: png, jpg."
//   output: image_output_path with the suffix word "konvertiert" and that word; written
//     in the output path's own format; "qualitaet" default 88, above 100 counts as 100
//   "⚠ Quelle und Ziel sind identisch — bitte 'ziel' oder 'format' angeben."  when
//     the normal forms of output and source (core::normalize_path_here) are the same text
//   "⚠ " + encode_image's message, then "⚠ " + write_to_target_checked's refusal
//   "✅ Konvertiert nach .{format}: {source size} → {written size}\n  {output}{note}"
mcp::ToolOutcome handle_bild_konvertieren(const mcp::CallRecord& call);

}  // namespace tarvo::tools_image
