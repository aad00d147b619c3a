// Cloud paths: the split and the encodings, a Drive name's segment, OneDrive item
// addresses, the Google Drive walk against a fake Drive (what it asks, the id cache,
// names with quotes, backslashes and "%2F") and the two commands on the shared cloud
// items, including a damaged state file.
#include "accounts/cloud_paths.h"

#include <gtest/gtest.h>

#include "core/json.h"
#include "tests/accounts/fake_provider.h"
#include "tests/support/result_matchers.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::AccountsTest;
using testing::CannedAnswer;
using testing::query_param;
using testing::RecordedRequest;

// Takes the parsed value without checking for a parse error, so it suits literals and state files
// a test expects to be intact. Comparing parsed values also keeps whitespace out of the
// expectations.
Json json(std::string_view text) { return core::parse_json(text).value(); }

TEST(CloudPathForms, SplitEncodeDecode) {
  // An empty want means that the text is not a cloud path at all, which differs from a cloud path
  // with nothing after the scheme.
  struct Split {
    const char* path;
    std::optional<std::pair<std::string, std::string>> want;
  };
  // The scheme is matched case-sensitively and needs both slashes. What follows comes back
  // untouched, so leading and trailing slashes survive, and "gdrive" is reported under the word
  // "google".
  const Split splits[] = {
      {"gdrive://A/b", std::pair<std::string, std::string>{"google", "A/b"}},
      {"gdrive://", std::pair<std::string, std::string>{"google", ""}},
      {"dropbox://Docs/", std::pair<std::string, std::string>{"dropbox", "Docs/"}},
      {"onedrive:///x", std::pair<std::string, std::string>{"onedrive", "/x"}},
      {"GDRIVE://x", std::nullopt},
      {"gdrive:/x", std::nullopt},
      {"/home/a", std::nullopt},
  };
  for (const Split& c : splits) EXPECT_EQ(split_cloud_path(c.path), c.want) << c.path;

  // Encoding goes byte by byte over UTF-8, so "ü" becomes two escapes. "/" is escaped as well, so
  // a caller that wants to keep separators has to encode each segment on its own.
  const std::pair<const char*, const char*> encodings[] = {
      {"~a-b_c.d", "~a-b_c.d"}, {"ü", "%C3%BC"}, {"a b/ä", "a%20b%2F%C3%A4"}, {"'?&=+%", "%27%3F%26%3D%2B%25"}};
  for (const auto& [in, out] : encodings) EXPECT_EQ(url_encode(in), out) << in;

  // An escape without two hex digits stays as written instead of failing. Each valid escape yields
  // one character of its own: "%C3%A4" gives U+00C3 and U+00A4, not a single "ä".
  const std::pair<const char*, const char*> decodings[] = {
      {"a+b", "a b"}, {"%41", "A"}, {"%C3%A4", "\u00C3\u00A4"}, {"50%", "50%"}, {"%4", "%4"}, {"%zz1", "%zz1"},
      {"x%2Fy", "x/y"}};
  for (const auto& [in, out] : decodings) EXPECT_EQ(url_decode_form(in), out) << in;

  EXPECT_EQ(dropbox_api_path("Docs/a.txt"), "/Docs/a.txt");
  EXPECT_EQ(dropbox_api_path("///Docs/a.txt/"), "/Docs/a.txt");
  EXPECT_EQ(dropbox_api_path(""), "/");
  // Empty segments and a backslash, which the levels pass over and split at, as they do.
  EXPECT_EQ(dropbox_api_path("Docs//Geheim/x.txt"), "/Docs/Geheim/x.txt");
  EXPECT_EQ(dropbox_api_path("Docs\\Geheim\\x.txt"), "/Docs/Geheim/x.txt");
  // The root has two spellings: "/" from dropbox_api_path and the empty string here, which is how
  // Dropbox's folder listing expects the root.
  EXPECT_EQ(dropbox_folder_path(""), "");
  EXPECT_EQ(dropbox_folder_path("//"), "");
  EXPECT_EQ(dropbox_folder_path("Docs/"), "/Docs");

  EXPECT_EQ(drive_query_literal("Plan's.txt"), "Plan\\'s.txt");
  EXPECT_EQ(drive_query_literal("a\\"), "a\\\\");
  // The input is a\'b and the result a\\\'b. Escaping the quote first would have its new backslash
  // doubled in the next step, giving a\\\\'b, where the bare quote ends the literal early.
  EXPECT_EQ(drive_query_literal("a\\'b"), "a\\\\\\'b");
}

