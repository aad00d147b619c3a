// bild_zuschneiden: the border trim as a table of small pictures, the manual rectangle's
// messages in their order, what is written (layout kept, JPEG as RGB, names and notes),
// the write targets that must be refused (hostile spellings and links included), and the
// registered row of the dispatcher.
#include "tools_image/crop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/text_forms.h"
#include "mcp/tool_dispatch.h"
#include "platform/files.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/tools_image/image_fixtures.h"
#include "tests/tools_image/tool_fixture.h"
#include "tools_image/image_codecs.h"
#include "tools_image/registration.h"

namespace tarvo::tools_image {
namespace {

using core::Json;
using mcp::ToolOutcome;
using namespace testing;

// Checks the border search directly on small pictures in memory, then the whole tool: a picture is
// encoded into a shared folder, cut through the handler, and the written file is decoded again, so
// that pixels and layout are compared as well as the answer. The fixture makes the shared folder
// green before each test, because the default output lands beside the source and needs a writable
// level. A test that wants another level replaces the state afterwards. The last test alone goes
// through the dispatcher, which needs the tools registered first.
TEST(BorderTrim, FindsTheRectangle) {
  // 8 x 6, white border with a near-white pixel inside the tolerance; content from (2,1)
  // to (5,3).
  Picture framed = filled(8, 6, Layout::rgb, 8, {255, 255, 255});
  // Columns 2 to 5 and rows 1 to 3, both ends included, give a rectangle 4 wide and 3 high at
  // (2,1).
  for (uint32_t y = 1; y <= 3; ++y)
    for (uint32_t x = 2; x <= 5; ++x) set_pixel(framed, x, y, {200, 0, 0});
  // 250 differs from the white 255 by 5: border at tolerance 8, content at tolerance 4. As content
  // it stretches the rectangle to the corner, from (2,1) to (7,5), which is 6 x 5.
  set_pixel(framed, 7, 5, {250, 250, 250});
  Picture framed_alpha = filled(4, 4, Layout::rgba, 8, {0, 0, 0, 0});
  set_pixel(framed_alpha, 1, 2, {0, 0, 0, 1});  // differs in alpha only
  Picture black_corner = framed;
  set_pixel(black_corner, 0, 0, {0, 0, 0});
  Picture grey16 = filled(5, 5, Layout::grey, 16, {0xffff});
  const uint16_t dark = 0x1000;
  // The buffer holds bytes, so the 16-bit sample is copied in at twice its index: row 3, column 4
  // of a picture 5 wide is sample 19, byte 38. Reduced to 8 bits it is about 16 against a white of
  // 255, far beyond the tolerance of 8.
  std::memcpy(grey16.pixels.data() + (3 * 5 + 4) * 2, &dark, 2);

  const struct {
    const char* name;
    // A reference, so the named pictures are not copied. The picture made inside the "uniform" row
    // lives as long as the table, because brace initialization of an aggregate extends a temporary
    // bound to a member.
    const Picture& picture;
    unsigned tolerance;
    // In the order x, y, width, height. When no pixel differs from the reference, the whole
    // picture is returned and never an empty rectangle.
    Rectangle expected;
  } cases[] = {
      {"white frame", framed, 8, {2, 1, 4, 3}},
      // Tolerance 4 makes the near-white pixel content, reaching the corner.
      {"tolerance below a near-white pixel", framed, 4, {2, 1, 6, 5}},
      {"tolerance 255: all border, whole picture", framed, 255, {0, 0, 8, 6}},
      {"uniform picture: whole", filled(3, 2, Layout::rgb, 8, {9, 9, 9}), 0, {0, 0, 3, 2}},
      {"alpha counts at tolerance 0", framed_alpha, 0, {1, 2, 1, 1}},
      // The reference is the black corner, so the white frame is content.
      {"black top-left pixel", black_corner, 8, {0, 0, 8, 6}},
      {"16-bit grey judged in 8 bits", grey16, 8, {4, 3, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_trimmed_rectangle(c.picture, c.tolerance), c.expected) << c.name;
}

class CropTest : public tarvo::testing::McpTest {
 protected:
  void SetUp() override {
    // The base has to be set up first: shared_folder() and state() below work on what it prepares.
    McpTest::SetUp();
    dir_ = shared_folder();
    // Belongs to no share, so nothing the tool does may change it.
    outside_ = make_temp_dir("outside");
    green();
  }
  // Stores the level of the shared folder. A "permissions" entry passed in "extra" is overwritten.
  void green(Json extra = Json::object()) {
    extra["permissions"] = {{dir_, "green"}};
    state(items_state(extra));
  }
  // Calls the handler directly with a record built from the same JSON shape a client sends, so
  // these tests run without registering the tool.
  ToolOutcome crop(Json arguments) {
    return handle_bild_zuschneiden(mcp::build_call_record({{"name", "bild_zuschneiden"}, {"arguments", std::move(arguments)}}));
  }
  std::string dir_, outside_;
};

TEST_F(CropTest, ManualRectangleMessagesInOrder) {
  const std::string src = shared_file("a.png", png_of(filled(10, 8, Layout::rgb, 8, {1, 2, 3})));
  // The refusal repeats the numbers as asked, with x and y shown as 0 when they were left out.
  const std::string outside_msg = "⚠ Ausschnitt liegt ausserhalb des Bildes. Bild: 10 x 8, angefragt: ";
  const struct {
    const char* name;
    // Each row has one or more faults, and the expected text shows which is reported first: path,
    // then opening the picture, then breite, hoehe, an empty cut, and last a cut outside the
    // picture. The "empty" row has x=50 as well, which would be outside the 10 columns.
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no path", Json::object(), "-32602 Parameter 'path' fehlt"},
      {"path not a text", {{"path", 1}}, "-32602 Parameter 'path' fehlt"},
      // The picture is opened before the rectangle is read.
      {"unreadable before breite", {{"path", dir_ + "/fehlt.png"}}, "⚠ Datei nicht gefunden: " + dir_ + "/fehlt.png"},
      {"no breite", {{"path", src}, {"hoehe", 2}}, "⚠ Parameter 'breite' fehlt (oder auto_rand=true setzen)."},
      // Only JSON true switches the trim on.
      {"auto_rand as text", {{"path", src}, {"auto_rand", "true"}}, "⚠ Parameter 'breite' fehlt (oder auto_rand=true setzen)."},
      {"auto_rand as 1", {{"path", src}, {"auto_rand", 1}}, "⚠ Parameter 'breite' fehlt (oder auto_rand=true setzen)."},
      {"breite as text", {{"path", src}, {"breite", "4"}, {"hoehe", 2}}, "⚠ Parameter 'breite' fehlt (oder auto_rand=true setzen)."},
      {"no hoehe", {{"path", src}, {"breite", 2}}, "⚠ Parameter 'hoehe' fehlt (oder auto_rand=true setzen)."},
      {"negative hoehe", {{"path", src}, {"breite", 2}, {"hoehe", -2}}, "⚠ Parameter 'hoehe' fehlt (oder auto_rand=true setzen)."},
      // Empty comes before outside.
      {"empty", {{"path", src}, {"x", 50}, {"breite", 0}, {"hoehe", 2}}, "⚠ Ausschnitt waere leer (breite oder hoehe ist 0)."},
      {"one column too wide", {{"path", src}, {"breite", 11}, {"hoehe", 8}}, outside_msg + "x=0, y=0, breite=11, hoehe=8."},
      {"x past the edge", {{"path", src}, {"x", 9}, {"breite", 2}, {"hoehe", 1}}, outside_msg + "x=9, y=0, breite=2, hoehe=1."},
      {"y past the edge", {{"path", src}, {"y", 8}, {"breite", 1}, {"hoehe", 1}}, outside_msg + "x=0, y=8, breite=1, hoehe=1."},
      // Sums that would wrap around in 64 bits are still outside.
      {"huge numbers", {{"path", src}, {"x", 18446744073709551615ull}, {"breite", 2}, {"hoehe", 1}},
       outside_msg + "x=18446744073709551615, y=0, breite=2, hoehe=1."},
  };
  // In "huge numbers", x + breite wraps to 1 in 64 bits and would look as if it lay inside the
  // picture, so a plain sum cannot be the test for the edge. A negative hoehe counts as missing,
  // not as a number out of range.
  for (const auto& c : cases) EXPECT_EQ(outcome_text(crop(c.arguments)), c.expected) << c.name;
  // This is the default output name for a.png. None of the refused calls may have created it.
  EXPECT_FALSE(platform::path_exists(dir_ + "/a-zugeschnitten.png"));
}

TEST_F(CropTest, WritesTheCutInTheSourceLayout) {
  // 16-bit RGBA with distinct samples; the cut keeps depth, alpha and every sample.
  Picture deep = make_picture(4, 3, Layout::rgba, 16);
  // 4 x 3 pixels with four samples each make 48 samples of two bytes.
  for (size_t i = 0; i < deep.pixels.size() / 2; ++i) {
    // The products pass 65535 and wrap in the cast, but 2503 is odd, so no two of the 48 values
    // are equal. A shifted or swapped sample would therefore show.
    const uint16_t v = static_cast<uint16_t>(i * 2503 + 7);
    std::memcpy(deep.pixels.data() + i * 2, &v, 2);
  }
  const std::string src = shared_file("tief.png", png_of(deep));
  const ToolOutcome outcome = crop({{"path", src}, {"x", 1}, {"y", 1}, {"breite", 2}, {"hoehe", 2}});
  const std::string out = dir_ + "/tief-zugeschnitten.png";
  // The size is taken from the finished file, so the answer must report what was really written.
  EXPECT_EQ(outcome_text(outcome), "✅ Zugeschnitten: 4 x 3 → 2 x 2\n  " + out + " (" +
                                       core::format_size(std::filesystem::file_size(out)) + ")");
  const Picture cut = decoded(out);
  EXPECT_EQ(cut.layout, Layout::rgba);
  EXPECT_EQ(cut.bit_depth, 16u);
  // Qualified because the fixture's own crop() hides the library function of that name inside the
  // test.
  EXPECT_EQ(cut.pixels, tools_image::crop(deep, 1, 1, 2, 2).pixels);
}

TEST_F(CropTest, JpegOutputIsRgbAndQualityIsCapped) {
  // Alpha 0 makes the picture fully transparent. If the tool blended it with a background instead
  // of dropping alpha, the colour below would be lost.
  const std::string src = shared_file("logo.png", png_of(filled(16, 16, Layout::rgba, 8, {30, 160, 90, 0})));
  // A "ziel" ending in .jpg writes JPEG: alpha dropped, the stored colour kept.
  const ToolOutcome outcome =
      crop({{"path", src}, {"breite", 16}, {"hoehe", 16}, {"ziel", dir_ + "/logo.jpg"}, {"qualitaet", 150}});
  EXPECT_THAT(outcome_text(outcome), ::testing::StartsWith("✅ Zugeschnitten: 16 x 16 → 16 x 16\n  " + dir_ + "/logo.jpg ("));
  const Picture cut = decoded(dir_ + "/logo.jpg");
  EXPECT_EQ(cut.layout, Layout::rgb);
  // Index 1 is the green sample of the first pixel. JPEG is lossy, so a small difference is
  // allowed.
  EXPECT_NEAR(cut.pixels[1], 160, 3);
  // 150 counts as 100: the same bytes as quality 100.
  EXPECT_EQ(platform::read_file(dir_ + "/logo.jpg").value(),
            encode_jpeg(to_rgb8(decode_image(png_of(filled(16, 16, Layout::rgba, 8, {30, 160, 90, 0})),
                                             ImageFormat::png, 1 << 20).value()),
                        100).value());
}

TEST_F(CropTest, BorderTrimAnswers) {
  Picture framed = filled(12, 10, Layout::rgb, 8, {255, 255, 255});
  // Columns 3 to 8 and rows 2 to 6: the cut has to be 6 x 5.
  for (uint32_t y = 2; y < 7; ++y)
    for (uint32_t x = 3; x < 9; ++x) set_pixel(framed, x, y, {0, 0, 200});
  const std::string src = shared_file("screenshot.png", png_of(framed));
  // The call on this picture passes a toleranz of 1000, more than two 8-bit samples can differ. It
  // is accepted and not refused.
  const std::string uniform = shared_file("flach.jpg", jpeg_of(filled(20, 10, Layout::rgb, 8, {80, 80, 80})));
  // x, y, breite and hoehe are not read in trim mode.
  const std::string answer = outcome_text(crop({{"path", src}, {"auto_rand", true}, {"breite", 0}}));
  // With auto_rand off, breite 0 would have been refused as an empty cut.
  EXPECT_EQ(answer,
            "✅ Zugeschnitten (Rand automatisch entfernt): 12 x 10 → 6 x 5\n  " + dir_ + "/screenshot-zugeschnitten.png (" +
                core::format_size(std::filesystem::file_size(dir_ + "/screenshot-zugeschnitten.png")) + ")");
  // One frame pixel left in, or one content row cut off, would change the buffer, so the
  // comparison fixes all four edges.
  EXPECT_EQ(decoded(dir_ + "/screenshot-zugeschnitten.png").pixels, filled(6, 5, Layout::rgb, 8, {0, 0, 200}).pixels);
  // A picture of one colour is written whole, and the answer still names the trim.
  EXPECT_THAT(outcome_text(crop({{"path", uniform}, {"auto_rand", true}, {"toleranz", 1000}})),
              ::testing::StartsWith("✅ Zugeschnitten (Rand automatisch entfernt): 20 x 10 → 20 x 10\n  " + dir_ +
                                    "/flach-zugeschnitten.jpg ("));
}

TEST_F(CropTest, OutputFormatComesFromTheOutputName) {
  const std::string png = png_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3}));
  // The default output name takes over the ending of the source. A GIF can be read but not
  // written, so it needs a "ziel" with another ending. The refusal names the ending in small
  // letters although the file has capitals.
  const std::string gif = shared_file("logo.GIF", gif_of(4, 4, {{0, 0, 4, 4, 0}}));
  // A name that ends in a dot has an empty ending, which the answer shows as '.', although the
  // content is a valid PNG.
  const std::string dot = shared_file("punkt.", png);
  const std::string cut = R"({"breite":2,"hoehe":2})";
  // Lays the row's arguments over a 2 x 2 cut. The base is parsed anew for each call, so no
  // argument carries over to the next.
  auto with = [&](Json extra) {
    Json a = core::parse_json(cut).value();
    for (auto& [k, v] : extra.items()) a[k] = v;
    return outcome_text(crop(a));
  };
  EXPECT_EQ(with({{"path", gif}}), "⚠ Ausgabeformat '.gif' wird nicht unterstuetzt. Moeglich sind .png und .jpg.");
  EXPECT_THAT(with({{"path", gif}, {"ziel", dir_ + "/logo.png"}}), ::testing::StartsWith("✅ Zugeschnitten: 4 x 4 → 2 x 2"));
  EXPECT_EQ(with({{"path", dot}}), "⚠ Ausgabeformat '.' wird nicht unterstuetzt. Moeglich sind .png und .jpg.");
  // A blank "ziel" is ignored.
  EXPECT_THAT(with({{"path", dot}, {"ziel", "  "}}), ::testing::HasSubstr("unterstuetzt"));
  EXPECT_FALSE(platform::path_exists(dir_ + "/logo-zugeschnitten.gif"));
}

TEST_F(CropTest, WriteTargetsOutsideTheSharesAreRefused) {
  const std::string src = shared_file("a.png", png_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3})));
  // The dot-dot rows climb from the shared folder to its parent and down again by this name, which
  // requires both folders to lie side by side.
  const std::string out_name = std::filesystem::path(outside_).filename().string();
  std::ofstream(outside_ + "/opfer.png") << "unberuehrt";
  std::filesystem::create_symlink(outside_, dir_ + "/rausordner");
  std::filesystem::create_symlink(outside_ + "/opfer.png", dir_ + "/rauslink.png");
  // The target of this link does not exist. Following it on writing would create neu.png outside,
  // which the checks after the loop would find.
  std::filesystem::create_symlink(outside_ + "/neu.png", dir_ + "/haengend.png");
  const std::string blocked = "⚠ Blockiert: Ziel hat Berechtigung 'yellow' (noetig: gruen oder teal). Ziel: ";
  // A link leading out resolves red: its real location lies in no share.
  const std::string red = "⚠ Blockiert: Ziel hat Berechtigung 'red' (noetig: gruen oder teal). Ziel: ";
  const struct {
    const char* name;
    std::string ziel;
    // The path in the answer is the decoded one: "%2e%2e" comes back as "..". "%00" is the
    // exception and stays as written, and that target is judged red.
    std::string expected;
  } cases[] = {
      {"outside every share", outside_ + "/neu.png", blocked + outside_ + "/neu.png"},
      {"dot-dot out of the share", dir_ + "/../" + out_name + "/neu.png", blocked + dir_ + "/../" + out_name + "/neu.png"},
      // Decoded before it is judged.
      {"encoded dot-dot", dir_ + "/%2e%2e/" + out_name + "/neu.png", blocked + dir_ + "/../" + out_name + "/neu.png"},
      {"folder link leading out", dir_ + "/rausordner/neu.png", red + dir_ + "/rausordner/neu.png"},
      {"file link leading out", dir_ + "/rauslink.png", red + dir_ + "/rauslink.png"},
      {"dangling link leading out", dir_ + "/haengend.png", red + dir_ + "/haengend.png"},
      {"NUL byte", dir_ + "/x.png%00.png", red + dir_ + "/x.png%00.png"},
      {"missing folder", dir_ + "/neu/x.png", "⚠ Zielordner existiert nicht: " + dir_ + "/neu"},
  };
  for (const auto& c : cases) {
    // The source and the cut are valid in every row, so only the target can be the reason for a
    // refusal.
    EXPECT_EQ(outcome_text(crop({{"path", src}, {"breite", 2}, {"hoehe", 2}, {"ziel", c.ziel}})), c.expected) << c.name;
  }
  EXPECT_EQ(platform::read_file(outside_ + "/opfer.png").value(), "unberuehrt");
  EXPECT_FALSE(platform::path_exists(outside_ + "/neu.png"));
  // Only opfer.png may be in there. The count also catches files left under names the test does
  // not think of.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside_), {}), 1);

  // A yellow share may be read, not written.
  state(items_state());
  // Without a "ziel" the output lies beside the source, in a folder that is now yellow. The source
  // was still accepted: the refusal speaks only of the target.
  EXPECT_EQ(outcome_text(crop({{"path", src}, {"breite", 2}, {"hoehe", 2}})),
            blocked + dir_ + "/a-zugeschnitten.png");
}

