// read_file: which answer each kind of path gets (refusals in their order, errors, text,
// Office text around its cut, pictures around the image limit, Base64 around the size
// cap), and the registered row of the dispatcher. Files live in a temporary shared
// folder set up through the state file, as the server sees them.
#include "tools_read/read_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/base64.h"
#include "core/text_forms.h"
#include "mcp/tool_dispatch.h"
#include "platform/files.h"
#include "platform/safe_open.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_read/outcome_text.h"
#include "files/file_types.h"
#include "tools_read/registration.h"
#include "zip/archive_writer.h"

namespace tarvo::tools_read {
namespace {

using core::Json;
using mcp::JsonRpcError;
using mcp::ToolOutcome;
using mcp::ToolResult;
using ::testing::StartsWith;
using testing::outcome_text;
using testing::pattern_bytes;


// The result inside `outcome` (which must outlive the reference).
const ToolResult& result_of(const ToolOutcome& outcome) {
  static const ToolResult none;
  auto* result = std::get_if<ToolResult>(&outcome);
  EXPECT_NE(result, nullptr) << outcome_text(outcome);
  return result ? *result : none;
}

// A Word document whose only paragraph is `text`.
std::string docx_with(const std::string& text) {
  zip::ArchiveWriter writer;
  EXPECT_OK(writer.start_entry("word/document.xml"));
  EXPECT_OK(writer.write("<w:document><w:body><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body></w:document>"));
  auto bytes = writer.finish();
  EXPECT_OK(bytes);
  return bytes.ok() ? *bytes : std::string();
}


class ReadFileTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    state(items_state());
  }
  void TearDown() override {
    platform::set_io_fault_for_testing(nullptr);
    McpTest::TearDown();
  }
  // read_file on the record the dispatcher would build for these arguments.
  static ToolOutcome read_with(const Json& arguments) {
    return handle_read_file(mcp::build_call_record({{"name", "read_file"}, {"arguments", arguments}}));
  }
  ToolOutcome read(const std::string& path) { return read_with({{"path", path}}); }
  // A file of `size` zero bytes without writing them (a sparse file).
  std::string sized_file(const std::string& name, uint64_t size) {
    std::string path = shared_file(name, "");
    std::filesystem::resize_file(path, size);
    return path;
  }
};

TEST_F(ReadFileTest, RefusalsComeInTheirOrder) {
  const std::string dir = shared_folder();
  const std::string other = make_temp_dir("inactive");
  const std::string outside = make_temp_dir("outside");
  shared_file("geheim.txt", "x");
  shared_file("da.txt", "x");
  shared_file("id_rsa", "x");
  std::filesystem::create_directory(dir + "/unter.d");
  std::ofstream(other + "/a.txt") << "x";
  std::ofstream(outside + "/ziel.txt") << "x";
  std::filesystem::create_symlink(outside + "/ziel.txt", dir + "/link.txt");
  state({{"items",
          {{{"type", "folder"}, {"name", "Geteilt"}, {"path", dir}, {"kiActive", true}},
           {{"type", "folder"}, {"name", "Aus"}, {"path", other}, {"kiActive", false}}}},
         {"permissions", {{dir + "/geheim.txt", "red"}, {dir + "/fehlt-rot.txt", "red"}}}});

  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } cases[] = {
      {"red", dir + "/geheim.txt", "⚠ Zugriff verweigert (rot)."},
      {"red before existence", dir + "/fehlt-rot.txt", "⚠ Zugriff verweigert (rot)."},
      {"protected name", dir + "/id_rsa", "⚠ Zugriff verweigert (rot)."},
      {"item switched off", other + "/a.txt", "⚠ Datei nicht in aktivem Tarvo-Ordner."},
      {"outside every item, missing", outside + "/nichts.txt", "⚠ Datei nicht in aktivem Tarvo-Ordner."},
      // A link inside the shared folder does not open a way out of it: it is red.
      {"link leading out", dir + "/link.txt", "⚠ Zugriff verweigert (rot)."},
      // A file address is not converted; it names no shared file.
      {"file address", "file://" + dir + "/da.txt", "⚠ Datei nicht in aktivem Tarvo-Ordner."},
      // A NUL byte ("%00" or a JSON escape) must not shorten the name past the level check
      // to the red file in front of it: such a path names no file, and resolves red.
      {"NUL after a red file", dir + "/geheim.txt%00.png", "⚠ Zugriff verweigert (rot)."},
      {"NUL after a protected name", dir + "/id_rsa" + std::string(1, '\0') + ".txt", "⚠ Zugriff verweigert (rot)."},
      {"missing", dir + "/fehlt.txt", "⚠ Datei nicht gefunden: " + dir + "/fehlt.txt"},
      {"folder", dir + "/unter.d", "⚠ Pfad ist ein Verzeichnis, keine Datei."},
      {"shared root itself", dir, "⚠ Pfad ist ein Verzeichnis, keine Datei."},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_text(read(c.path)), c.expected) << c.name;
}