// A Drive name and the one segment a path names it by: a name keeps the segment it
// always had, save one holding "%2F" itself (no path reached it) or "%25…2F".
TEST(CloudPathForms, DriveNamesAndTheirSegments) {
  // Two rules produce these rows: "/" becomes "%2F", and a "%" followed by any number of "25" and
  // then "2F" gains one more "25". Reading a segment takes one "25" away again, so "50%252Fx"
  // gives "50%2Fx" and not "50/x".
  const std::pair<const char*, const char*> rows[] = {
      {"Q1/Q2", "Q1%2FQ2"},
      {"a b/c d", "a b%2Fc d"},
      {"Größe ä.txt", "Größe ä.txt"},  // umlauts and blanks as they are
      {"100%", "100%"},
      {"%", "%"},
      {"%/", "%%2F"},                    // the picker's spelling of it
      {"Rabatt%25.txt", "Rabatt%25.txt"},  // a "%25" going on otherwise reads as written
      {"50%2Fx", "50%252Fx"},            // else it would read as "50/x"
      {"50%252Fx", "50%25252Fx"},        // else it would read as the row above
      {"%2F/", "%252F%2F"},
      {"a%2fb", "a%2fb"},                // only "%2F" stands for "/"
      {"a\\b", "a\\b"},
  };
  for (const auto& [name, segment] : rows) {
    EXPECT_EQ(drive_segment_of_name(name), segment) << name;
    EXPECT_EQ(drive_name_of_segment(segment), name) << segment;
  }
  // Each name has one segment and each segment stands for one name: tried on every text
  // of up to six characters that these forms turn on.
  const std::string alphabet = "%25F/a";
  std::vector<std::string> texts = {""};
  // Each round appends every letter to the texts of the previous length, which lie between begin
  // and end. With six letters and lengths zero to six that makes 55987 texts.
  for (size_t begin = 0, length = 0; length < 6; ++length) {
    // The end is fixed before the loop because push_back grows the vector; testing against the
    // current size would never finish.
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i)
      for (char c : alphabet) texts.push_back(texts[i] + c);
    begin = end;
  }
  // Mismatches are counted and checked once, so a broken rule gives one failure instead of
  // thousands.
  size_t wrong = 0;
  for (const std::string& text : texts) {
    if (drive_name_of_segment(drive_segment_of_name(text)) != text) ++wrong;
    // The way back is tried only for texts without "/", since a "/" separates segments and cannot
    // occur inside one.
    if (text.find('/') == std::string::npos && drive_segment_of_name(drive_name_of_segment(text)) != text) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(CloudPathForms, OneDriveItemAddresses) {
  // The trailing slash must not show up doubled in the addresses. The host is looked up at each
  // call, as the last expectation gets the default right after unsetenv; leaving the variable set
  // would leak into later tests.
  setenv("TARVO_GRAPH_HOST", "http://127.0.0.1:9/", 1);
  const std::string base = "http://127.0.0.1:9/v1.0";
  EXPECT_EQ(onedrive_item_url("//a//b c/", "/content"), base + "/me/drive/root:/a/b%20c:/content");
  EXPECT_EQ(onedrive_item_url("Docs/Q1 Plan.xlsx", "/content"), base + "/me/drive/root:/Docs/Q1%20Plan.xlsx:/content");
  // The root takes its suffix directly, while a named item is enclosed as "root:/path:" before
  // one. The suffix is appended as given, so "?$top=" is not encoded.
  EXPECT_EQ(onedrive_item_url("", "/children?$top=1000"), base + "/me/drive/root/children?$top=1000");
  // Without a suffix the closing colon is dropped too.
  EXPECT_EQ(onedrive_item_url("Docs", ""), base + "/me/drive/root:/Docs");
  EXPECT_EQ(onedrive_item_url("Docs\\a b#1%.txt", "/content"), base + "/me/drive/root:/Docs/a%20b%231%25.txt:/content");
  unsetenv("TARVO_GRAPH_HOST");
  EXPECT_EQ(onedrive_item_url("", ""), "https://graph.microsoft.com/v1.0/me/drive/root");
}

// Sets up two shared folders, "Projekte" with a Drive id to start a walk from and "Alt" without
// one. The fake answers each name query with an id built from the parent's id and the name, so a
// resolved id spells out the walk that led to it.
class DriveWalk : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // The id cache outlives a single test, so ids from an earlier one would otherwise answer
    // without any request.
    forget_gdrive_ids("gdrive://");
    write_state(json(R"({"items": [
      {"path": "gdrive://Projekte", "name": "Projekte", "cloud": true, "driveId": "X"},
      {"path": "gdrive://Alt", "name": "Alt", "cloud": true}]})"));
    // A child's id is "<parent>/<name>" as the query asked for it.
    fake.handle("/drive/v3/files", [](const RecordedRequest& request) {
      const std::string q = query_param(request.target, "q");
      const std::string head = "' in parents and name = '";
      size_t at = q.find(head);
      if (at == std::string::npos) return CannedAnswer{200, R"({"files": []})"};
      // The query begins with a quote, so the parent runs from index 1 up to the head: in "'X' in
      // parents and name = '2024' and trashed = false" the head is at 2, which leaves "X". The
      // name is cut out still escaped, so ids carry the backslashes too.
      std::string parent = q.substr(1, at - 1);
      std::string name = q.substr(at + head.size(), q.rfind("' and trashed") - at - head.size());
      // Three reserved names trigger the failures: no match, a service error, and a match that has
      // no id.
      if (name == "fehlt") return CannedAnswer{200, R"({"files": []})"};
      if (name == "kaputt") return CannedAnswer{403, R"({"error": {"code": 403}})"};
      if (name == "ohneid") return CannedAnswer{200, R"({"files": [{"name": "x"}]})"};
      return CannedAnswer{200, Json{{"files", {{{"id", parent + "/" + name}}}}}.dump()};
    });
  }
};

