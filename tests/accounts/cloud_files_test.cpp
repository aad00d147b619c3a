// Whole cloud files against the fake provider: reading per provider (text, binary as
// "[Binär]" with Base64, Google documents exported, error answers never taken for the
// file, the 16 MiB cap) and writing per provider (what each upload sends, a Drive file
// created by one multipart upload and found and updated the next time, a shared single
// file updated in place); the text sniff and the MIME table.
#include "accounts/cloud_files.h"

#include <gtest/gtest.h>

#include "accounts/cloud_connectors.h"
#include "accounts/cloud_paths.h"
#include "core/base64.h"
#include "core/json.h"
#include "tests/accounts/fake_drive.h"
#include "tests/accounts/fake_provider.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::AccountsTest;
using testing::CannedAnswer;
using testing::DriveItem;
using testing::FakeDrive;
using testing::query_param;
using testing::RecordedRequest;

Json json(std::string_view text) { return core::parse_json(text).value(); }

// The length is given because the data contains zero bytes, and a string built from the bare
// literal would end at the first of them.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);

// Folds success and failure into one string, so a single comparison covers both. The size check
// does not stop the test, hence the guard against empty content before the first element is read.
std::string text_of(const Result<mcp::ToolResult>& result) {
  if (!result) return "ERROR " + result.error();
  EXPECT_EQ(result->content.size(), 1u);
  return result->content.empty() ? "" : result->content[0].text;
}

TEST(CloudFileForms, TextSniffAndMimeTable) {
  struct Sniff {
    std::string bytes;
    bool text;
  };
  // Both strings are 600 bytes long and differ in what their first 512 hold. With 461 printable
  // bytes, 4610 reaches 512 * 9 = 4608; with 460 it is 4600 and falls short, although 548 of all
  // 600 bytes are printable.
  std::string printable461 = std::string(461, 'a') + std::string(51, '\x01') + std::string(88, '\x01');
  std::string printable460 = std::string(460, 'a') + std::string(52, '\x01') + std::string(88, 'a');
  // The umlauts, the dash and the tick are mostly bytes above ASCII, so those must count as
  // printable. In the six-byte row only a, b and c do, because vertical tab, form feed and zero
  // are not text. Empty input counts as text.
  const Sniff sniffs[] = {
      {"", true},
      {"Hallo\tWelt\r\n", true},
      {"Grüße – ✓", true},
      {printable461, true},   // 4610 >= 4608
      {printable460, false},  // only the first 512 bytes count
      {std::string("a\vb\fc\0", 6), false},
      {kPng, false},
  };
  // The size is printed on a failure because the bytes themselves may be unreadable.
  for (const Sniff& c : sniffs) EXPECT_EQ(looks_like_text(c.bytes), c.text) << c.bytes.size();

  // Case is ignored and only the last extension counts, so "archiv.tar.gz" is looked up as "gz"
  // and gets the fallback type. A name without a dot is looked up whole: "json" is found,
  // "Makefile" is not.
  const std::pair<const char*, const char*> mimes[] = {
      {"a.txt", "text/plain"}, {"Notiz.MD", "text/plain"}, {"x.yml", "text/plain"}, {"bild.JPEG", "image/jpeg"},
      {"b.svg", "image/svg+xml"}, {"Bericht.PDF", "application/pdf"}, {"archiv.tar.gz", "application/octet-stream"},
      {"Makefile", "application/octet-stream"}, {"json", "text/plain"},
      {"t.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
  for (const auto& [name, mime] : mimes) EXPECT_EQ(cloud_mime_for_name(name), mime) << name;
}

// Provides one shared folder, "P", and one file shared by itself, "N"; the write tests need both,
// because a shared file is updated directly by its own id.
class CloudFiles : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    forget_gdrive_ids("gdrive://");
    write_state(json(R"({"items": [
      {"path": "gdrive://Projekte", "name": "Projekte", "cloud": true, "driveId": "P"},
      {"path": "gdrive://Notiz.txt", "name": "Notiz.txt", "type": "file", "cloud": true, "driveId": "N"}]})"));
    connect_all_providers();
  }
};