TEST_F(ReadFileTest, Errors) {
  const std::string latin1 = shared_file("latin1.txt", "K\xe4se");
  // Checked piece by piece: a fault in a later piece, or a character the file's end cuts
  // right after a piece, is found as well.
  const std::string late_fault = shared_file("spaet.txt", std::string(platform::kOpenedTextPiece + 100, 'a') + "\xfe");
  const std::string cut_at_end = shared_file("abgeschnitten.txt", std::string(platform::kOpenedTextPiece - 1, 'a') + "\xe2\x82");
  const std::string faulty = shared_file("kaputt.txt", "x");
  const std::string faulty_bin = shared_file("kaputt.bin", "x");
  platform::set_io_fault_for_testing(
      [&](std::string_view op, const std::string& path) { return op == "read" && path.starts_with(shared_folder() + "/kaputt"); });

  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no path", Json::object(), "-32602 Parameter 'path' fehlt"},
      {"path not a text", {{"path", 7}}, "-32602 Parameter 'path' fehlt"},
      {"arguments not an object", Json::array({"x"}), "-32602 Parameter 'path' fehlt"},
      {"Latin-1 text", {{"path", latin1}}, "-32004 Lesefehler: stream did not contain valid UTF-8"},
      {"a bad byte in a later piece", {{"path", late_fault}}, "-32004 Lesefehler: stream did not contain valid UTF-8"},
      {"a character cut by the file's end", {{"path", cut_at_end}}, "-32004 Lesefehler: stream did not contain valid UTF-8"},
      {"text unreadable", {{"path", faulty}}, "-32004 Lesefehler: simulated I/O failure"},
      {"bytes unreadable", {{"path", faulty_bin}}, "-32004 Lesefehler: simulated I/O failure"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_text(read_with(c.arguments)), c.expected) << c.name;

  write_app_file("tarvo-state.json", "{kaputt");
  core::invalidate_state_cache();
  EXPECT_THAT(outcome_text(read(latin1)), StartsWith("-32002 JSON-Fehler in tarvo-state.json: "));
}

TEST_F(ReadFileTest, TextFilesComeBackExactly) {
  const std::string text = "Zeile 1\r\nGrüße \xf0\x9f\x98\x80\n\tEnde ohne Zeilenende";
  shared_file("mit blank.md", text);
  shared_file("leer.txt", "");
  shared_file("bild.SVG", "<svg/>");
  // The file is read and checked in pieces: the emoji is cut by the first piece's end.
  const std::string across = std::string(platform::kOpenedTextPiece - 2, 'a') + "\xf0\x9f\x98\x80 \"NUL\" " +
                             std::string(1, '\0') + " \x01\\";
  shared_file("quer.txt", across);
  const struct {
    const char* name;
    std::string argument;
    std::string expected;
  } cases[] = {
      // "%20" is decoded before anything else happens.
      {"percent escapes", shared_folder() + "/mit%20blank.md", text},
      {"empty", shared_folder() + "/leer.txt", ""},
      {"svg counts as text", shared_folder() + "/bild.SVG", "<svg/>"},
      {"a character across two pieces, a NUL byte and escapes", shared_folder() + "/quer.txt", across},
  };
  for (const auto& c : cases) {
    const ToolOutcome outcome = read(c.argument);
    const ToolResult& result = result_of(outcome);
    ASSERT_EQ(result.content.size(), 1u) << c.name;
    EXPECT_EQ(result.content[0].type, "text") << c.name;
    EXPECT_EQ(result.content[0].text, c.expected) << c.name;
    // The answer's writer only escapes a text read_file checked: the bytes are the tree's.
    EXPECT_EQ(mcp::to_compact_json_text(result), core::to_compact_json(mcp::to_json(result))) << c.name;
  }
}

