// bild_info, bild_skalieren, bild_ecken_abrunden and bild_konvertieren: each tool's
// answers in the order of its steps, what it writes (size, layout, format, quality), the
// corner mask's known alphas; then hostile source and target spellings and links for
// every picture tool that writes, and the dispatcher's rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text_forms.h"
#include "mcp/tool_dispatch.h"
#include "tests/tools_image/image_fixtures.h"
#include "tests/tools_image/tool_fixture.h"
#include "tools_image/convert.h"
#include "tools_image/corners.h"
#include "tools_image/image_files.h"
#include "tools_image/info.h"
#include "tools_image/join.h"
#include "tools_image/registration.h"
#include "tools_image/scale.h"

namespace tarvo::tools_image {
namespace {

using core::Json;
using namespace testing;
using ::testing::EndsWith;
using ::testing::StartsWith;

// Reads the size on disk at the moment of the call, so for a result it may only be called after
// the tool has written it. A missing file makes file_size throw, which gtest reports as a failure
// of the test.
std::string size_of(const std::string& path) { return core::format_size(std::filesystem::file_size(path)); }

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class PictureToolsTest : public PictureToolTest {};

TEST_F(PictureToolsTest, InfoDescribesWithoutSending) {
  // JPEG content under a .png name: the type goes by the name.
  const std::string src = shared_file("foto.png", jpeg_of(filled(16, 12, Layout::rgb, 8, {9, 9, 9})));
  // This file lies in the same folder as the readable one, so a refusal can only come from its own
  // entry in the permissions.
  const std::string red = shared_file("geheim.png", png_of(filled(1, 1, Layout::rgb, 8, {0, 0, 0})));
  // The folder is green and one file in it red: the expected answers hold only if the entry for
  // the file wins over the one for its folder.
  state(items_state({{"permissions", {{dir_, "green"}, {red, "red"}}}}));
  // 16 / 12 = 1.3333 appears with three decimals. A missing path comes back as an error with a
  // code, while a refused picture is an ordinary answer starting with the warning sign.
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"picture", {{"path", src}},
       src + "\n  Masse: 16 x 12 Bildpunkte\n  Seitenverhaeltnis: 1.333\n  Format: image/png\n  Groesse: " + size_of(src) +
           "\n  Berechtigung: green"},
      {"red", {{"path", red}}, "⚠ Zugriff verweigert (rot): " + red},
      {"no path", Json::object(), "-32602 Parameter 'path' fehlt"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_text(call_tool(handle_bild_info, "bild_info", c.arguments)), c.expected) << c.name;
}

// With one side given, the other follows from the proportions: 1200 · 800 / 1600 = 600. For 4000 x
// 1 at width 10 the division gives 0, which is raised to 1. With both sides given they are taken
// as they stand.
TEST(ScaledSize, FromBreiteAndHoehe) {
  const struct {
    uint32_t w, h;
    std::optional<uint32_t> b, hh;
    // Empty when neither side was asked for. The sides must hold more than 32 bits: 2 · 4294967295
    // = 8589934590 would otherwise wrap around and could slip under a size limit checked
    // afterwards.
    std::optional<NewSize> expected;
  } cases[] = {
      {1600, 1200, 800, std::nullopt, NewSize{800, 600}},
      {4000, 1, std::nullopt, 1, NewSize{4000, 1}},
      {200, 50, 100, 100, NewSize{100, 100}},  // proportions not kept
      {4000, 1, 10, std::nullopt, NewSize{10, 1}},  // at least 1
      {1, 2, 4294967295u, std::nullopt, NewSize{4294967295u, 8589934590u}},  // 64-bit product
      {5, 5, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scaled_size(c.w, c.h, c.b, c.hh), c.expected) << c.w << "x" << c.h;
}

TEST_F(PictureToolsTest, ScaleAnswersAndWrites) {
  // Every pixel is the same, so scaling must not change any sample value. That allows an exact
  // comparison with a freshly filled picture further down, whatever filter is used.
  Picture deep = filled(16, 12, Layout::grey_alpha, 16, {30000, 65535});
  const std::string src = shared_file("tief.png", png_of(deep));
  // Without "ziel" the result takes over the source's extension, so a GIF source leads to a target
  // format that is refused although the source itself is a valid picture.
  const std::string gif = shared_file("logo.gif", gif_of(4, 4, {{0, 0, 4, 4, 0}}));
  // A "breite" given as text counts as not given, unlike 0, which has its own message. The size
  // limit is on the product: 10000 · 8001 = 80,010,000 is just above 80 million.
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"neither", {{"path", src}}, "⚠ Bitte 'breite' und/oder 'hoehe' angeben."},
      {"breite as text", {{"path", src}, {"breite", "8"}}, "⚠ Bitte 'breite' und/oder 'hoehe' angeben."},
      {"breite 0", {{"path", src}, {"breite", 0}}, "⚠ Zielmasse duerfen nicht 0 sein."},
      {"too large", {{"path", src}, {"breite", 10000}, {"hoehe", 8001}},
       "⚠ Zielmasse zu gross (Grenze: 80 Millionen Bildpunkte)."},
      // Only the low 32 bits count: 2^32 + 1 is 1.
      {"huge breite", {{"path", src}, {"breite", 4294967297ull}, {"ziel", dir_ + "/eins.png"}},
       "✅ Skaliert: 16 x 12 → 1 x 1\n  " + dir_ + "/eins.png"},
      {"gif without ziel", {{"path", gif}, {"breite", 2}},
       "⚠ Ausgabeformat '.gif' wird nicht unterstuetzt. Moeglich sind .png und .jpg."},
      {"no path", {{"breite", 2}}, "-32602 Parameter 'path' fehlt"},
  };
  for (const auto& c : cases) {
    // Only the beginning is compared, because the one successful row goes on with the size of the
    // written file.
    EXPECT_THAT(outcome_text(call_tool(handle_bild_skalieren, "bild_skalieren", c.arguments)), StartsWith(c.expected)) << c.name;
  }
  // The name is built from the requested width, and the height follows as 12 · 8 / 16 = 6.
  const std::string out = dir_ + "/tief-8px.png";
  const std::string answer = outcome_text(call_tool(handle_bild_skalieren, "bild_skalieren", {{"path", src}, {"breite", 8}}));
  EXPECT_EQ(answer, "✅ Skaliert: 16 x 12 → 8 x 6\n  " + out + " (" + size_of(out) + ")");
  const Picture scaled = decoded(out);
  EXPECT_EQ(scaled.layout, Layout::grey_alpha);
  // Grey with alpha at 16 bits has to survive the scaling; a detour through 8-bit RGBA would fail
  // here or at the layout.
  EXPECT_EQ(scaled.bit_depth, 16u);
  EXPECT_EQ(scaled.pixels, filled(8, 6, Layout::grey_alpha, 16, {30000, 65535}).pixels);
  // The refused GIF must not leave a file behind under the name it would have had.
  EXPECT_FALSE(platform::path_exists(dir_ + "/logo-2px.gif"));
}