TEST_F(DriveWalk, WalksEachSegmentOnceAndCachesTheWholePath) {
  // A shared folder resolves from the state file alone, whatever the number of leading slashes.
  EXPECT_EQ(gdrive_resolve_path("tok", "Projekte").value(), "X");
  EXPECT_EQ(gdrive_resolve_path("tok", "///Projekte").value(), "X");
  EXPECT_TRUE(fake.requests().empty());

  EXPECT_EQ(gdrive_resolve_path("tok", "Projekte/2024/Plan's.txt").value(), "X/2024/Plan\\'s.txt");
  auto asked = fake.requests();
  // Stops the test here if the count is off, because the entries are indexed below.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].header("Authorization"), "Bearer tok");
  EXPECT_EQ(query_param(asked[0].target, "q"), "'X' in parents and name = '2024' and trashed = false");
  EXPECT_EQ(query_param(asked[0].target, "fields"), "files(id)");
  EXPECT_EQ(query_param(asked[0].target, "pageSize"), "5");
  EXPECT_EQ(query_param(asked[1].target, "q"),
            "'X/2024' in parents and name = 'Plan\\'s.txt' and trashed = false");

  // Empties the record of requests, so the check after the second lookup proves that the cache
  // answered.
  fake.clear();
  EXPECT_EQ(gdrive_resolve_path("tok", "Projekte/2024/Plan's.txt").value(), "X/2024/Plan\\'s.txt");
  EXPECT_TRUE(fake.requests().empty());
  // One entry for three paths resolved so far: neither the shared folder nor the intermediate
  // "Projekte/2024" is stored.
  EXPECT_EQ(gdrive_id_cache_size(), 1u);

  // "%2F" is a "/" inside a name; a backslash is escaped before the quote.
  EXPECT_OK(gdrive_resolve_path("tok", "Projekte/a%2Fb"));
  EXPECT_EQ(query_param(fake.requests().back().target, "q"), "'X' in parents and name = 'a/b' and trashed = false");
  EXPECT_OK(gdrive_resolve_path("tok", "Projekte/c\\"));
  EXPECT_EQ(query_param(fake.requests().back().target, "q"), "'X' in parents and name = 'c\\\\' and trashed = false");

  // The last segment need not exist yet and comes back as a decoded name. Splitting has to come
  // before decoding, or the "/" in "neu/er.txt" would count as a folder level.
  auto parent = gdrive_resolve_parent("tok", "Projekte/neu%2Fer.txt").value();
  EXPECT_EQ(parent, (std::pair<std::string, std::string>{"X", "neu/er.txt"}));

  forget_gdrive_ids("gdrive://");
  EXPECT_EQ(gdrive_id_cache_size(), 0u);
}

