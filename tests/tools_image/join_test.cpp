// bild_zusammenfuegen: the messages in the order of their steps, canvas sizes for both
// directions with spacing, margins and the 40,000 cap, placement by alignment, the
// background colours (words and hex), JPEG results with a transparent background, and
// 50 against 51 pictures.
#include "tools_image/join.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

#include "core/text_forms.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_image/image_fixtures.h"
#include "tests/tools_image/tool_fixture.h"

namespace tarvo::tools_image {
namespace {

using core::Json;
using namespace testing;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(BackgroundColour, WordsAndHex) {
  const std::string refused = "' nicht verstanden. Moeglich: #rrggbb, #rrggbbaa, transparent, weiss, schwarz.";
  const struct {
    const char* text;
    Rgba8 colour;  // unused when refused
    bool ok;
  } cases[] = {
      {"transparent", {0, 0, 0, 0}, true},
      {" Keine ", {0, 0, 0, 0}, true},  // trimmed and lower-cased
      {"durchsichtig", {0, 0, 0, 0}, true},
      {"WEISS", {255, 255, 255, 255}, true},
      {"weiß", {255, 255, 255, 255}, true},
      {"white", {255, 255, 255, 255}, true},
      {"Schwarz", {0, 0, 0, 255}, true},
      {"black", {0, 0, 0, 255}, true},
      {"#FFF", {255, 255, 255, 255}, true},
      {"#ffffff", {255, 255, 255, 255}, true},
      {"##00ff0080", {0, 255, 0, 128}, true},  // any number of leading "#"
      {"a1B", {0xaa, 0x11, 0xbb, 255}, true},   // no "#" at all
      {"#12345", {}, false},
      {"#", {}, false},
      {"#12345g", {}, false},
      {"rot", {}, false},
      {"#1234", {}, false},
  };
  for (const auto& c : cases) {
    auto colour = parse_background_colour(c.text);
    if (c.ok) {
      ASSERT_OK(colour) << c.text;
      EXPECT_EQ(*colour, c.colour) << c.text;
    } else {
      ASSERT_FALSE(colour.ok()) << c.text;
      EXPECT_EQ(colour.error(), std::string("Farbe '") + c.text + refused);
    }
  }
}

TEST(Compositing, SourceOverOnUnpremultipliedColour) {
  Picture canvas = filled(3, 1, Layout::rgba, 8, {0, 0, 255, 255});
  Picture top = make_picture(3, 1, Layout::rgba, 8);
  set_pixel(top, 0, 0, {255, 0, 0, 0});    // transparent: canvas stays
  set_pixel(top, 1, 0, {255, 0, 0, 255});  // opaque: replaces
  set_pixel(top, 2, 0, {255, 0, 0, 51});   // a fifth over opaque blue
  composite_over(canvas, top, 0, 0);
  const std::vector<uint8_t> expected_start = {0, 0, 255, 255, 255, 0, 0, 255};
  EXPECT_EQ(std::vector<uint8_t>(canvas.pixels.begin(), canvas.pixels.begin() + 8), expected_start);
  // Results are cut, not rounded: a fifth of 255 is 51, four fifths 204, either one less.
  EXPECT_NEAR(canvas.pixels[8], 51, 1);
  EXPECT_EQ(canvas.pixels[9], 0);
  EXPECT_NEAR(canvas.pixels[10], 204, 1);
  EXPECT_GE(canvas.pixels[11], 254);

  // Over a transparent canvas the source's colour comes through with its own alpha.
  Picture clear = make_picture(1, 1, Layout::rgba, 8);
  Picture half = filled(1, 1, Layout::rgba, 8, {200, 100, 0, 128});
  composite_over(clear, half, 0, 0);
  EXPECT_NEAR(clear.pixels[0], 200, 1);
  EXPECT_NEAR(clear.pixels[1], 100, 1);
  EXPECT_NEAR(clear.pixels[3], 128, 1);
}

class JoinTest : public PictureToolTest {
 protected:
  std::string picture(const std::string& name, uint32_t w, uint32_t h, std::vector<uint16_t> rgba) {
    const Picture p = filled(w, h, Layout::rgba, 8, std::move(rgba));
    return shared_file(name, name.ends_with(".jpg") ? jpeg_of(p) : png_of(p));
  }
  std::string join(const Json& arguments) {
    return outcome_text(call_tool(handle_bild_zusammenfuegen, "bild_zusammenfuegen", arguments));
  }
};

TEST_F(JoinTest, MessagesInTheOrderOfTheirSteps) {
  const std::string a = picture("a.png", 30, 10, {255, 0, 0, 255});
  const std::string b = picture("b.png", 20, 5, {0, 0, 255, 255});
  const std::string dot = shared_file("punkt.png", png_of(filled(1, 1, Layout::rgb, 8, {0, 0, 0})));
  Json fifty_one = Json::array();
  for (int i = 0; i < 51; ++i) fifty_one.push_back(a);
  const std::string missing = dir_ + "/fehlt.png";
  const std::string single = "⚠ Ein einzelnes Bild ohne Rand — da gibt es nichts anzufuegen. Entweder mehrere Pfade in "
                             "'bilder' angeben oder einen Rand setzen (rand, rand_oben, rand_unten, rand_links, rand_rechts).";
  const std::string none = "⚠ Bitte 'bilder' (Liste von Pfaden) oder 'path' (ein einzelnes Bild) angeben.";
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"nothing", Json::object(), none},
      {"only blank and non-text entries", {{"bilder", {"  ", 3, nullptr}}, {"path", " "}}, none},
      {"51 pictures", {{"bilder", fifty_one}}, "⚠ Zu viele Bilder auf einmal (Grenze: 50)."},
      // Lower-cased but not trimmed, and judged before any picture is opened.
      {"direction with a blank", {{"bilder", {missing, b}}, {"richtung", " nebeneinander"}},
       "⚠ Richtung ' nebeneinander' kenne ich nicht. Moeglich: untereinander, nebeneinander."},
      {"missing picture", {{"bilder", {a, missing}}, {"richtung", "Nebeneinander"}}, "⚠ Datei nicht gefunden: " + missing},
      {"single without margin", {{"bilder", {a}}}, single},
      {"path alone", {{"path", a}, {"rand", 0}}, single},
      {"common size 0", {{"bilder", {a, b}}, {"breite", 0}}, "⚠ Zielmass darf nicht 0 sein."},
      // "hoehe" is not read when joining below each other.
      {"hoehe 0 below each other", {{"bilder", {a, b}}, {"hoehe", 0}, {"hintergrund", "#12345"}},
       "⚠ Farbe '#12345' nicht verstanden. Moeglich: #rrggbb, #rrggbbaa, transparent, weiss, schwarz."},
      // Margins are capped at 40,000 each.
      {"margin capped", {{"path", dot}, {"rand", 100000}},
       "⚠ Das Ergebnis waere zu gross (80001 x 80001 Bildpunkte). Grenze: 80 Millionen."},
      {"just above 80 million", {{"path", dot}, {"rand_links", 9999}, {"rand_oben", 8000}},
       "⚠ Das Ergebnis waere zu gross (10000 x 8001 Bildpunkte). Grenze: 80 Millionen."},
      {"alignment", {{"bilder", {a, b}}, {"ausrichtung", "quer"}},
       "⚠ Ausrichtung 'quer' kenne ich nicht. Moeglich: start, mitte, ende."},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.arguments), c.expected) << c.name;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3);
}