// The expected values follow from the distance d between the pixel's middle and the centre of its
// corner's circle. The alpha factor is r + 0.5 − d, held between 0 and 1. For (0, 6) the offsets
// from (10, 10) are 9.5 and 3.5, so d = √102.5 ≈ 10.12 and the factor is 0.376.
TEST(CornerMask, KnownAlphasForRadius10) {
  // At height 20 and radius 10 the upper and lower corner squares meet between rows 9 and 10, so
  // no row lies free between them. Columns 10 to 19 belong to no corner and stay opaque.
  Picture p = filled(30, 20, Layout::rgba, 8, {10, 20, 30, 255});
  round_corners(p, 10);
  // Holds the picture by reference and assumes its width of 30 and four bytes per pixel, with
  // alpha as the last.
  auto alpha = [&](uint32_t x, uint32_t y) { return int(p.pixels[(size_t{y} * 30 + x) * 4 + 3]); };
  const struct {
    uint32_t x, y;
    int alpha;
  } cases[] = {
      {0, 0, 0},      // d ≈ 13.4
      {9, 9, 255},    // d ≈ 0.7
      {3, 3, 255},    // d ≈ 9.19, inside r − 0.5
      {2, 2, 0},      // d ≈ 10.61, past r + 0.5
      {0, 6, 96},     // d ≈ 10.12: 255 × 0.376
      {1, 4, 96},     // the same distance
      {0, 7, 173},    // d ≈ 9.82: 255 × 0.677
      {29, 6, 96},    // top right, mirrored
      {0, 13, 96},    // bottom left
      {29, 13, 96},   // bottom right
      {29, 19, 0},
      {15, 0, 255},   // between the corners
      {0, 10, 252},   // the bottom squares start at row 10: d ≈ 9.51
      {10, 0, 255},   // right of the top-left square
  };
  for (const auto& c : cases) EXPECT_EQ(alpha(c.x, c.y), c.alpha) << c.x << "," << c.y;
  EXPECT_EQ(p.pixels[0], 10);  // colours stay

  // A source alpha below 255 shows that the mask multiplies the alpha already there. Writing the
  // mask value over it would give 96 instead of 48 at this pixel.
  Picture half = filled(30, 20, Layout::rgba, 8, {0, 0, 0, 128});
  round_corners(half, 10);
  EXPECT_EQ(half.pixels[(size_t{6} * 30 + 0) * 4 + 3], 48);  // round(128 × 0.376)
}