TEST_F(DriveWalk, FailuresNameTheSegmentAndKeepTheCache) {
  const std::pair<const char*, std::string> cases[] = {
      {"", "Unter drive.file gibt es kein durchsuchbares Gesamt-Drive. Bitte einen für Tarvo freigegebenen Ordner "
           "angeben."},
      {"Unbekannt/x", "Dieser Ordner ist für Tarvo nicht freigegeben: „Unbekannt\". Bitte unter Apps → Cloud über "
                      "die Google-Auswahl freigeben."},
      {"Alt/x", "„Alt\" wurde vor dem Update verbunden und muss einmal neu freigegeben werden: Apps → Cloud → Ordner "
                "erneut auswählen."},
      {"Projekte/a/fehlt", "'fehlt' wurde nicht gefunden oder ist für Tarvo nicht freigegeben. Bitte die Datei über "
                           "„Dateien freigeben\" auswählen."},
      {"Projekte/kaputt", "API-Fehler bei Pfad-Auflösung"},
      {"Projekte/ohneid", "Keine ID"},
  };
  for (const auto& [rest, text] : cases) {
    auto resolved = gdrive_resolve_path("tok", rest);
    ASSERT_FALSE(resolved.ok()) << rest;
    EXPECT_EQ(resolved.error(), text) << rest;
  }
  // "Projekte/a/fehlt" got through "a" before failing, yet even that partial walk leaves nothing
  // in the cache.
  EXPECT_EQ(gdrive_id_cache_size(), 0u);
  // A bare file name has no shared folder above it, so it meets the same refusal as the empty
  // path. rfind with position 0 is a prefix test.
  EXPECT_EQ(gdrive_resolve_parent("tok", "neu.txt").error().rfind("Unter drive.file", 0), 0u);

  // A damaged state file is reported, not taken as empty.
  write_app_file("tarvo-state.json", "{kaputt");
  EXPECT_NE(gdrive_resolve_path("tok", "Projekte/x").error().find("line 1"), std::string::npos);
}

TEST_F(DriveWalk, ListsOnePageAndReportsServiceErrors) {
  fake.answer("/drive/v3/files", 200, R"({"files": [
    {"id": "1", "name": "Ordner", "mimeType": "application/vnd.google-apps.folder"},
    {"id": "2", "name": "a.txt", "mimeType": "text/plain", "size": "12", "modifiedTime": "2024-01-01T00:00:00Z"},
    {"id": "3", "name": "ohne Typ"}]})");
  // Takes out the fixture's handler so that the canned answers serve this path.
  fake.handle("/drive/v3/files", nullptr);
  auto files = gdrive_list_files("tok", "F'1").value();
  // The third entry has no mimeType and is left out instead of failing the whole listing.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].is_folder);
  // Drive sends the size as a string, which is turned into a number.
  EXPECT_EQ(files[1].size, 12u);
  EXPECT_EQ(files[1].modified_time, "2024-01-01T00:00:00Z");
  EXPECT_EQ(query_param(fake.requests().back().target, "q"), "'F'1' in parents and trashed = false");
  EXPECT_EQ(query_param(fake.requests().back().target, "pageSize"), "1000");

  fake.answer("/drive/v3/files", 401, R"({"error": {"code": 401, "message": "Invalid Credentials"}})");
  EXPECT_EQ(gdrive_list_files("tok", "F").error(), "Drive API Fehler 401: Invalid Credentials");
  fake.answer("/drive/v3/files", 500, R"({"error": {}})");
  // The number in the message comes from the error body, not from the HTTP status: without a code
  // it reads 0 even though the status is 500.
  EXPECT_EQ(gdrive_list_files("tok", "F").error(), "Drive API Fehler 0: Unbekannt");
  fake.answer("/drive/v3/files", 200, R"({"kind": 1})");
  // A successful status without a "files" array is an error, so it cannot pass for an empty
  // folder.
  EXPECT_EQ(gdrive_list_files("tok", "F").error(), "Unerwartete Drive-API Antwort: {\"kind\":1}");
  fake.answer("/drive/v3/files", 200, "<html>");
  EXPECT_EQ(gdrive_list_files("tok", "F").error().rfind("Drive list JSON: ", 0), 0u);
}