TEST_F(JoinTest, CanvasSizes) {
  const std::string a = picture("a.png", 30, 10, {255, 0, 0, 255});
  const std::string b = picture("b.png", 20, 5, {0, 0, 255, 255});
  const std::string wide = picture("w.png", 4000, 1, {0, 255, 0, 255});
  const struct {
    const char* name;
    Json arguments;
    const char* size;
  } cases[] = {
      {"below, kept, spacing and margin", {{"bilder", {a, b}}, {"angleichen", false}, {"abstand", 4}, {"rand", 3}}, "36 x 25"},
      {"beside, kept, side margins",
       {{"bilder", {a, b}}, {"richtung", "rechts"}, {"angleichen", false}, {"abstand", 4}, {"rand", 9},
        {"rand_links", 1}, {"rand_rechts", 2}, {"rand_oben", 0}, {"rand_unten", 5}},
       "57 x 15"},
      // b brought to 30 wide: 30 x ⌊30 · 5 / 20⌋ = 30 x 7.
      {"below, matched", {{"bilder", {a, b}}}, "30 x 17"},
      // b brought to 10 high: ⌊10 · 20 / 5⌋ = 40 x 10.
      {"beside, matched", {{"bilder", {a, b}}, {"richtung", "horizontal"}}, "70 x 10"},
      // A given width applies with "angleichen" false, and to a single picture.
      {"below, breite without angleichen", {{"bilder", {a, b}}, {"angleichen", false}, {"breite", 60}}, "60 x 35"},
      {"single, hoehe beside", {{"path", b}, {"richtung", "waagerecht"}, {"hoehe", 10}, {"rand_oben", 2}}, "40 x 12"},
      // 100,000 counts as 40,000: each 4000 x 1 becomes 40000 x 10.
      {"width capped", {{"bilder", {wide, wide}}, {"breite", 100000}}, "40000 x 20"},
      {"spacing capped",
       {{"bilder", {a, a}}, {"abstand", 100000}, {"angleichen", "nein"}, {"ziel", dir_ + "/abstand.png"}},
       "30 x 40020"},
  };
  for (const auto& c : cases) {
    const std::string answer = join(c.arguments);
    EXPECT_THAT(answer, StartsWith("✅ Zusammengefuegt (")) << c.name;
    EXPECT_THAT(answer, HasSubstr(std::string("): ") + c.size + " Bildpunkte\n")) << c.name;
  }
  EXPECT_EQ(decoded(dir_ + "/w-zusammengefuegt.png").width, 40000u);
}