TEST_F(PictureToolsTest, RoundCornersAnswersAndWrites) {
  const std::string src = shared_file("foto.jpg", jpeg_of(filled(30, 20, Layout::rgb, 8, {200, 100, 50})));
  const std::string dot = shared_file("punkt.png", png_of(filled(1, 1, Layout::rgb, 8, {0, 0, 0})));
  // The default name ends in .png even for a JPEG source, because the rounded corners need an
  // alpha channel.
  const std::string out = dir_ + "/foto-rundeecken.png";
  // For the 1 x 1 picture half the shorter side is 0 in whole numbers, so radius 5 is cut to 0 and
  // gets the same answer as an explicit 0. A negative radius is treated as missing instead.
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no radius", {{"path", src}}, "⚠ Parameter 'radius' fehlt (Eckenradius in Bildpunkten)."},
      {"negative radius", {{"path", src}, {"radius", -3}}, "⚠ Parameter 'radius' fehlt (Eckenradius in Bildpunkten)."},
      {"one pixel", {{"path", dot}, {"radius", 5}}, "⚠ Radius ist 0 (oder das Bild ist zu klein dafuer) — nichts zu tun."},
      {"radius 0", {{"path", src}, {"radius", 0}}, "⚠ Radius ist 0 (oder das Bild ist zu klein dafuer) — nichts zu tun."},
      {"jpg target", {{"path", src}, {"radius", 4}, {"ziel", dir_ + "/rund.jpg"}},
       "⚠ Runde Ecken brauchen Transparenz — das Ziel muss auf .png enden."},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_text(call_tool(handle_bild_ecken_abrunden, "bild_ecken_abrunden", c.arguments)), c.expected) << c.name;
  EXPECT_FALSE(platform::path_exists(dir_ + "/rund.jpg"));
  // 500 is cut to half the shorter side; a JPEG source becomes an RGBA PNG.
  const std::string answer = outcome_text(call_tool(handle_bild_ecken_abrunden, "bild_ecken_abrunden", {{"path", src}, {"radius", 500}}));
  // The answer names the radius after the cut: half of the shorter side 20 is 10, not the
  // requested 500.
  EXPECT_EQ(answer, "✅ Ecken abgerundet (Radius 10 Bildpunkte)\n  " + out + " (" + size_of(out) + ")");
  const Picture p = decoded(out);
  EXPECT_EQ(p.layout, Layout::rgba);
  EXPECT_EQ(p.pixels[3], 0);
  // Column 15 lies between the corner squares, so this pixel must stay opaque, while the corner
  // pixel checked before it is fully transparent.
  EXPECT_EQ(p.pixels[(size_t{10} * 30 + 15) * 4 + 3], 255);
}

TEST_F(PictureToolsTest, ConvertAnswersAndWrites) {
  // Fully transparent but with a colour, so that a conversion which drops the colour under alpha 0
  // is noticed when the PNG is compared.
  const Picture rgba = filled(8, 6, Layout::rgba, 8, {30, 160, 90, 0});
  const std::string src = shared_file("bild.png", png_of(rgba));
  const std::string jpg = dir_ + "/bild-konvertiert.jpg";
  const std::string png = dir_ + "/bild-konvertiert.png";
  auto convert = [](Json arguments) { return outcome_text(call_tool(handle_bild_konvertieren, "bild_konvertieren", arguments)); };
  EXPECT_EQ(convert({{"path", src}, {"format", "webp"}}), "⚠ Format 'webp' wird nicht unterstuetzt. Moeglich: png, jpg.");
  EXPECT_EQ(convert({{"path", src}, {"format", " png"}}), "⚠ Format ' png' wird nicht unterstuetzt. Moeglich: png, jpg.");
  EXPECT_EQ(convert({{"path", src}, {"ziel", src}}), "⚠ Quelle und Ziel sind identisch — bitte 'ziel' oder 'format' angeben.");
  // The same file in another spelling: the comparison of source and target has to work on resolved
  // paths, since the plain texts differ here.
  EXPECT_EQ(convert({{"path", src}, {"ziel", dir_ + "/./bild.png"}}),
            "⚠ Quelle und Ziel sind identisch — bitte 'ziel' oder 'format' angeben.");

  // "JPEG" in capitals: name-konvertiert.jpg at quality 88.
  const std::string answer = convert({{"path", src}, {"format", "JPEG"}});
  EXPECT_EQ(answer, "✅ Konvertiert nach .jpg: " + size_of(src) + " → " + size_of(jpg) + "\n  " + jpg);
  // Comparing whole files pins both the quality and the way alpha is removed; another quality
  // would give other bytes.
  EXPECT_EQ(platform::read_file(jpg).value(), encode_jpeg(to_rgb8(rgba), 88).value());
  // Without "format" and "ziel": PNG, the layout kept.
  EXPECT_THAT(convert({{"path", src}}), StartsWith("✅ Konvertiert nach .png: "));
  EXPECT_EQ(decoded(png).pixels, rgba.pixels);
  // The target's extension decides over "format"; an existing target is replaced.
  EXPECT_THAT(convert({{"path", src}, {"format", "jpg"}, {"ziel", png}, {"qualitaet", 150}}),
              EndsWith(png + " [bestehende Datei ersetzt]"));
  // JPEG has no alpha, so an RGBA result proves that a PNG was written despite "format" jpg. The
  // target already exists from the call before, which the note about replacing depends on.
  EXPECT_EQ(decoded(png).layout, Layout::rgba);
}