TEST_F(CloudFiles, DropboxReadsTextAndBinaryAndNeverTakesAnErrorForTheFile) {
  fake.answer("/2/files/download", 200, "Zeile 1\nZeile 2");
  // Extra slashes at both ends are dropped, so the request names "/Docs/a.md".
  EXPECT_EQ(text_of(cloud_read_file("dropbox:///Docs/a.md/")), "Zeile 1\nZeile 2");
  const RecordedRequest asked = fake.requests().back();
  EXPECT_EQ(asked.method, "POST");
  EXPECT_EQ(asked.header("Authorization"), "Bearer tok");
  EXPECT_EQ(asked.header("Dropbox-API-Arg"), R"({"path":"/Docs/a.md"})");
  // The path travels in the header, so the body must stay empty.
  EXPECT_EQ(asked.body, "");

  fake.answer("/2/files/download", 200, kPng);
  EXPECT_EQ(text_of(cloud_read_file("dropbox://Ordner/bild.png")),
            "[Binär] Ordner/bild.png (33 B)\nBase64:\n" + core::base64_encode(kPng));

  // A JSON error contributes its summary to the message; the HTML body further down cannot be
  // parsed, and only the status is reported.
  fake.answer("/2/files/download", 409, R"({"error_summary": "path/not_found/..", "error": {}})");
  EXPECT_EQ(text_of(cloud_read_file("dropbox://fehlt.txt")), "ERROR Dropbox read HTTP 409: path/not_found/..");
  fake.answer("/2/files/download", 500, "<html>kaputt</html>");
  EXPECT_EQ(text_of(cloud_read_file("dropbox://x.txt")), "ERROR Dropbox read HTTP 500");

  fake.answer("/2/files/download", 200, "");
  EXPECT_EQ(text_of(cloud_read_file("dropbox://leer.txt")), "");
  // The byte 0xFF is not valid UTF-8. The file is still read as text, and the byte is replaced by
  // U+FFFD, which is EF BF BD in UTF-8.
  fake.answer("/2/files/download", 200, std::string("ab\xff", 3));
  EXPECT_EQ(text_of(cloud_read_file("dropbox://latin.txt")), "ab\xEF\xBF\xBD");
}

TEST_F(CloudFiles, ReadsAreCappedLikeReadFile) {
  // One byte over the cap. The notice comes back as an ordinary result, without the "ERROR" that
  // text_of() would put before a failure.
  fake.answer("/2/files/download", 200, std::string(16 * 1024 * 1024 + 1, 'a'));
  EXPECT_EQ(text_of(cloud_read_file("dropbox://Docs/gross.log")),
            "⚠ Datei zu gross fuer read_file: Docs/gross.log (mehr als 16.0 MB; Grenze 16.0 MB).");
  // Exactly 16 MiB is still allowed and must arrive whole.
  fake.answer("/2/files/download", 200, std::string(16 * 1024 * 1024, 'a'));
  EXPECT_EQ(text_of(cloud_read_file("dropbox://Docs/gerade.log")).size(), 16u * 1024 * 1024);
}

TEST_F(CloudFiles, DropboxUploadReplacesAndReportsRefusals) {
  fake.answer("/2/files/upload", 200, R"({"name": "neu.md", "id": "id:1"})");
  // The same path is written twice to show that an existing file does not make the second upload
  // fail.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(text_of(cloud_write_file("dropbox://Notizen/neu.md", "# Hallo")),
              "☁ Dropbox-Datei gespeichert: dropbox://Notizen/neu.md");
  const RecordedRequest sent = fake.requests().back();
  EXPECT_EQ(sent.header("Dropbox-API-Arg"), R"({"autorename":false,"mode":"overwrite","path":"/Notizen/neu.md"})");
  EXPECT_EQ(sent.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(sent.body, "# Hallo");

  fake.answer("/2/files/upload", 409, R"({"error_summary": "path/conflict/folder/"})");
  EXPECT_EQ(text_of(cloud_write_file("dropbox://Notizen", "x")), "ERROR Dropbox Upload Fehler: path/conflict/folder/");
  // A status of 200 is not enough: an answer that is not JSON makes the write fail.
  fake.answer("/2/files/upload", 200, "kein json");
  EXPECT_TRUE(text_of(cloud_write_file("dropbox://a", "x")).starts_with("ERROR "));
  EXPECT_EQ(text_of(cloud_write_file("dropbx://a", "x")), "ERROR Ungültiger Cloud-Pfad: dropbx://a");
}

