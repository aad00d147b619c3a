// What the picture tools share: the opening checks in their order (each row breaks one
// check while later ones would fail too), hostile spellings and links of a source, the
// output names and format words, encoding by format word, and the small helpers.
#include "tools_image/image_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/state_snapshot.h"
#include "platform/files.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_image/image_fixtures.h"
#include "tools_image/image_codecs.h"

namespace tarvo::tools_image {
namespace {

using core::Json;
using namespace testing;

// A test first writes its files, then publishes the shared folders and permissions with state(),
// and only then calls open(), which judges the path against that published state.
class OpenImageTest : public tarvo::testing::McpTest {
 protected:
  // "ok {w}x{h}" or the message.
  std::string open(const std::string& path) {
    // The snapshot is fetched on every call, so open() sees the state set just before it.
    auto snapshot = core::shared_state_snapshot();
    EXPECT_OK(snapshot);
    auto picture = open_image_checked(path, **snapshot);
    // Folding success and failure into one string lets a table row hold a single expected value
    // for either outcome.
    if (!picture) return picture.error();
    return "ok " + std::to_string(picture->width) + "x" + std::to_string(picture->height);
  }
  // Writes `head` and then sets the file length. Growing the file fills the rest with zero bytes,
  // so a file at the size limit needs no buffer of that size; a `size` below the length of `head`
  // would cut it.
  std::string sized_file(const std::string& name, uint64_t size, const std::string& head = "") {
    std::string path = shared_file(name, head);
    std::filesystem::resize_file(path, size);
    return path;
  }
};

// The rows pin the order through files with more than one fault, or with none but the one tested:
// red wins over missing, the size wins over a readable picture, and the pixel count wins over
// absent pixel data.
TEST_F(OpenImageTest, ChecksInOrder) {
  const std::string dir = shared_folder();
  // `off` is listed in the state but switched off, while `outside` is not listed at all; both end
  // in the same message.
  const std::string off = make_temp_dir("inactive");
  const std::string outside = make_temp_dir("outside");
  const std::string png = png_of(filled(3, 2, Layout::rgb, 8, {1, 2, 3}));
  // The red and the protected file hold the same valid PNG that opens elsewhere, so their refusal
  // can only come from the permission or the name. id_rsa has no permission entry of its own.
  shared_file("geheim.png", png);
  shared_file("id_rsa", png);
  shared_file("echt.jpg", png);  // a PNG under a JPEG name
  shared_file("tiff.png", std::string("II*\0\x08\0\0\0", 8) + std::string(32, '\0'));
  shared_file("notiz.txt", "kein Bild, nur Text");
  // 10,001 x 8,000 is 80,008,000 pixels and is refused; 10,000 x 8,000 is exactly 80 million and
  // passes, failing only later because the file holds no pixels.
  shared_file("zu-viele.png", png_header_only(10'001, 8'000));
  shared_file("grenze.png", png_header_only(10'000, 8'000));
  // The cut takes only the end, so the size in the header stays readable and the error comes from
  // decoding.
  shared_file("abgeschnitten.png", png.substr(0, png.size() - 20));
  // The head is a complete PNG, so nothing but the length can refuse this file. The one byte over
  // the limit disappears when the message rounds to one decimal.
  sized_file("gross.png", kMaxImageFileBytes + 1, png);
  // At exactly the limit the size check passes. The head matches no signature, so the .png
  // extension picks the PNG reader, and that one rejects the content.
  sized_file("genau.png", kMaxImageFileBytes, "nothing known");
  std::filesystem::create_directory(dir + "/ordner.png");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything opens it.
  std::ofstream(off + "/a.png", std::ios::binary) << png;
  std::ofstream(outside + "/x.png", std::ios::binary) << png;
  // Four links, two leading out of the share (a file and a folder) and two staying inside. Of the
  // inner ones, one reaches an ordinary file and the other a red one, so following a link is
  // neither forbidden nor a way around a permission.
  std::filesystem::create_symlink(outside + "/x.png", dir + "/raus.png");
  std::filesystem::create_symlink(outside, dir + "/rausordner");
  std::filesystem::create_symlink(dir + "/echt.jpg", dir + "/drinnen.png");
  std::filesystem::create_symlink(dir + "/geheim.png", dir + "/alias.png");
  // Permissions are keyed by full path. fehlt-rot.png has an entry but no file, and alias.png has
  // a link but no entry.
  state({{"items",
          {{{"type", "folder"}, {"name", "Geteilt"}, {"path", dir}, {"kiActive", true}},
           {{"type", "folder"}, {"name", "Aus"}, {"path", off}, {"kiActive", false}}}},
         {"permissions", {{dir + "/geheim.png", "red"}, {dir + "/fehlt-rot.png", "red"}}}});

  // The messages repeat the path as it was asked for, not where it leads: the dot-dot row keeps
  // its dots and the link rows name the link.
  const std::string not_active = "Datei nicht in aktivem Tarvo-Ordner: ";
  const std::string unreadable = "Bildmasse nicht lesbar (kein unterstuetztes Bildformat?): ";
  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } cases[] = {
      {"red", dir + "/geheim.png", "Zugriff verweigert (rot): " + dir + "/geheim.png"},
      // Red wins before anything is looked up on the disk.
      {"red and missing", dir + "/fehlt-rot.png", "Zugriff verweigert (rot): " + dir + "/fehlt-rot.png"},
      {"protected name", dir + "/id_rsa", "Zugriff verweigert (rot): " + dir + "/id_rsa"},
      {"item switched off", off + "/a.png", not_active + off + "/a.png"},
      {"outside every item", outside + "/x.png", not_active + outside + "/x.png"},
      {"dot-dot out of the share", dir + "/../" + std::filesystem::path(outside).filename().string() + "/x.png",
       not_active + dir + "/../" + std::filesystem::path(outside).filename().string() + "/x.png"},
      // A real location outside every share is as closed as a red file.
      {"link leading out", dir + "/raus.png", "Zugriff verweigert (rot): " + dir + "/raus.png"},
      // Judged on what is really opened: the red file behind a yellow name.
      {"link to a red file", dir + "/alias.png", "Zugriff verweigert (rot): " + dir + "/alias.png"},
      {"folder link leading out", dir + "/rausordner/x.png", "Zugriff verweigert (rot): " + dir + "/rausordner/x.png"},
      {"NUL byte after a red name", dir + "/geheim.png" + std::string(1, '\0') + ".png",
       "Zugriff verweigert (rot): " + dir + "/geheim.png%00.png"},  // shown as it is sent back
      {"cloud path", "gdrive://Bilder/a.png", "Zugriff verweigert (rot): gdrive://Bilder/a.png"},
      {"missing", dir + "/fehlt.png", "Datei nicht gefunden: " + dir + "/fehlt.png"},
      {"folder", dir + "/ordner.png", "Pfad ist ein Verzeichnis, keine Datei."},
      // The size comes before the file is opened; 80.0 MB is format_size's text.
      {"one byte too large", dir + "/gross.png", "Bild zu gross (80.0 MB). Grenze: 80 MB."},
      {"exactly the size limit", dir + "/genau.png", unreadable + "not a PNG file"},
      {"signature wins over the extension", dir + "/echt.jpg", "ok 3x2"},
      {"link staying inside", dir + "/drinnen.png", "ok 3x2"},
      {"TIFF", dir + "/tiff.png", unreadable + "TIFF pictures are not supported"},
      {"no picture at all", dir + "/notiz.txt", unreadable + "image format not recognised"},
      // The header alone decides; the file holds no pixels to decode.
      {"80,000,001 pixels", dir + "/zu-viele.png", "Bild hat zu viele Bildpunkte (10001 x 8000). Grenze: 80 Millionen."},
      {"80,000,000 pixels pass to decoding", dir + "/grenze.png", "Bild konnte nicht gelesen werden: unexpected end of file"},
      {"truncated PNG", dir + "/abgeschnitten.png", "Bild konnte nicht gelesen werden: unexpected end of file"},
  };
  for (const auto& c : cases) EXPECT_EQ(open(c.path), c.expected) << c.name;
}

TEST_F(OpenImageTest, UnreadableFileIsAnOpenError) {
  const std::string path = shared_file("a.png", png_of(filled(1, 1, Layout::grey, 8, {0})));
  state(items_state());
  // Only the read of this one path fails, so everything before it runs as usual and the message is
  // that of the opening step.
  platform::set_io_fault_for_testing([&](std::string_view op, const std::string& p) { return op == "read" && p == path; });
  EXPECT_EQ(open(path), "Bild konnte nicht geoeffnet werden: simulated I/O failure");
  // The hook refers to `path`, a local of this test, so it has to be removed before the test ends;
  // otherwise a later read would call it with a dangling reference.
  platform::set_io_fault_for_testing(nullptr);
}

TEST(ImageOutput, FormatWords) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/a/urlaub.jpg", "jpg"}, {"/a/LOGO.GIF", "gif"}, {"/a/b.tar.PNG", "png"},
      {"/a/ohne", "png"},       {"/a/.versteckt", "png"},
      // A dot on its own ends the name with an empty extension, which no encoder takes.
      {"/a/name.", ""},
      {"/a.b/datei", "png"},    {"/a/FOTO.JPEG", "jpeg"},
  };
  // The word is the lower-cased text after the last dot of the file name; dots in folder names do
  // not count. A name without an extension falls back to png, and "jpeg" stays as it is rather
  // than becoming "jpg".
  for (const auto& c : cases) EXPECT_EQ(image_format_from_path(c.path), c.expected) << c.path;
}