// Every picture tool that writes, called with `source` and `target`.
struct WritingTool {
  const char* name;
  mcp::ToolOutcome (*handler)(const mcp::CallRecord&);
  // What the tool needs besides the paths, so that it does not stop with a message about a missing
  // size, radius or margin before the paths are judged.
  Json extra;
};
const WritingTool kWritingTools[] = {
    {"bild_skalieren", handle_bild_skalieren, {{"breite", 2}}},
    {"bild_ecken_abrunden", handle_bild_ecken_abrunden, {{"radius", 1}}},
    {"bild_konvertieren", handle_bild_konvertieren, {{"format", "png"}}},
    {"bild_zusammenfuegen", handle_bild_zusammenfuegen, {{"rand", 1}}},
};

TEST_F(PictureToolsTest, HostileSourcesAndTargets) {
  const std::string src = shared_file("a.png", png_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3})));
  const std::string red = shared_file("rot.png", png_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3})));
  state(items_state({{"permissions", {{dir_, "green"}, {red, "red"}}}}));
  // The bare folder name serves to spell paths that climb out of the share with ".." and go down
  // again.
  const std::string out_name = std::filesystem::path(outside_).filename().string();
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // tool opens it. Its pixels are compared again at the end.
  std::ofstream(outside_ + "/opfer.png", std::ios::binary) << png_of(filled(4, 4, Layout::rgb, 8, {9, 9, 9}));
  std::filesystem::create_symlink(outside_, dir_ + "/rausordner");
  std::filesystem::create_symlink(outside_ + "/opfer.png", dir_ + "/rauslink.png");
  std::filesystem::create_symlink(red, dir_ + "/zumroten.png");
  // The link's target does not exist. A tool that simply opened the link for writing would create
  // neu.png in the outside folder.
  std::filesystem::create_symlink(outside_ + "/neu.png", dir_ + "/haengend.png");
  const std::string not_active = "⚠ Datei nicht in aktivem Tarvo-Ordner: ";
  const std::string red_source = "⚠ Zugriff verweigert (rot): ";
  // The answers show "%2e%2e" decoded to "..", so the path is judged after decoding. "%00" stays
  // encoded and is refused: cut at the NUL byte, the path would name the existing a.png.
  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } sources[] = {
      {"red", red, "⚠ Zugriff verweigert (rot): " + red},
      {"outside", outside_ + "/opfer.png", not_active + outside_ + "/opfer.png"},
      {"encoded dot-dot", dir_ + "/%2e%2e/" + out_name + "/opfer.png", not_active + dir_ + "/../" + out_name + "/opfer.png"},
      // A link leading out resolves red: its real location lies in no share.
      {"file link leading out", dir_ + "/rauslink.png", red_source + dir_ + "/rauslink.png"},
      {"folder link leading out", dir_ + "/rausordner/opfer.png", red_source + dir_ + "/rausordner/opfer.png"},
      {"link to a red file", dir_ + "/zumroten.png", "⚠ Zugriff verweigert (rot): " + dir_ + "/zumroten.png"},
      {"NUL byte", dir_ + "/a.png%00.png", red_source + dir_ + "/a.png%00.png"},
  };
  // A target outside every share counts as yellow, and one reached through a link leading out as
  // red. Both are refused, but with different words.
  const std::string blocked = "⚠ Blockiert: Ziel hat Berechtigung 'yellow' (noetig: gruen oder teal). Ziel: ";
  const std::string red_target = "⚠ Blockiert: Ziel hat Berechtigung 'red' (noetig: gruen oder teal). Ziel: ";
  const struct {
    const char* name;
    std::string ziel;
    std::string expected;
  } targets[] = {
      {"outside every share", outside_ + "/neu.png", blocked + outside_ + "/neu.png"},
      {"encoded dot-dot", dir_ + "/%2E%2E/" + out_name + "/neu.png", blocked + dir_ + "/../" + out_name + "/neu.png"},
      {"folder link leading out", dir_ + "/rausordner/neu.png", red_target + dir_ + "/rausordner/neu.png"},
      {"file link leading out", dir_ + "/rauslink.png", red_target + dir_ + "/rauslink.png"},
      {"dangling link leading out", dir_ + "/haengend.png", red_target + dir_ + "/haengend.png"},
      {"NUL byte", dir_ + "/x.png%00.png", red_target + dir_ + "/x.png%00.png"},
      {"red file", red, red_target + red},
  };
  for (const WritingTool& tool : kWritingTools) {
    auto call = [&](const std::string& path, const std::string& ziel) {
      // A copy, so that the paths of one call do not leak into the shared table and from there
      // into the next call.
      Json arguments = tool.extra;
      arguments["path"] = path;
      // The source rows pass an empty text and so leave "ziel" out, which means their refusal
      // cannot come from the target.
      if (!ziel.empty()) arguments["ziel"] = ziel;
      return outcome_text(call_tool(tool.handler, tool.name, arguments));
    };
    for (const auto& c : sources) EXPECT_EQ(call(c.path, ""), c.expected) << tool.name << ": " << c.name;
    // The source is readable here, so the target alone causes the refusal. With 7 sources and 7
    // targets each of the 4 tools is called 14 times.
    for (const auto& c : targets) EXPECT_EQ(call(src, c.ziel), c.expected) << tool.name << ": " << c.name;
  }
  EXPECT_EQ(outcome_text(call_tool(handle_bild_info, "bild_info", {{"path", dir_ + "/rauslink.png"}})),
            red_source + dir_ + "/rauslink.png");
  // Nothing outside was written or changed, and the red file is as it was.
  EXPECT_EQ(decoded(outside_ + "/opfer.png").pixels, filled(4, 4, Layout::rgb, 8, {9, 9, 9}).pixels);
  // Only opfer.png may be there; a neu.png written through the folder link or the dangling link
  // would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside_), {}), 1);
  // A scaled result would be 2 wide and one with a margin of 1 would be 6 wide, so neither has
  // replaced the file.
  EXPECT_EQ(decoded(red).width, 4u);
}