TEST_F(ReadFileTest, OfficeTextIsCutAboveFiftyThousandBytes) {
  const std::string exact(50'000, 'a');
  // The two-byte "ä" straddles the limit, so the cut falls one byte earlier.
  const std::string over = std::string(49'999, 'b') + "ä";
  const std::string exact_doc = docx_with(exact);
  const std::string over_doc = docx_with(over);
  shared_file("genau.docx", exact_doc);
  shared_file("GROSS.DOCX", over_doc);
  shared_file("kaputt.docx", "kein zip");

  const struct {
    const char* name;
    std::string file;
    std::string expected;
  } cases[] = {
      {"exactly 50,000 bytes", "genau.docx", "[Office] genau.docx (" + core::format_size(exact_doc.size()) + ")\n\n" + exact},
      {"50,001 bytes", "GROSS.DOCX",
       "[Office] GROSS.DOCX (" + core::format_size(over_doc.size()) + ")\n\n" + std::string(49'999, 'b') +
           "\n\n[Gekuerzt: 50000 von 50001 Zeichen]"},
      // A damaged document is still an Office answer.
      {"damaged", "kaputt.docx",
       "[Office] kaputt.docx (8 B)\n\n[Textextraktion fehlgeschlagen: ZIP lesen: Kein ZIP-Archiv (Ende des "
       "Zentralverzeichnisses nicht gefunden)]"},
  };
  for (const auto& c : cases) {
    const ToolOutcome outcome = read(shared_folder() + "/" + c.file);
    const ToolResult& result = result_of(outcome);
    ASSERT_EQ(result.content.size(), 1u) << c.name;
    const std::string& text = result.content[0].text;
    EXPECT_TRUE(text == c.expected) << c.name << ": " << text.size() << " bytes, ends "
                                    << text.substr(text.size() - std::min<size_t>(60, text.size()));
  }

  const std::string data = std::filesystem::path(__FILE__).parent_path().parent_path() / "files" / "data" / "bericht.docx";
  std::filesystem::copy_file(data, shared_folder() + "/bericht.docx");
  EXPECT_EQ(outcome_text(read(shared_folder() + "/bericht.docx")),
            "[Office] bericht.docx (3 KB)\n\nQuartalsbericht\nDie Rechnung für Müller &amp; Söhne ist fällig.\n"
            "Summe:1.250 €\nPosten\nPreis\n1");
}

// A small workbook whose 200 cells all show one 10 MB shared string stands for 2 GB of
// text. The answer is the same as if that text had been built and cut, while the reader
// holds only what it sends (checked in a child process, by its peak resident memory).
TEST_F(ReadFileTest, OfficeTextOfARepeatedSharedStringIsNotBuilt) {
  // "x" then two-byte characters, so the byte at the cut is the middle of one.
  std::string shared = "x";
  while (shared.size() < 10'000'000) shared += "\xC3\xA4";
  constexpr int kCells = 200;
  std::string row = "<row r=\"1\">";
  for (int i = 0; i < kCells; ++i) row += "<c r=\"A1\" t=\"s\"><v>0</v></c>";
  row += "</row>";
  zip::ArchiveWriter writer;
  ASSERT_OK(writer.start_entry("xl/sharedStrings.xml"));
  ASSERT_OK(writer.write("<sst><si><t>" + shared + "</t></si></sst>"));
  ASSERT_OK(writer.start_entry("xl/worksheets/sheet1.xml"));
  ASSERT_OK(writer.write("<worksheet><sheetData>" + row + "</sheetData></worksheet>"));
  auto zip = writer.finish();
  ASSERT_OK(zip);
  ASSERT_LT(zip->size(), 20'000u);
  const std::string path = shared_file("bombe.xlsx", *zip);
  const uint64_t full = uint64_t{kCells} * shared.size() + (kCells - 1);
  const std::string expected = "[Office] bombe.xlsx (" + core::format_size(zip->size()) + ")\n\n" +
                               shared.substr(0, 49'999) + "\n\n[Gekuerzt: 50000 von " + std::to_string(full) +
                               " Zeichen]";

  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(answer[0]);
    std::string text = outcome_text(read(path));
    ssize_t written = ::write(answer[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(answer[1]);
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = ::read(answer[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(answer[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(text == expected) << text.size() << " bytes, ends " << text.substr(text.size() - std::min<size_t>(60, text.size()));
  // The shared string itself (10 MB) and its XML are held once or twice; 2 GB are not.
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak resident memory in KiB";
}

TEST_F(ReadFileTest, PicturesAndOtherFilesByKindAndSize) {
  enum Kind { kImage, kBinary, kRefused };
  const uint64_t cap = kMaxBase64FileBytes;
  const struct {
    const char* file;
    uint64_t size;
    Kind kind;
    std::string heading;
  } cases[] = {
      {"foto.webp", 4'000'000, kImage, "[Bild] foto.webp (image/webp, 3.8 MB)"},
      {"foto2.webp", 4'000'001, kBinary, "[Binaer] foto2.webp (image/webp, 3.8 MB)"},
      // Upper-case extensions count; an empty picture is still an image item.
      {"REPORT.PNG", 0, kImage, "[Bild] REPORT.PNG (image/png, --)"},
      {"logo.jpg", 2048, kImage, "[Bild] logo.jpg (image/jpeg, 2 KB)"},
      {"anim.gif", 10, kImage, "[Bild] anim.gif (image/gif, 10 B)"},
      // Picture types other than the four are never image items.
      {"logo.bmp", 10, kBinary, "[Binaer] logo.bmp (image/bmp, 10 B)"},
      {"icon.ico", 10, kBinary, "[Binaer] icon.ico (image/x-icon, 10 B)"},
      {"data.bin", 10, kBinary, "[Binaer] data.bin (application/octet-stream, 10 B)"},
      {"notes", 3, kBinary, "[Binaer] notes (application/octet-stream, 3 B)"},
      {".gitignore", 3, kBinary, "[Binaer] .gitignore (application/octet-stream, 3 B)"},
      {"alt.doc", 3, kBinary, "[Binaer] alt.doc (application/msword, 3 B)"},
      {"am-limit.bin", cap, kBinary, "[Binaer] am-limit.bin (application/octet-stream, 16.0 MB)"},
      {"zu-gross.bin", cap + 1, kRefused,
       "⚠ Datei zu gross fuer read_file: zu-gross.bin (16.0 MB, 16777217 Bytes; Grenze 16.0 MB). Verwende "
       "read_file_base64_chunk, um sie in Teilen zu lesen."},
      // A picture above the cap is refused as well, not sent as Base64.
      {"riesig.png", cap + 1, kRefused,
       "⚠ Datei zu gross fuer read_file: riesig.png (16.0 MB, 16777217 Bytes; Grenze 16.0 MB). Verwende "
       "read_file_base64_chunk, um sie in Teilen zu lesen."},
  };
  for (const auto& c : cases) {
    std::string bytes;
    std::string path;
    if (c.size > 1'000'000) {
      path = sized_file(c.file, c.size);
      bytes.assign(c.size, '\0');
    } else {
      bytes = pattern_bytes(c.size);
      path = shared_file(c.file, bytes);
    }
    const ToolOutcome outcome = read(path);
    const ToolResult& result = result_of(outcome);
    const std::string mime = files::mime_for_path(c.file);
    switch (c.kind) {
      case kImage:
        ASSERT_EQ(result.content.size(), 2u) << c.file;
        EXPECT_EQ(result.content[0].type, "text") << c.file;
        EXPECT_EQ(result.content[0].text, c.heading) << c.file;
        EXPECT_EQ(result.content[1].type, "image") << c.file;
        EXPECT_EQ(result.content[1].mime_type, mime) << c.file;
        EXPECT_TRUE(result.content[1].data == core::base64_encode(bytes)) << c.file;
        break;
      case kBinary:
        ASSERT_EQ(result.content.size(), 1u) << c.file;
        EXPECT_THAT(result.content[0].text, StartsWith(c.heading + "\nBase64:\n")) << c.file;
        EXPECT_TRUE(result.content[0].text == c.heading + "\nBase64:\n" + core::base64_encode(bytes)) << c.file;
        break;
      case kRefused:
        ASSERT_EQ(result.content.size(), 1u) << c.file;
        EXPECT_EQ(result.content[0].text, c.heading) << c.file;
        break;
    }
    std::filesystem::remove(path);  // the large ones would add up
  }
}

TEST_F(ReadFileTest, DispatcherRoutesThePublishedName) {
  register_reading_tools();
  shared_file("hallo.txt", "Hallo");
  EXPECT_EQ(outcome_text(mcp::handle_tool_call(
                {{"name", "tarvo_read_file"}, {"arguments", {{"path", shared_folder() + "/hallo.txt"}}}})),
            "Hallo");
  // Without arguments the operation sees an empty object and asks for the path.
  EXPECT_EQ(outcome_text(mcp::handle_tool_call({{"name", "read_file"}})), "-32602 Parameter 'path' fehlt");
}

}  // namespace
}  // namespace tarvo::tools_read