// Without a usable "ziel" the result is the source without its last extension, then a hyphen, the
// suffix, a dot and the format word. A "ziel" with text in it replaces all of that, including the
// extension: /x/neu.png stays .png although the format is jpg.
TEST(ImageOutput, OutputPaths) {
  const struct {
    const char* name;
    Json arguments;
    std::string source;
    std::string format;
    std::string expected;
  } cases[] = {
      {"beside the source", Json::object(), "/bilder/urlaub.jpg", "jpg", "/bilder/urlaub-zugeschnitten.jpg"},
      {"only the last extension goes", Json::object(), "/b/archiv.tar.png", "png", "/b/archiv.tar-zugeschnitten.png"},
      {"no folder", Json::object(), "urlaub.jpg", "jpg", "urlaub-zugeschnitten.jpg"},
      {"root folder", Json::object(), "/urlaub.jpg", "jpg", "/urlaub-zugeschnitten.jpg"},
      {"no file name", Json::object(), "/bilder/..", "png", "/bilder/bild-zugeschnitten.png"},
      {"ziel", {{"ziel", "/x/neu.png"}}, "/b/a.jpg", "jpg", "/x/neu.png"},
      {"ziel is decoded", {{"ziel", "/x/mit%20blank.png"}}, "/b/a.jpg", "jpg", "/x/mit blank.png"},
      {"ziel kept untrimmed", {{"ziel", " /x/a.png"}}, "/b/a.jpg", "jpg", " /x/a.png"},
      {"ziel of blanks is ignored", {{"ziel", " \t "}}, "/b/a.jpg", "jpg", "/b/a-zugeschnitten.jpg"},
      {"ziel not a text", {{"ziel", 5}}, "/b/a.jpg", "jpg", "/b/a-zugeschnitten.jpg"},
  };
  for (const auto& c : cases) {
    const mcp::CallRecord call = mcp::build_call_record({{"name", "bild_zuschneiden"}, {"arguments", c.arguments}});
    // The suffix comes from the caller. A source without a usable file name, such as /bilder/..,
    // gets "bild" in its place.
    EXPECT_EQ(image_output_path(call, c.source, "zugeschnitten", c.format), c.expected) << c.name;
  }
}

