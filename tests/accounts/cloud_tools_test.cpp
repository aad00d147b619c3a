// The tools' other cloud operations against the fake provider: listings per provider
// (lines, sizes, elements left out but counted, the empty folder, service errors, and
// children the caller's filter holds back, neither named nor counted; a Drive line's path
// reaches its child, judged under that child's key), folder creation (OneDrive never renames or replaces) and the deletion a confirmed
// request carries out (Drive: to the trash, the id cache emptied), and a path with a "."
// or ".." segment, which no cloud operation sends.
#include "accounts/cloud_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "accounts/cloud_browse.h"
#include "accounts/cloud_connectors.h"
#include "accounts/cloud_files.h"
#include "accounts/cloud_paths.h"
#include "accounts/cloud_sign_in.h"
#include "core/access_gates.h"
#include "core/json.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "tests/accounts/fake_drive.h"
#include "tests/accounts/fake_provider.h"
#include "tests/support/level_texts.h"
#include "tests/support/result_matchers.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::AccountsTest;
using testing::CannedAnswer;
using testing::DriveItem;
using testing::every_entry;
using testing::FakeDrive;
using testing::RecordedRequest;

Json json(std::string_view text) { return core::parse_json(text).value(); }

// Folds success and failure into one string, so a single comparison checks both; the "ERROR "
// prefix keeps a failure from passing for a tool's text. A result without content gives "".
std::string text_of(const Result<mcp::ToolResult>& result) {
  if (!result) return "ERROR " + result.error();
  return result->content.empty() ? "" : result->content[0].text;
}

// Every test starts with a Drive folder "Projekte" whose id is "P", so items put into the fake
// with parent "P" are its children, and with all three providers connected.
class CloudTools : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // The id cache belongs to no object and outlives a test, so ids learned from an earlier test's
    // fake Drive would otherwise still be used here.
    forget_gdrive_ids("gdrive://");
    write_state(json(R"({"items": [
      {"path": "gdrive://Projekte", "name": "Projekte", "cloud": true, "driveId": "P"}]})"));
    // The connectors are kept in the state file as well, so they are added after it has been
    // written.
    connect_all_providers();
  }
};

