// bild_zusammenfuegen: joins 1 to 50 shared pictures below each other or side by side
// onto one RGBA 8-bit canvas (brought to a common width or height with Lanczos3,
// spacing, margins, alignment, a background colour) and writes it through the picture
// tools' writer. With one picture it adds a margin around it.
#pragma once

#include <cstdint>

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"
#include "platform/result.h"
#include "tools_image/image_files.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image {

// The colour of a "hintergrund" text, after trimming and lower-casing: "transparent",
// "keine", "durchsichtig" (0,0,0,0); "weiss", "weiß", "white" opaque white; "schwarz",
// "black" opaque black; else any number of leading "#" and 3 (rgb, each digit doubled),
// 6 (rrggbb) or 8 (rrggbbaa) hexadecimal digits, alpha 255 unless given. Anything else:
// "Farbe '{text as given}' nicht verstanden. Moeglich: #rrggbb, #rrggbbaa, transparent,
// weiss, schwarz."
Result<Rgba8> parse_background_colour(std::string_view text);

// Places an RGBA 8-bit picture onto an RGBA 8-bit canvas with its top-left corner at
// (x, y) (the caller has checked that it fits): source over destination on unpremultiplied
// colour in single-precision float, results cut to whole numbers. Alpha 0 leaves the
// canvas pixel, alpha 255 replaces it.
void composite_over(Picture& canvas, const Picture& picture, uint32_t x, uint32_t y);

// The answer to one call, from its record (the arguments and the request's snapshot). Every message of the sequence
// below stands in the answer as "⚠ " + message:
//   error -32002 (the snapshot's text)
//   "Bitte 'bilder' (Liste von Pfaden) oder 'path' (ein einzelnes Bild) angeben."
//     ("bilder": its text entries that are not blank, decoded; else a non-blank "path")
//   "Zu viele Bilder auf einmal (Grenze: 50)."
//   "Richtung '{word}' kenne ich nicht. Moeglich: untereinander, nebeneinander."
//   open_image_checked's message of steps 1 to 10 (file, levels, header) of the first
//     picture that fails; everything up to the canvas below is judged on the headers
//   "Ein Bild hat keine gueltigen Masse."
//   common size: "Zielmass darf nicht 0 sein.", "Zielmasse zu gross (Grenze: 80
//     Millionen Bildpunkte)."
//   "Ein einzelnes Bild ohne Rand — da gibt es nichts anzufuegen. Entweder mehrere Pfade
//     in 'bilder' angeben oder einen Rand setzen (rand, rand_oben, rand_unten,
//     rand_links, rand_rechts)."
//   output: image_output_path with the first picture, the suffix word "zusammengefuegt"
//     ("rand" for one picture) and "jpg" for a jpg/jpeg first picture, else "png"
//   parse_background_colour's message (default transparent, white for a JPEG result; a
//     JPEG result with a transparent colour is filled white and the answer gets a note)
//   "Das Ergebnis waere leer.", "Das Ergebnis waere zu gross ({w} x {h} Bildpunkte).
//     Grenze: 80 Millionen."
//   "Ausrichtung '{word}' kenne ich nicht. Moeglich: start, mitte, ende."
//   then each picture in turn is opened again and decoded (RGBA 8-bit), brought to its
//   size and placed: open_image_checked's message, or "Bild hat sich waehrend der Arbeit
//   geaendert: {path}" when its size is no longer the header's
//   encode_image's message, then write_to_target_checked's refusal
//   "✅ Zusammengefuegt ({summary}): {w} x {h} Bildpunkte\n  {output} ({format_size})
//     {writer's note}{JPEG note}"
mcp::ToolOutcome handle_bild_zusammenfuegen(const mcp::CallRecord& call);

}  // namespace tarvo::tools_image