TEST_F(CropTest, ReplacingATargetKeepsItsModeAndSaysSo) {
  const std::string src = shared_file("a.png", png_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3})));
  // The old content is no picture, so the target is replaced without having to be readable as one.
  const std::string target = shared_file("privat.png", "alt");
  ::chmod(target.c_str(), 0600);
  // The source itself may be the target.
  for (const std::string& ziel : {target, src}) {
    // The mark at the end of the answer is the only notice that an existing file is gone. In the
    // second round the source is cut onto itself, so it has to be read completely before it is
    // replaced.
    EXPECT_THAT(outcome_text(crop({{"path", src}, {"breite", 2}, {"hoehe", 2}, {"ziel", ziel}})),
                ::testing::EndsWith(") [bestehende Datei ersetzt]"))
        << ziel;
    EXPECT_EQ(decoded(ziel).width, 2u);
  }
  struct stat st {};
  // An ASSERT, because after a failed stat the mode compared below would mean nothing.
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask leaves only the permission bits. A new file put in the target's place would normally
  // get the default mode, so 0600 has to be carried over, or a private picture would become
  // readable to others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No scratch file is left beside the targets.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST_F(CropTest, RegisteredWithTheDispatcher) {
  const std::string src = shared_file("a.png", png_of(filled(4, 4, Layout::rgb, 8, {1, 2, 3})));
  // The client's name carries the prefix "tarvo_". The first answer names the tool without it, so
  // the prefix is taken off before the lookup.
  const Json call = {{"name", "tarvo_bild_zuschneiden"}, {"arguments", {{"path", src}, {"breite", 1}, {"hoehe", 1}}}};
  // Has to run before the registration: the same call must fail first for its later success to
  // prove that the row was added.
  EXPECT_EQ(outcome_text(mcp::handle_tool_call(call)), "-32601 Unbekanntes Tool: bild_zuschneiden");
  register_image_tools();
  EXPECT_THAT(outcome_text(mcp::handle_tool_call(call)), ::testing::StartsWith("✅ Zugeschnitten: 4 x 4 → 1 x 1"));
}

}  // namespace
}  // namespace tarvo::tools_image