TEST_F(CloudTools, ListingsPerProvider) {
  // The third entry has no ".tag", so it gets no line but still counts: three entries, two lines.
  fake.answer("/2/files/list_folder", 200, R"({"entries": [
    {".tag": "folder", "name": "Sub"}, {".tag": "file", "name": "a.txt", "size": 5}, {"name": "ohne Tag"}]})");
  // The head repeats the path as the caller wrote it, while the children's paths are built from
  // the tidied one, without the third slash. Dropbox lines show no size, although the answer has
  // one.
  EXPECT_EQ(text_of(cloud_list_files("dropbox:///Docs/", every_entry)),
            "☁ dropbox:///Docs/ | 3 Einträge\n📁 Sub [dropbox://Docs/Sub]\n📄 a.txt [dropbox://Docs/a.txt]");
  EXPECT_EQ(json(fake.requests().back().body), json(R"({"limit": 1000, "path": "/Docs"})"));
  EXPECT_EQ(fake.requests().back().header("Content-Type"), "application/json");
  fake.answer("/2/files/list_folder", 200, R"({"entries": [{".tag": "file", "name": "x"}]})");
  EXPECT_EQ(text_of(cloud_list_files("dropbox://", every_entry)), "☁ dropbox:// | 1 Einträge\n📄 x [dropbox://x]");
  // Dropbox names its root by an empty string, not by "/".
  EXPECT_EQ(json(fake.requests().back().body)["path"], "");
  fake.answer("/2/files/list_folder", 200, R"({"entries": []})");
  EXPECT_EQ(text_of(cloud_list_files("dropbox://Leer", every_entry)),
            "☁ dropbox://Leer | 0 Einträge\n(Ordner ist leer)");
  fake.answer("/2/files/list_folder", 409, R"({"error_summary": "path/not_found/"})");
  EXPECT_EQ(text_of(cloud_list_files("dropbox://fehlt", every_entry)), "ERROR Dropbox Fehler: path/not_found/");

  // 2048 bytes are shown as "2 KB"; the element without a name is counted but has no line.
  fake.answer("/v1.0/me/drive/root:/Docs:/children", 200, R"({"value": [
    {"name": "Sub", "folder": {"childCount": 1}}, {"name": "b.pdf", "size": 2048, "file": {}}, {"size": 1}]})");
  // Unlike Dropbox's, OneDrive's head shows the path without its trailing slash.
  EXPECT_EQ(text_of(cloud_list_files("onedrive://Docs/", every_entry)),
            "☁ onedrive://Docs | 3 Einträge\n📁 Sub [onedrive://Docs/Sub]\n📄 b.pdf (2 KB) [onedrive://Docs/b.pdf]");
  // The target holds the query as well, which the path the answer was set for does not.
  EXPECT_EQ(fake.requests().back().target, "/v1.0/me/drive/root:/Docs:/children?$top=1000&$select=name,size,folder,file");
  fake.answer("/v1.0/me/drive/root:/Weg:/children", 404, R"({"error": {"message": "Item not found"}})");
  EXPECT_EQ(text_of(cloud_list_files("onedrive://Weg", every_entry)), "ERROR OneDrive Fehler: Item not found");

  FakeDrive drive(fake);
  drive.put("s", {"Sub", "P", "application/vnd.google-apps.folder", ""});
  drive.put("t", {"a/b.txt", "P", "text/plain", "12345"});
  EXPECT_EQ(text_of(cloud_list_files("gdrive://Projekte", every_entry)),
            "☁ gdrive://Projekte | 2 Einträge\n📁 Sub [gdrive://Projekte/Sub]\n"
            "📄 a/b.txt (5 B) [gdrive://Projekte/a%2Fb.txt]");
  // The top of the Drive is not listed; the caller gets an explanation as an error instead.
  EXPECT_EQ(text_of(cloud_list_files("gdrive://", every_entry)).rfind("ERROR Unter drive.file", 0), 0u);
}

// A child the filter holds back has no line and is not counted; the filter is asked with
// each child's path as a path names it (Drive: a "/" of the name written "%2F").
TEST_F(CloudTools, ListingsNameOnlyTheChildrenTheFilterShows) {
  // Records each question put to the filter, so that the end of the test can check their paths,
  // number and order across all three providers.
  std::vector<std::string> asked;
  const mcp::ShownEntry shown = [&](const std::string& path) {
    asked.push_back(path);
    return path.find("Geheim") == std::string::npos;
  };
  fake.answer("/2/files/list_folder", 200, R"({"entries": [
    {".tag": "folder", "name": "Geheim"}, {".tag": "file", "name": "a.txt"}, {"name": "ohne Tag"}]})");
  // The count of 2 is a.txt and the entry without a tag. That entry never reaches the filter, as
  // the recorded paths below show, so it cannot be held back.
  EXPECT_EQ(text_of(cloud_list_files("dropbox://Docs", shown)),
            "☁ dropbox://Docs | 2 Einträge\n📄 a.txt [dropbox://Docs/a.txt]");
  fake.answer("/v1.0/me/drive/root:/Docs:/children", 200, R"({"value": [{"name": "Geheim", "folder": {}}]})");
  // A folder whose only child is held back reads exactly like an empty one, so the listing does
  // not give away that something is there.
  EXPECT_EQ(text_of(cloud_list_files("onedrive://Docs", shown)), "☁ onedrive://Docs | 0 Einträge\n(Ordner ist leer)");
  FakeDrive drive(fake);
  drive.put("g", {"Geheim", "P", "application/vnd.google-apps.folder", ""});
  drive.put("t", {"a/b.txt", "P", "text/plain", "12345"});
  EXPECT_EQ(text_of(cloud_list_files("gdrive://Projekte", shown)),
            "☁ gdrive://Projekte | 1 Einträge\n📄 a/b.txt (5 B) [gdrive://Projekte/a%2Fb.txt]");
  // One question for each child that could get a line, in the order of the provider's answer.
  EXPECT_EQ(asked, (std::vector<std::string>{"dropbox://Docs/Geheim", "dropbox://Docs/a.txt", "onedrive://Docs/Geheim",
                                             "gdrive://Projekte/Geheim", "gdrive://Projekte/a%2Fb.txt"}));
}