TEST_F(CloudFiles, OneDriveReadsAndUploads) {
  fake.answer("/v1.0/me/drive/root:/Docs/Q1 Plan.txt:/content", 200, "Plan");
  EXPECT_EQ(text_of(cloud_read_file("onedrive://Docs/Q1 Plan.txt")), "Plan");
  // Spaces are escaped, while the slashes between levels and the colons around the path stay.
  EXPECT_EQ(fake.requests().back().target, "/v1.0/me/drive/root:/Docs/Q1%20Plan.txt:/content");
  fake.answer("/v1.0/me/drive/root:/Docs/bild.png:/content", 200, kPng);
  // The notice names only the file here, where the one for Dropbox gives the whole path.
  EXPECT_EQ(text_of(cloud_read_file("onedrive://Docs/bild.png")),
            "[Binär] bild.png (33 B)\nBase64:\n" + core::base64_encode(kPng));
  EXPECT_EQ(text_of(cloud_read_file("onedrive://Docs/fehlt.txt")), "ERROR OneDrive read HTTP 404");

  // The fake checks the method, the type and the body itself, so the success below proves that all
  // three were sent correctly. The same handler then refuses "anders" and supplies the error text
  // for that case.
  fake.handle("/v1.0/me/drive/root:/Docs/neu.txt:/content", [](const RecordedRequest& r) {
    if (r.method != "PUT" || r.header("Content-Type") != "application/octet-stream" || r.body != "Inhalt")
      return CannedAnswer{400, R"({"error": {"message": "falsch gesendet"}})"};
    return CannedAnswer{201, R"({"id": "1"})"};
  });
  // The address in the message is the cleaned one, without the extra slashes.
  EXPECT_EQ(text_of(cloud_write_file("onedrive:///Docs/neu.txt/", "Inhalt")),
            "☁ OneDrive-Datei gespeichert: onedrive://Docs/neu.txt");
  EXPECT_EQ(text_of(cloud_write_file("onedrive://Docs/neu.txt", "anders")), "ERROR OneDrive Upload Fehler: falsch gesendet");
  // An "error" that is not an object holds no message, so the text falls back to "Unbekannt".
  fake.answer("/v1.0/me/drive/root:/x:/content", 500, R"({"error": 1})");
  EXPECT_EQ(text_of(cloud_write_file("onedrive://x", "a")), "ERROR OneDrive Upload Fehler: Unbekannt");
  fake.answer("/v1.0/me/drive/root:/y:/content", 502, "<html>");
  EXPECT_TRUE(text_of(cloud_write_file("onedrive://y", "a")).starts_with("ERROR OneDrive upload JSON: "));
}

TEST_F(CloudFiles, DriveReadsTextBinaryAndExportsDocuments) {
  FakeDrive drive(fake);
  // Only two of these five bytes are printable, so the sniff would call them binary; the JSON type
  // is what makes this file text. "roh" below is the reverse: its type says nothing, and the sniff
  // decides.
  drive.put("t", {"a.json", "P", "application/json", std::string("{\x01\x02\x03}", 5)});
  drive.put("b", {"bild.png", "P", "image/png", kPng});
  drive.put("d", {"Brief", "P", "application/vnd.google-apps.document", "Lieber"});
  drive.put("s", {"Tabelle", "P", "application/vnd.google-apps.spreadsheet", "1;2"});
  drive.put("o", {"roh", "P", "application/octet-stream", "nur Text"});
  EXPECT_EQ(text_of(cloud_read_file("gdrive://Projekte/a.json")), std::string("{\x01\x02\x03}", 5));
  EXPECT_EQ(text_of(cloud_read_file("gdrive://Projekte/bild.png")),
            "[Binär] bild.png (image/png, 33 B)\nBase64:\n" + core::base64_encode(kPng));
  // The fake adds the requested export type to the content, which shows that a document is
  // exported as plain text and a spreadsheet as CSV.
  EXPECT_EQ(text_of(cloud_read_file("gdrive://Projekte/Brief")), "Lieber als text/plain");
  EXPECT_EQ(text_of(cloud_read_file("gdrive://Projekte/Tabelle")), "1;2 als text/csv");
  EXPECT_EQ(text_of(cloud_read_file("gdrive://Projekte/roh")), "nur Text");
  // "Unbekannt" is not among the shares in the state, so there is no id to start from.
  EXPECT_EQ(text_of(cloud_read_file("gdrive://Unbekannt/x")).rfind("ERROR Dieser Ordner ist für Tarvo nicht", 0), 0u);
}

