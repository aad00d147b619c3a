/*
 * Plans the whole result from picture headers, then decodes and places the pictures one by one.
 * The planning pass keeps two parallel lists, the sizes as found and the sizes as placed, and
 * derives the canvas from the second. The placing pass walks both lists by the same index, moving
 * a running position along the joining direction and computing an offset across it. Compositing
 * does no bounds checks of its own, so it depends on the canvas having been sized from the same
 * numbers. The target file is written last, after every picture has been placed and the canvas
 * encoded.
 */
#include "tools_image/join.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/access_gates.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "tools_image/internal/tool_steps.h"
#include "tools_image/resample.h"

namespace tarvo::tools_image {
namespace {

constexpr size_t kMaxPictures = 50;
constexpr unsigned kDefaultQuality = 90;
// Larger values of "breite" or "hoehe" are lowered to this, not refused.
constexpr uint32_t kMaxSizeArg = 40'000;
constexpr const char* kJpegNote = "\n  Hinweis: JPEG kann keine Transparenz — der freie Bereich wurde weiss gefuellt.";

enum class Direction { below, beside };
enum class Alignment { start, centre, end };

// Matches whole words exactly, so the caller lower-cases the text first; an unknown word gives
// nullopt, which the caller turns into its message.
std::optional<Direction> direction_of(const std::string& word) {
  for (const char* w : {"untereinander", "vertikal", "senkrecht", "unten"})
    if (word == w) return Direction::below;
  for (const char* w : {"nebeneinander", "horizontal", "waagerecht", "rechts"})
    if (word == w) return Direction::beside;
  return std::nullopt;
}

// The words are not tied to the direction: "links" and "oben" both mean start, whichever way the
// pictures are joined. "rechts" and "unten" are also direction words, but mean the end here.
std::optional<Alignment> alignment_of(const std::string& word) {
  for (const char* w : {"start", "anfang", "links", "oben"})
    if (word == w) return Alignment::start;
  for (const char* w : {"mitte", "zentriert", "center"})
    if (word == w) return Alignment::centre;
  for (const char* w : {"ende", "rechts", "unten"})
    if (word == w) return Alignment::end;
  return std::nullopt;
}

// The pictures named by "bilder", else by "path", as the call record decoded them; texts
// that are only white space name none.
std::vector<std::string> picture_list(const mcp::CallRecord& call) {
  // Keeps the order of the call and any repeated path, so a picture named twice is placed twice.
  std::vector<std::string> paths;
  for (const mcp::CallTarget& target : call.targets) {
    // Blankness is judged on the text as given, while the decoded path is what gets collected.
    if (target.argument == "bilder" && !core::trim_white_space(target.raw).empty()) paths.push_back(target.path);
  }
  if (paths.empty()) {
    const mcp::CallTarget* path = call.target("path");
    if (path != nullptr && !core::trim_white_space(path->raw).empty()) paths.push_back(path->path);
  }
  return paths;
}

bool is_jpeg_word(std::string_view word) { return word == "jpg" || word == "jpeg"; }

}  // namespace

Result<Rgba8> parse_background_colour(std::string_view text) {
  const std::string word = core::to_lower(core::trim_white_space(text));
  if (word == "transparent" || word == "keine" || word == "durchsichtig") return Rgba8{0, 0, 0, 0};
  if (word == "weiss" || word == "weiß" || word == "white") return Rgba8{255, 255, 255, 255};
  if (word == "schwarz" || word == "black") return Rgba8{0, 0, 0, 255};
  // A view into `word`, which therefore has to stay unchanged while `hex` is in use.
  std::string_view hex = word;
  while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  const bool digits = std::all_of(hex.begin(), hex.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  // Quotes the text as the caller gave it, not the trimmed and lower-cased word.
  const auto refused = [&] {
    return Error(fmt::format(
        "Farbe '{}' nicht verstanden. Moeglich: #rrggbb, #rrggbbaa, transparent, weiss, schwarz.", text));
  };
  // An empty text passes the digit test, as all_of holds for an empty range; the length test is
  // what refuses it, and a lone "#" with it.
  if (!digits || (hex.size() != 3 && hex.size() != 6 && hex.size() != 8)) return refused();
  std::string pairs;
  if (hex.size() == 3) {
    for (char c : hex) pairs += {c, c};
  } else {
    pairs = hex;
  }
  // Starts opaque, so six digits leave alpha at 255 and eight overwrite it. "#F80" becomes "f80",
  // then "ff8800", then {255, 136, 0, 255}. `pairs` holds 6 or 8 digits here, so the index stays
  // within the four channels.
  Rgba8 colour{0, 0, 0, 255};
  for (size_t i = 0; i * 2 < pairs.size(); ++i) {
    auto byte = parse_hex_byte(std::string_view(pairs).substr(i * 2, 2), text);
    if (!byte) return Error(byte.error());
    colour[i] = *byte;
  }
  return colour;
}

void composite_over(Picture& canvas, const Picture& picture, uint32_t x, uint32_t y) {
  for (uint32_t row = 0; row < picture.height; ++row) {
    const uint8_t* s = picture.pixels.data() + size_t{row} * picture.row_bytes();
    uint8_t* d = canvas.pixels.data() + size_t{y + row} * canvas.row_bytes() + size_t{x} * 4;
    for (uint32_t i = 0; i < picture.width; ++i, s += 4, d += 4) {
      // Besides leaving the canvas alone, this keeps the division below defined: with both alphas
      // 0, `a` would be 0.
      if (s[3] == 0) continue;
      if (s[3] == 255) {
        std::memcpy(d, s, 4);
        continue;
      }
      const float as = s[3] / 255.0f;
      const float ad = d[3] / 255.0f;
      // The combined alpha, by which the weighted colours are divided to get back to
      // unpremultiplied values. Over an opaque canvas value of 100, a source value of 200 with
      // alpha 128 gives about 49.8 + 100.4 = 150.2, stored as 150.
      const float a = as + ad - as * ad;
      for (int c = 0; c < 3; ++c) {
        const float value = (d[c] / 255.0f * ad * (1.0f - as) + s[c] / 255.0f * as) / a * 255.0f;
        // Rounding in float can end just above 255, and converting a value outside the range of
        // uint8_t is undefined, hence the cap.
        d[c] = static_cast<uint8_t>(std::min(value, 255.0f));
      }
      d[3] = static_cast<uint8_t>(std::min(a * 255.0f, 255.0f));
    }
  }
}

mcp::ToolOutcome handle_bild_zusammenfuegen(const mcp::CallRecord& call) {
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;
  const core::Json& arguments = call.arguments;

  const std::vector<std::string> paths = picture_list(call);
  if (paths.empty()) {
    return mcp::failure_result("Bitte 'bilder' (Liste von Pfaden) oder 'path' (ein einzelnes Bild) angeben.");
  }
  if (paths.size() > kMaxPictures) return mcp::failure_result("Zu viele Bilder auf einmal (Grenze: 50).");
  const std::string direction_word = core::to_lower(mcp::text_argument(arguments, "richtung").value_or("untereinander"));
  const auto direction = direction_of(direction_word);
  if (!direction) {
    return mcp::failure_result(
        fmt::format("Richtung '{}' kenne ich nicht. Moeglich: untereinander, nebeneinander.", direction_word));
  }
  const bool below = *direction == Direction::below;

  // Every picture's size comes from its header first: the common size and the canvas
  // are judged before any pixels are decoded. The pictures are then decoded, brought to
  // size and placed one at a time, so only one source is held beside the canvas.
  std::vector<Dimensions> sizes;
  sizes.reserve(paths.size());
  for (const std::string& path : paths) {
    auto source = open_image_source(path, snapshot);
    if (!source) return mcp::notice_result(source.failure());
    sizes.push_back(source->size);
  }
  // A zero side would otherwise become the divisor when the common size is worked out.
  for (const Dimensions& size : sizes) {
    if (size.width == 0 || size.height == 0) return mcp::failure_result("Ein Bild hat keine gueltigen Masse.");
  }

  // The common size: the width below each other, the height side by side.
  const size_t n = sizes.size();
  // `sizes` keeps the header values for the later check that a file is unchanged; only `placed` is
  // scaled.
  std::vector<Dimensions> placed = sizes;
  std::optional<uint64_t> given = mcp::whole_argument(arguments, below ? "breite" : "hoehe");
  if (given) given = std::min<uint64_t>(*given, kMaxSizeArg);
  const bool match = mcp::bool_argument(arguments, "angleichen").value_or(true);
  // An explicit "breite" or "hoehe" applies even to a single picture and even when "angleichen" is
  // false.
  if (given || (n >= 2 && match)) {
    uint64_t target = 0;
    if (given) {
      target = *given;
    } else {
      // Without a given size the largest picture sets the target, so the others are only ever
      // enlarged.
      for (const Dimensions& p : sizes) target = std::max<uint64_t>(target, below ? p.width : p.height);
    }
    if (target == 0) return mcp::failure_result("Zielmass darf nicht 0 sein.");
    for (Dimensions& p : placed) {
      const uint64_t along = below ? p.width : p.height;
      if (along == target) continue;
      // Keeps the proportions, rounding down but not below 1. Below each other with target 800, a
      // 400 x 500 picture becomes 800 x 1000; with target 100, a 1000 x 2 picture would come to 0
      // and gets 1.
      const uint64_t across = std::max<uint64_t>(1, target * (below ? p.height : p.width) / along);
      // The target and every side hold 32 bits, so `across` cannot overflow; checking it
      // alone first keeps the product from overflowing too.
      if (across > kMaxImagePixels || target * across > kMaxImagePixels) {
        return mcp::failure_result("Zielmasse zu gross (Grenze: 80 Millionen Bildpunkte).");
      }
      p.width = static_cast<uint32_t>(below ? target : across);
      p.height = static_cast<uint32_t>(below ? across : target);
    }
  }

  const uint64_t spacing = capped_dimension_arg(arguments, "abstand", 0);
  // "rand" is the fallback for all four sides; a side's own argument overrides it, even with 0.
  const uint32_t margin = capped_dimension_arg(arguments, "rand", 0);
  const uint64_t top = capped_dimension_arg(arguments, "rand_oben", margin);
  const uint64_t bottom = capped_dimension_arg(arguments, "rand_unten", margin);
  const uint64_t left = capped_dimension_arg(arguments, "rand_links", margin);
  const uint64_t right = capped_dimension_arg(arguments, "rand_rechts", margin);
  // Scaling alone does not count as work here: one picture with a "breite" but no margin is
  // refused as well.
  if (n == 1 && top == 0 && bottom == 0 && left == 0 && right == 0) {
    return mcp::failure_result(
        "Ein einzelnes Bild ohne Rand — da gibt es nichts anzufuegen. Entweder mehrere Pfade in 'bilder' angeben "
        "oder einen Rand setzen (rand, rand_oben, rand_unten, rand_links, rand_rechts).");
  }

  const std::string default_format = is_jpeg_word(image_format_from_path(paths[0])) ? "jpg" : "png";
  const std::string output =
      image_output_path(call, paths[0], n == 1 ? "rand" : "zusammengefuegt", default_format);
  const std::string output_format = image_format_from_path(output);
  const bool jpeg = is_jpeg_word(output_format);
  const unsigned quality = internal::quality_argument(arguments, kDefaultQuality);

  Rgba8 background = jpeg ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 0};
  if (auto text = mcp::text_argument(arguments, "hintergrund")) {
    auto colour = parse_background_colour(*text);
    if (!colour) return mcp::notice_result(colour.failure());
    background = *colour;
  }
  const char* note = "";
  // Only alpha 0 triggers this, whatever the colour: "#ff000000" is turned white, while
  // "#ff000080" is kept. The JPEG default is already opaque, so the note appears only when the
  // call asked for a transparent background.
  if (jpeg && background[3] == 0) {
    background = {255, 255, 255, 255};
    note = kJpegNote;
  }

  uint64_t largest = 0, total = 0;
  for (const Dimensions& p : placed) {
    largest = std::max<uint64_t>(largest, below ? p.width : p.height);
    total += below ? p.height : p.width;
  }
  // Gaps lie only between pictures; `n` is at least 1 here, so n - 1 cannot wrap. Heights 600 and
  // 1000 with spacing 10 give 1610, and margins of 20 above and below make the canvas 1650 high.
  const uint64_t along = total + (n - 1) * spacing;
  const uint64_t width = below ? largest + left + right : along + left + right;
  const uint64_t height = below ? along + top + bottom : largest + top + bottom;
  if (width == 0 || height == 0) return mcp::failure_result("Das Ergebnis waere leer.");
  // Each side is held to 32 bits first, so the product fits in 64.
  if (width > UINT32_MAX || height > UINT32_MAX || width * height > kMaxImagePixels) {
    return mcp::failure_result(
        fmt::format("Das Ergebnis waere zu gross ({} x {} Bildpunkte). Grenze: 80 Millionen.", width, height));
  }
  const std::string alignment_word = core::to_lower(mcp::text_argument(arguments, "ausrichtung").value_or("mitte"));
  const auto alignment = alignment_of(alignment_word);
  if (!alignment) {
    return mcp::failure_result(
        fmt::format("Ausrichtung '{}' kenne ich nicht. Moeglich: start, mitte, ende.", alignment_word));
  }

  Picture canvas = make_unfilled_picture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), Layout::rgba, 8);
  // The canvas was allocated unfilled, so every pixel has to be set. The background's bytes are
  // copied as they are, alpha included.
  for (size_t i = 0; i < canvas.pixels.size(); i += 4) std::memcpy(canvas.pixels.data() + i, background.data(), 4);
  uint64_t position = below ? top : left;
  for (size_t i = 0; i < n; ++i) {
    auto decoded = open_image_checked(paths[i], snapshot);
    if (!decoded) return mcp::notice_result(decoded.failure());
    // The layout rests on the header read earlier. A file replaced since then would be stretched
    // to proportions worked out from the old size.
    if (decoded->width != sizes[i].width || decoded->height != sizes[i].height) {
      return mcp::failure_result(fmt::format("Bild hat sich waehrend der Arbeit geaendert: {}", paths[i]));
    }
    Picture p = to_rgba8(*decoded);
    // Drops the source's pixels before resampling allocates its own result.
    decoded = Picture{};
    if (p.width != placed[i].width || p.height != placed[i].height) {
      p = resample_lanczos3(p, placed[i].width, placed[i].height);
    }
    const uint64_t size_across = below ? p.width : p.height;
    uint64_t offset = 0;
    // An odd remainder goes to the far side: a 400 wide picture in a width of 801 gets offset 200,
    // leaving 201 after it.
    if (*alignment == Alignment::centre) offset = (largest - size_across) / 2;
    if (*alignment == Alignment::end) offset = largest - size_across;
    offset += below ? left : top;
    // `position` runs along the joining direction and `offset` across it, so they swap roles as x
    // and y. Both stay below the canvas sides, which were checked to fit 32 bits.
    composite_over(canvas, p, static_cast<uint32_t>(below ? offset : position),
                   static_cast<uint32_t>(below ? position : offset));
    // After the last picture this includes one spacing too many, which nothing reads.
    position += (below ? p.height : p.width) + spacing;
  }

  auto bytes = encode_image(canvas, output_format, quality);
  if (!bytes) return mcp::notice_result(bytes.failure());
  auto written = core::write_to_target_checked(output, *bytes, snapshot, call.policy);
  if (!written) return mcp::notice_result(written.failure());
  const std::string summary =
      n == 1 ? std::string("Rand angefuegt") : fmt::format("{} Bilder {}", n, below ? "untereinander" : "nebeneinander");
  return mcp::text_result(fmt::format("✅ Zusammengefuegt ({}): {} x {} Bildpunkte\n  {} ({}){}{}", summary, width,
                                      height, core::shown_path(output), core::format_size(bytes->size()), *written,
                                      note));
}

}  // namespace tarvo::tools_image