// Each line of a Drive listing names its child by the path that reaches it, and the gates
// judge that path under the key its level is stored under: a "/" in a name is no folder
// on the way (beside the file "Q1/Q2" lies a folder "Q1" holding "Q2"), and a name that
// holds "%2F" itself is not the name with a "/". Read, written and walked, each listed
// path meets its own item.
TEST_F(CloudTools, EachDriveLineNamesThePathThatReachesItsChild) {
  FakeDrive drive(fake);
  // The real folder "Q1" with its "Q2", which the file named "Q1/Q2" in the table must not be
  // confused with.
  drive.put("q1", {"Q1", "P", "application/vnd.google-apps.folder", ""});
  drive.put("q1-q2", {"Q2", "q1", "text/plain", "Inhalt von q1-q2"});
  // A "/" in a name becomes "%2F", and a "%2F" already in the name becomes "%252F", so "50/x" and
  // "50%2Fx" keep different paths. Other percent signs stay as they are, as in "100%" and
  // "Rabatt%25.txt". Names that are easily mixed up have different levels, so a wrong key shows in
  // the level too.
  const struct {
    const char* id;
    const char* name;
    const char* path;  // as listed, and the key of its level
    const char* level;
  } rows[] = {
      {"a", "Q1/Q2", "gdrive://Projekte/Q1%2FQ2", "orange"},
      {"b", "50/x", "gdrive://Projekte/50%2Fx", "teal"},
      {"c", "50%2Fx", "gdrive://Projekte/50%252Fx", "red"},
      {"d", "100%", "gdrive://Projekte/100%", "orange"},
      {"e", "Rabatt%25.txt", "gdrive://Projekte/Rabatt%25.txt", "teal"},
      {"f", "Größe ä.txt", "gdrive://Projekte/Größe ä.txt", "red"},
      {"g", "a b/c d", "gdrive://Projekte/a b%2Fc d", "yellow"},
      {"q1-q2", "Q2", "gdrive://Projekte/Q1/Q2", "red"},  // listed in "Q1"
  };
  // The folder itself is green, a level no row has, so a row whose own key is missed cannot pass
  // by inheriting the folder's.
  Json state = json(R"({"items": [{"type": "folder", "path": "gdrive://Projekte", "name": "Projekte", "cloud": true,
    "kiActive": true, "driveId": "P"}], "permissions": {"gdrive://Projekte": "green"}})");
  for (const auto& row : rows) {
    // "q1-q2" is already in the fake under "q1"; putting it again here would move it to "P".
    if (row.id != std::string("q1-q2"))
      drive.put(row.id, {row.name, "P", "text/plain", std::string("Inhalt von ") + row.id});
    state["permissions"][row.path] = row.level;
  }
  write_state(state);
  connect_all_providers();
  // Loaded only after the state is complete; the filter and the level checks below both judge by
  // this one snapshot.
  auto snapshot = core::load_state_snapshot();
  ASSERT_OK(snapshot);
  const mcp::ShownEntry shown = [&](const std::string& path) { return core::is_listed_cloud_entry(path, *snapshot); };
  std::vector<std::string> listed;
  for (const char* folder : {"gdrive://Projekte", "gdrive://Projekte/Q1"}) {
    std::istringstream lines(text_of(cloud_list_files(folder, shown)));
    std::string line;
    std::getline(lines, line);  // the head
    while (std::getline(lines, line)) {
      // Cuts the path out from between the last " [" and the closing bracket. For "ab [xy]" open
      // is 2 and the size 7, so substr(4, 2) gives "xy". Lines without a path are passed over.
      const size_t open = line.rfind(" [");
      if (open != std::string::npos && line.ends_with(']'))
        listed.push_back(line.substr(open + 2, line.size() - open - 3));
    }
  }
  // Nine lines: the seven rows directly in "Projekte", the folder "Q1" beside them, and "Q2"
  // inside it.
  EXPECT_EQ(listed.size(), std::size(rows) + 1);  // and the folder "Q1"
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_NE(std::find(listed.begin(), listed.end(), row.path), listed.end());
    EXPECT_EQ(gdrive_resolve_path("tok", std::string(row.path).substr(9)).value_or("ERROR"), row.id);
    EXPECT_EQ(text_of(cloud_read_file(row.path)), std::string("Inhalt von ") + row.id);
    EXPECT_EQ(core::resolve_cloud_permission(row.path, *snapshot), row.level);
    // Comes after the read, because it replaces the bytes the read is checked against. The text
    // says updated, so the path met an existing item and did not create a second one.
    EXPECT_EQ(text_of(cloud_write_file(row.path, "neu")), std::string("☁ Cloud-Datei aktualisiert: ") + row.path);
    EXPECT_EQ(drive.get(row.id)->bytes, "neu");
  }
}