TEST(ImageOutput, EncodingByFormatWord) {
  // An RGBA picture with a fully transparent pixel of a stored colour.
  const Picture rgba = filled(8, 8, Layout::rgba, 8, {200, 40, 40, 0});
  auto png = encode_image(rgba, "png", 90);
  ASSERT_OK(png);
  EXPECT_EQ(decode_image(*png, ImageFormat::png, 1 << 20)->layout, Layout::rgba);
  // Both spellings must lead to the same encoder, since image_format_from_path hands on either.
  for (const char* word : {"jpg", "jpeg"}) {
    auto jpeg = encode_image(rgba, word, 90);
    ASSERT_OK(jpeg) << word;
    auto back = decode_image(*jpeg, ImageFormat::jpeg, 1 << 20);
    ASSERT_OK(back);
    // Alpha dropped without blending: the transparent pixel keeps its colour.
    EXPECT_EQ(back->layout, Layout::rgb);
    // With alpha 0, blending would have replaced the colour by the background, 255 on white or 0
    // on black; 200 and 40 show that it was kept. The 3 allows for JPEG's loss.
    EXPECT_NEAR(back->pixels[0], 200, 3);
    EXPECT_NEAR(back->pixels[1], 40, 3);
  }
  // The message puts a dot before the word it was given, so an empty word leaves just the dot.
  EXPECT_EQ(encode_image(rgba, "gif", 90).error(),
            "Ausgabeformat '.gif' wird nicht unterstuetzt. Moeglich sind .png und .jpg.");
  EXPECT_EQ(encode_image(rgba, "", 90).error(), "Ausgabeformat '.' wird nicht unterstuetzt. Moeglich sind .png und .jpg.");
  // The word is compared exactly.
  EXPECT_EQ(encode_image(rgba, "PNG", 90).error(),
            "Ausgabeformat '.PNG' wird nicht unterstuetzt. Moeglich sind .png und .jpg.");
  // 70,000 is above the largest JPEG side; the encoder's own message is passed on behind a prefix.
  EXPECT_EQ(encode_image(make_picture(70'000, 1, Layout::rgb, 8), "jpg", 90).error(),
            "JPEG-Kodierung fehlgeschlagen: width and height must lie between 1 and 65535");
}

TEST(ImageHelpers, HexTolerancesAndDimensions) {
  // The first argument holds the two digits to read, in either case (fF is 15 x 16 + 15 = 255).
  // The second is the whole colour and appears only in the error text.
  EXPECT_EQ(parse_hex_byte("fF", "#ffffff").value(), 255);
  EXPECT_EQ(parse_hex_byte("0a", "#0a0a0a").value(), 10);
  EXPECT_EQ(parse_hex_byte("g0", "#g0").error(), "Farbe '#g0' ist keine gueltige Hex-Angabe.");
  EXPECT_EQ(parse_hex_byte("1", "#1").error(), "Farbe '#1' ist keine gueltige Hex-Angabe.");

  const Rgba8 ref{10, 20, 30, 255};
  EXPECT_TRUE(pixel_within_tolerance(ref, 0, ref));
  EXPECT_FALSE(pixel_within_tolerance(ref, 0, Rgba8{10, 20, 30, 254}));  // alpha counts
  // The tolerance applies to each channel alone and includes its end: all four differ by exactly 8
  // and still match, though they add up to 32. In the next line a single difference of 9 is enough
  // to fail.
  EXPECT_TRUE(pixel_within_tolerance(ref, 8, Rgba8{2, 28, 22, 247}));
  EXPECT_FALSE(pixel_within_tolerance(ref, 8, Rgba8{1, 20, 30, 255}));
  EXPECT_TRUE(pixel_within_tolerance(Rgba8{0, 0, 0, 0}, 255, Rgba8{255, 255, 255, 255}));

  const struct {
    const char* name;
    Json value;
    uint32_t expected;
  } cases[] = {
      {"whole", 300, 300},         {"zero", 0, 0},           {"capped", 100'000, 40'000},
      {"negative", -5, 7},         {"fractional", 12.5, 7},  {"text", "300", 7},
      {"boolean", true, 7},        {"null", nullptr, 7},
  };
  for (const auto& c : cases) {
    // 7 is the fallback for whatever is not a whole number from zero up: -5 is not raised to 0,
    // and 12.5 is not rounded. A whole number that is too large is lowered to 40,000 instead.
    EXPECT_EQ(capped_dimension_arg(Json{{"breite", c.value}}, "breite", 7), c.expected) << c.name;
  }
  // A missing key gives the fallback as well, just like an explicit null.
  EXPECT_EQ(capped_dimension_arg(Json::object(), "breite", 7), 7u);
}

}  // namespace
}  // namespace tarvo::tools_image