TEST_F(JoinTest, PlacesByAlignmentOverTheBackground) {
  const std::string a = picture("a.png", 6, 2, {255, 0, 0, 255});
  const std::string b = picture("b.png", 2, 2, {0, 0, 255, 128});
  // Below each other, kept sizes: b's left edge by alignment, plus the left margin 1.
  const struct {
    const char* word;
    uint32_t left;
  } cases[] = {{"links", 1}, {"Mitte", 3}, {"ende", 5}, {"unten", 5}};
  for (const auto& c : cases) {
    const std::string out = dir_ + "/" + c.word + ".png";
    ASSERT_THAT(join({{"bilder", {a, b}}, {"angleichen", false}, {"rand", 1}, {"abstand", 1}, {"ausrichtung", c.word},
                      {"hintergrund", "weiss"}, {"ziel", out}}),
                HasSubstr("(2 Bilder untereinander): 8 x 7 Bildpunkte"));
    const Picture p = decoded(out);
    ASSERT_EQ(p.layout, Layout::rgba);
    auto at = [&](uint32_t x, uint32_t y) {
      const uint8_t* q = p.pixels.data() + (size_t{y} * p.width + x) * 4;
      return std::vector<int>{q[0], q[1], q[2], q[3]};
    };
    EXPECT_EQ(at(0, 0), (std::vector<int>{255, 255, 255, 255})) << c.word;  // margin
    EXPECT_EQ(at(1, 1), (std::vector<int>{255, 0, 0, 255})) << c.word;      // a
    EXPECT_EQ(at(1, 3), (std::vector<int>{255, 255, 255, 255})) << c.word;  // spacing
    // Half-transparent blue over white, at b's top-left corner.
    const auto blended = at(c.left, 4);
    EXPECT_NEAR(blended[0], 127, 1) << c.word;
    EXPECT_NEAR(blended[2], 255, 1) << c.word;
    if (c.left > 1) {
      EXPECT_EQ(at(c.left - 1, 4), (std::vector<int>{255, 255, 255, 255})) << c.word;
    }
  }
  // A PNG result without "hintergrund" leaves the free area transparent.
  join({{"bilder", {a, b}}, {"angleichen", false}, {"ziel", dir_ + "/frei.png"}});
  EXPECT_EQ(decoded(dir_ + "/frei.png").pixels[(size_t{2} * 6 + 0) * 4 + 3], 0);
}

TEST_F(JoinTest, JpegResultsAreFilledWhite) {
  const std::string a = picture("foto.jpg", 40, 20, {0, 0, 0, 255});
  const std::string b = picture("b.png", 20, 20, {0, 0, 0, 255});
  const std::string note = "\n  Hinweis: JPEG kann keine Transparenz — der freie Bereich wurde weiss gefuellt.";
  const std::string out = dir_ + "/foto-zusammengefuegt.jpg";
  // A JPEG first picture gives a JPEG result; without "hintergrund" it is white, no note.
  const std::string plain = join({{"bilder", {a, b}}, {"angleichen", false}, {"ausrichtung", "start"}});
  EXPECT_EQ(plain, "✅ Zusammengefuegt (2 Bilder untereinander): 40 x 40 Bildpunkte\n  " + out + " (" +
                       core::format_size(std::filesystem::file_size(out)) + ")");
  Picture p = decoded(out);
  EXPECT_EQ(p.layout, Layout::rgb);
  EXPECT_GT(p.pixels[(size_t{30} * 40 + 35) * 3], 240);  // beside b: white
  // An explicit transparent colour is filled white and the answer says so; so is a hex
  // colour whose alpha is 0.
  for (const char* colour : {"transparent", "#ff000000"}) {
    EXPECT_THAT(join({{"bilder", {a, b}}, {"angleichen", false}, {"hintergrund", colour}}), EndsWith(") [bestehende Datei ersetzt]" + note))
        << colour;
    p = decoded(out);
    EXPECT_GT(p.pixels[(size_t{30} * 40 + 35) * 3 + 1], 240) << colour;
  }
  // A single picture with a margin: "Rand angefuegt", named -rand.jpg.
  EXPECT_THAT(join({{"path", a}, {"rand", 20}}),
              StartsWith("✅ Zusammengefuegt (Rand angefuegt): 80 x 60 Bildpunkte\n  " + dir_ + "/foto-rand.jpg ("));
}

TEST_F(JoinTest, FiftyPicturesButNotFiftyOne) {
  Json list = Json::array();
  for (int i = 0; i < 50; ++i) list.push_back(picture(fmt::format("t{}.png", i), 2, 1, {uint16_t(i * 5), 0, 0, 255}));
  // Blank and non-text entries do not count.
  list.push_back(" ");
  list.push_back(7);
  const std::string out = dir_ + "/t0-zusammengefuegt.png";
  EXPECT_THAT(join({{"bilder", list}, {"richtung", "nebeneinander"}}),
              StartsWith("✅ Zusammengefuegt (50 Bilder nebeneinander): 100 x 1 Bildpunkte\n  " + out));
  const Picture p = decoded(out);
  EXPECT_EQ(p.pixels[49 * 2 * 4], 245);
  list.push_back(list[0]);
  EXPECT_EQ(join({{"bilder", list}}), "⚠ Zu viele Bilder auf einmal (Grenze: 50).");
}

}  // namespace
}  // namespace tarvo::tools_image