TEST_F(CloudTools, FoldersAreCreatedNeverRenamedOrReplaced) {
  fake.answer("/2/files/create_folder_v2", 200, R"({"metadata": {}})");
  // The message repeats the path as given, with its trailing slash; the request below goes out
  // without it.
  EXPECT_EQ(text_of(cloud_create_directory("dropbox://Docs/Neu/")), "☁ Dropbox-Ordner erstellt: dropbox://Docs/Neu/");
  EXPECT_EQ(json(fake.requests().back().body), json(R"({"path": "/Docs/Neu"})"));
  fake.answer("/2/files/create_folder_v2", 409, R"({"error_summary": "path/conflict/folder/"})");
  EXPECT_EQ(text_of(cloud_create_directory("dropbox://Docs")), "ERROR Dropbox Ordner-Fehler: path/conflict/folder/");

  // Answers 409 only if the body is exactly the expected one, "fail" on conflict included. Any
  // other body gets "falsch", which would then show in the error text the test compares.
  fake.handle("/v1.0/me/drive/root:/Docs:/children", [](const RecordedRequest& r) {
    Json body = json(r.body);
    if (body != json(R"({"name": "Neu", "folder": {}, "@microsoft.graph.conflictBehavior": "fail"})"))
      return CannedAnswer{400, R"({"error": {"message": "falsch"}})"};
    return CannedAnswer{409, R"({"error": {"message": "Name already exists"}})"};
  });
  EXPECT_EQ(text_of(cloud_create_directory("onedrive://Docs/Neu")), "ERROR OneDrive Ordner-Fehler: Name already exists");
  // A backslash separates segments, at the end too: the name is the last segment's.
  EXPECT_EQ(text_of(cloud_create_directory("onedrive://Docs\\Neu\\")), "ERROR OneDrive Ordner-Fehler: Name already exists");
  // A folder directly under the root has no parent path, so the request goes to root/children,
  // without the colons around a path.
  fake.answer("/v1.0/me/drive/root/children", 201, R"({"id": "1"})");
  EXPECT_EQ(text_of(cloud_create_directory("onedrive:///Oben/")), "☁ OneDrive-Ordner erstellt: onedrive://Oben");
  EXPECT_EQ(json(fake.requests().back().body)["name"], "Oben");

  FakeDrive drive(fake);
  EXPECT_EQ(text_of(cloud_create_directory("gdrive://Projekte/Neu")), "☁ Cloud-Ordner erstellt: gdrive://Projekte/Neu");
  const std::string id = drive.find("P", "Neu");
  // Stops the test here, because get("") would find nothing and the next line would read an empty
  // optional.
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(drive.get(id)->mime, "application/vnd.google-apps.folder");
}