// The first loop holds only as long as nothing in the same process has registered these tools, so
// the registration has to come between the two loops.
TEST_F(PictureToolsTest, RegisteredWithTheDispatcher) {
  const std::string src = shared_file("a.png", png_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3})));
  const struct {
    const char* name;
    Json arguments;
    const char* answer;
  } rows[] = {
      {"bild_info", {{"path", src}}, "/a.png\n  Masse: 4 x 4"},
      {"bild_skalieren", {{"path", src}, {"breite", 2}}, "✅ Skaliert"},
      {"bild_ecken_abrunden", {{"path", src}, {"radius", 1}}, "✅ Ecken abgerundet"},
      {"bild_konvertieren", {{"path", src}, {"format", "jpg"}}, "✅ Konvertiert"},
      {"bild_zusammenfuegen", {{"bilder", {src, src}}}, "✅ Zusammengefuegt"},
  };
  for (const auto& row : rows) {
    const Json call = {{"name", std::string("tarvo_") + row.name}, {"arguments", row.arguments}};
    // The call carries the prefix "tarvo_" but the error names the tool without it: the prefix is
    // removed before the lookup.
    EXPECT_EQ(outcome_text(mcp::handle_tool_call(call)), std::string("-32601 Unbekanntes Tool: ") + row.name);
  }
  register_image_tools();
  for (const auto& row : rows) {
    const Json call = {{"name", std::string("tarvo_") + row.name}, {"arguments", row.arguments}};
    // Searched for anywhere in the text, because the answer of bild_info starts with the folder,
    // which the table does not contain.
    EXPECT_THAT(outcome_text(mcp::handle_tool_call(call)), ::testing::HasSubstr(row.answer)) << row.name;
  }
}

}  // namespace
}  // namespace tarvo::tools_image