class SharedCloudItems : public AccountsTest {};

TEST_F(SharedCloudItems, AddUpdateAndNumberTwins) {
  write_state(json(R"({"items": [], "other": 1})"));
  ASSERT_OK(add_cloud_folder("dropbox://Docs", "Docs", std::nullopt, std::nullopt));
  const std::string once = read_text(state_path());
  EXPECT_EQ(add_cloud_folder("dropbox://Docs", "Docs", std::nullopt, std::nullopt).error(),
            "Cloud-Ordner bereits vorhanden: dropbox://Docs");
  EXPECT_EQ(read_text(state_path()), once);
  // Unlike the refused repeat above, an explicit last argument updates the existing item; the
  // final state shows Docs with type "file".
  ASSERT_OK(add_cloud_folder("dropbox://Docs", "Docs", std::nullopt, true));

  ASSERT_OK(add_cloud_folder("gdrive://Daten", "Daten", std::string("D1"), false));
  ASSERT_OK(add_cloud_folder("gdrive://Daten", "Daten", std::string("D1"), false));  // same item: update
  // Same path but another Drive id means a different folder, so it becomes a twin. Both name and
  // path get the number, which keeps paths unique, and the next twin moves on to "(3)".
  ASSERT_OK(add_cloud_folder("gdrive://Daten", "Daten", std::string("D2"), false));
  ASSERT_OK(add_cloud_folder("gdrive://Daten", "Daten", std::string("D3"), true));

  Json state = json(read_text(state_path()));
  // Keys the command does not deal with survive the rewrite.
  EXPECT_EQ(state["other"], 1);
  EXPECT_EQ(state["items"], json(R"j([
    {"cloud": true, "kiActive": true, "name": "Docs", "path": "dropbox://Docs", "type": "file"},
    {"cloud": true, "driveId": "D1", "kiActive": true, "name": "Daten", "path": "gdrive://Daten", "type": "folder"},
    {"cloud": true, "driveId": "D2", "kiActive": true, "name": "Daten (2)", "path": "gdrive://Daten (2)", "type": "folder"},
    {"cloud": true, "driveId": "D3", "kiActive": true, "name": "Daten (3)", "path": "gdrive://Daten (3)", "type": "file"}])j"));
}

TEST_F(SharedCloudItems, RemoveTakesTheItemAndItsLevelsOnly) {
  write_state(json(R"({"items": [{"path": "dropbox://A"}, {"path": "dropbox://AB"}, {"name": "ohne Pfad"}],
    "permissions": {"dropbox://A": "green", "dropbox://A/b": "orange", "dropbox://AB": "teal"}})"));
  ASSERT_OK(remove_cloud_folder("dropbox://A"));
  Json state = json(read_text(state_path()));
  EXPECT_EQ(state["items"], json(R"([{"path": "dropbox://AB"}, {"name": "ohne Pfad"}])"));
  EXPECT_EQ(state["permissions"], json(R"({"dropbox://AB": "teal"})"));
}

TEST_F(SharedCloudItems, DamagedOrMissingStateIsNeverOverwritten) {
  // Removing from a state that does not exist succeeds and creates no file, whereas adding below
  // fails for lack of an items array.
  EXPECT_OK(remove_cloud_folder("dropbox://A"));
  EXPECT_EQ(read_text(state_path()), "<missing>");
  EXPECT_EQ(add_cloud_folder("dropbox://A", "A", std::nullopt, std::nullopt).error(),
            "items-Array fehlt in tarvo-state.json");
  EXPECT_EQ(read_text(state_path()), "<missing>");

  // Covers JSON that is cut off, valid JSON that is not an object, and text that is not JSON. Both
  // commands must refuse and leave the bytes as they were.
  for (const char* damaged : {"{\"items\": [", "[1, 2]", "nicht json"}) {
    write_app_file("tarvo-state.json", damaged);
    EXPECT_FALSE(add_cloud_folder("dropbox://A", "A", std::nullopt, std::nullopt).ok()) << damaged;
    EXPECT_FALSE(remove_cloud_folder("dropbox://A").ok()) << damaged;
    EXPECT_EQ(read_text(state_path()), damaged);
  }
}

}  // namespace
}  // namespace tarvo::accounts