TEST_F(CloudTools, ConfirmedDeletesPerProvider) {
  fake.answer("/2/files/delete_v2", 200, R"({"metadata": {}})");
  EXPECT_EQ(text_of(cloud_delete_item("dropbox://Docs/alt.txt")), "☁ Dropbox-Datei gelöscht: dropbox://Docs/alt.txt");
  EXPECT_EQ(json(fake.requests().back().body), json(R"({"path": "/Docs/alt.txt"})"));
  fake.answer("/2/files/delete_v2", 409, R"({"error_summary": "path_lookup/not_found/"})");
  EXPECT_EQ(text_of(cloud_delete_item("dropbox://x")), "ERROR Dropbox Delete Fehler: path_lookup/not_found/");

  fake.answer("/v1.0/me/drive/root:/Docs/alt.txt", 204, "");
  // The trailing slash is dropped from both the request and the message.
  EXPECT_EQ(text_of(cloud_delete_item("onedrive://Docs/alt.txt/")), "☁ OneDrive-Datei gelöscht: onedrive://Docs/alt.txt");
  EXPECT_EQ(fake.requests().back().method, "DELETE");
  // No answer was set for this path, so the fake's 404 comes back, and the error names only the
  // HTTP status.
  EXPECT_EQ(text_of(cloud_delete_item("onedrive://Docs/fehlt.txt")), "ERROR OneDrive Delete HTTP 404");

  FakeDrive drive(fake);
  drive.put("a", {"alt.txt", "P", "text/plain", "x"});
  // Fills the id cache, so that the check after the deletion has something to see emptied.
  ASSERT_OK(gdrive_resolve_path("tok", "Projekte/alt.txt"));
  EXPECT_GT(gdrive_id_cache_size(), 0u);
  EXPECT_EQ(text_of(cloud_delete_item("gdrive://Projekte/alt.txt")), "☁ Cloud-Datei gelöscht (Papierkorb): gdrive://Projekte/alt.txt");
  EXPECT_TRUE(drive.get("a")->trashed);
  EXPECT_EQ(gdrive_id_cache_size(), 0u);
  // With the old id still in the cache the path would reach the trashed item. Looked up afresh it
  // is not found, because the query leaves out what is in the trash.
  EXPECT_EQ(text_of(cloud_delete_item("gdrive://Projekte/alt.txt")).rfind("ERROR 'alt.txt' wurde nicht gefunden", 0), 0u);
}

TEST_F(CloudTools, NoOperationSendsAPathWithDotSegments) {
  fake.clear();
  std::vector<std::string> opened;
  // Records the address instead of opening it, so that an operation which does get as far as the
  // browser is noticed.
  set_browser_opener_for_testing([&](const std::string& address) -> Result<void> {
    opened.push_back(address);
    return {};
  });
  const std::string refusal = "Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: ";
  // Covers "..", ".", a dot segment at the very end, and backslashes, which separate segments just
  // as slashes do.
  for (const char* path : {"dropbox://Docs/a/../Geheim/x.txt", "onedrive://Docs/./Geheim/x.txt",
                           "gdrive://Projekte/a/../Geheim/x.txt", "onedrive://Docs/Geheim/x.txt/..",
                           "dropbox://Docs/a\\..\\Geheim"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(text_of(cloud_read_file(path)), "ERROR " + refusal + path);
    EXPECT_EQ(text_of(cloud_write_file(path, "weg")), "ERROR " + refusal + path);
    EXPECT_EQ(text_of(cloud_list_files(path, every_entry)), "ERROR " + refusal + path);
    EXPECT_EQ(text_of(cloud_create_directory(path)), "ERROR " + refusal + path);
    EXPECT_EQ(text_of(cloud_delete_item(path)), "ERROR " + refusal + path);
    // These two return plain results, not tool results, so the error is compared directly and has
    // no "ERROR " in front.
    EXPECT_EQ(browse_cloud_dir(path).error(), refusal + path);
    EXPECT_EQ(open_cloud_in_browser(path).error(), refusal + path);
  }
  // Five paths through seven operations, and not one request has left: the refusal comes before
  // any token, lookup or listing call.
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_TRUE(opened.empty());
  // The opener refers to the local list, so it must be gone before the test returns.
  set_browser_opener_for_testing(nullptr);
}

}  // namespace
}  // namespace tarvo::accounts