TEST_F(CloudFiles, DriveCreatesOnceThenUpdatesAndUpdatesASharedFileInPlace) {
  FakeDrive drive(fake);
  drive.put("N", {"Notiz.txt", "", "text/plain", "alt"});
  EXPECT_EQ(text_of(cloud_write_file("gdrive://Projekte/neu.txt", "erste")),
            "☁ Cloud-Datei erstellt: gdrive://Projekte/neu.txt");
  // The id is remembered so that the second write can be shown to change this very file.
  const std::string id = drive.find("P", "neu.txt");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(drive.get(id)->bytes, "erste");
  EXPECT_EQ(drive.get(id)->mime, "text/plain");

  EXPECT_EQ(text_of(cloud_write_file("gdrive://Projekte/neu.txt", "zweite")),
            "☁ Cloud-Datei aktualisiert: gdrive://Projekte/neu.txt");
  EXPECT_EQ(drive.get(id)->bytes, "zweite");
  EXPECT_EQ(drive.find("P", "neu.txt"), id);  // no second file

  // The path is itself a share, so its stored id is used and no parent folder is needed.
  EXPECT_EQ(text_of(cloud_write_file("gdrive://Notiz.txt", "neu")), "☁ Cloud-Datei aktualisiert: gdrive://Notiz.txt");
  EXPECT_EQ(drive.get("N")->bytes, "neu");
  // Lists updates only: the second write of neu.txt and the one of Notiz.txt. The first write was
  // a creation and does not appear.
  EXPECT_EQ(drive.update_types(), (std::vector<std::string>{"text/plain", "text/plain"}));

  // Quotes and a trailing backslash stay inside the query's literal; binary bytes pass.
  EXPECT_EQ(text_of(cloud_write_file("gdrive://Projekte/O'Neil.png", kPng)),
            "☁ Cloud-Datei erstellt: gdrive://Projekte/O'Neil.png");
  EXPECT_EQ(drive.get(drive.find("P", "O'Neil.png"))->bytes, kPng);
  EXPECT_EQ(drive.get(drive.find("P", "O'Neil.png"))->mime, "image/png");
  // The search is not the last request of a write, so the whole log is scanned.
  bool searched = false;
  for (const RecordedRequest& r : fake.requests())
    searched |= query_param(r.target, "q") == "'P' in parents and name = 'O\\'Neil.png' and trashed = false";
  EXPECT_TRUE(searched);
  // The name ends in one backslash. Left unescaped, it would escape the quote that closes the
  // query's literal; the second write finds the file again, which shows that the query was right.
  EXPECT_EQ(text_of(cloud_write_file("gdrive://Projekte/ende\\", "x")), "☁ Cloud-Datei erstellt: gdrive://Projekte/ende\\");
  EXPECT_EQ(text_of(cloud_write_file("gdrive://Projekte/ende\\", "y")),
            "☁ Cloud-Datei aktualisiert: gdrive://Projekte/ende\\");

  // A new file directly in the Drive root lies below no share, so it is refused.
  EXPECT_EQ(text_of(cloud_write_file("gdrive://neu.txt", "x")).rfind("ERROR Dieser Ordner", 0), 0u);
  fake.answer("/upload/drive/v3/files", 403, R"({"error": {"code": 403}})");
  // Removes the handler FakeDrive installed for this route, so that the canned 403 answers
  // instead. Its error has no message, and the whole error object is shown.
  fake.handle("/upload/drive/v3/files", nullptr);
  EXPECT_EQ(text_of(cloud_write_file("gdrive://Projekte/zu.txt", "x")), R"(ERROR Drive Upload Fehler: {"code":403})");
  // Updates go to an address with the file id after the slash, so this prefix catches them. The
  // empty object gives no detail, which leaves only the status.
  fake.handle_prefix("/upload/drive/v3/files/", [](const RecordedRequest&) { return CannedAnswer{403, "{}"}; });
  EXPECT_EQ(text_of(cloud_write_file("gdrive://Notiz.txt", "x")), "ERROR Drive Update HTTP 403");
}

}  // namespace
}  // namespace tarvo::accounts
