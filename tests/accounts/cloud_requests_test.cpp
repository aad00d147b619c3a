// Every request that names a cloud item, read as its service reads it: for names with
// umlauts, an emoji, "#", "%", "?", "'", '"', "\", "+" and runs of blanks, each operation
// of each provider (folder creation, upload, download, listing, browsing, the web address
// and the delete) meets a fake that answers only when the request names exactly that item
// (Dropbox: the JSON "path" of the argument header or of the body; OneDrive: the Graph
// address's path segments, percent-decoded; Drive: the query's name literal), behind the
// strict checks of FakeProvider and FakeDrive. Dropbox and OneDrive split a name at a
// backslash, as the levels do; OneDrive refuses a name with '"' or "?".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/cloud_browse.h"
#include "accounts/cloud_files.h"
#include "accounts/cloud_paths.h"
#include "accounts/cloud_sign_in.h"
#include "accounts/cloud_tools.h"
#include "accounts/internal/cloud_http.h"
#include "core/json.h"
#include "tests/accounts/fake_drive.h"
#include "tests/accounts/fake_provider.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::AccountsTest;
using testing::CannedAnswer;
using testing::every_entry;
using testing::FakeDrive;
using testing::RecordedRequest;
using std::string;

struct Row {
  const char* what;
  string folder;
  string file;
};

const Row kRows[] = {
    {"umlauts", "Übersicht", "Übersicht-neu.txt"},
    {"emoji", "Ideen 💡", "Notiz 📝.txt"},
    {"hash", "Nr #1", "#2 Liste.txt"},
    {"percent", "100%", "50% von %41.txt"},  // "%41" is "A" to a decoder run twice
    {"question mark", "Warum?", "Was?.txt"},
    {"apostrophe", "O'Neil", "Plan's.txt"},
    {"double quote", "Der \"Plan\"", "\"Zitat\".txt"},
    {"backslash", "Zurück\\Schritt", "a\\b.txt"},  // Drive: names; Dropbox, OneDrive: separators
    {"plus", "C++", "a+b=c.txt"},
    {"blanks", "Q1  Plan", "Stand  vom 1. Mai.txt"},
    {"DEL", "Alt\x7f", "x\x7f.txt"},  // ASCII, but not for a header
};

// The names of a path as Dropbox and OneDrive hold them.
std::vector<string> folded_names(std::string_view path) {
  std::vector<string> out;
  string name;
  for (char c : string(path) + "/") {
    if (c != '/' && c != '\\') {
      name += c;
    } else if (!name.empty()) {
      out.push_back(std::exchange(name, {}));
    }
  }
  return out;
}

string joined(const std::vector<string>& names) {
  string out;
  for (const string& name : names) out += "/" + name;
  return out;
}

CannedAnswer not_found() { return {409, R"({"error_summary": "path/not_found/", "error": {}})"}; }

TEST(CloudRequestForms, HeaderJsonIsAsciiAndMeansTheSame) {
  const std::pair<Json, const char*> rows[] = {
      {Json{{"path", "/Docs/a.md"}}, R"({"path":"/Docs/a.md"})"},
      // Above U+007E: four lower-case hex digits; above U+FFFF a surrogate pair; DEL too.
      {Json{{"path", "/Übersicht \xF0\x9F\x93\x9D\x7f.txt"}}, R"({"path":"/\u00dcbersicht \ud83d\udcdd\u007f.txt"})"},
      // What JSON escapes anyway keeps its short form; "/" and "%" stay as they are.
      {Json{{"autorename", false}, {"path", "/a\"b\\c\n%41"}}, R"({"autorename":false,"path":"/a\"b\\c\n%41"})"},
  };
  for (const auto& [value, sent] : rows) {
    EXPECT_EQ(internal::header_safe_json(value), sent);
    EXPECT_EQ(core::parse_json(sent).value(), value) << sent;
  }
}

class CloudRequests : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    forget_gdrive_ids("gdrive://");
    write_state(core::parse_json(R"({"items": [
      {"path": "gdrive://Akten", "name": "Akten", "cloud": true, "driveId": "A"}]})").value());
    connect_all_providers();
    set_browser_opener_for_testing([this](const string& address) -> Result<void> {
      opened.push_back(address);
      return {};
    });
  }
  void TearDown() override {
    set_browser_opener_for_testing(nullptr);
    AccountsTest::TearDown();
  }

  // What follows the upload: the file read, its folder listed and browsed, its web
  // address looked up (where that asks the service) and the file deleted.
  void read_list_and_delete(const string& dir, const string& file, const string& where, bool web_address) {
    auto read = cloud_read_file(file);
    EXPECT_EQ(read ? read->content[0].text : read.error(), "Inhalt") << where;
    auto listed = cloud_list_files(dir, every_entry);
    EXPECT_TRUE(listed) << where << ": " << listed.error();
    auto browsed = browse_cloud_dir(dir);
    EXPECT_EQ(browsed ? browsed->size() : 0u, 1u) << where;
    if (web_address) {
      auto shown = open_cloud_in_browser(file);
      EXPECT_TRUE(shown) << where << ": " << shown.error();
    }
    auto deleted = cloud_delete_item(file);
    EXPECT_TRUE(deleted) << where << ": " << deleted.error();
  }

  std::vector<string> opened;
};

#define EXPECT_DONE(result, where) \
  do {                                   \
    auto done_ = (result);               \
    EXPECT_TRUE(done_) << (where) << ": " << done_.error(); \
  } while (0)

TEST_F(CloudRequests, DropboxFindsEveryNameInTheHeaderAndTheBody) {
  for (const Row& row : kRows) {
    const string where = string("dropbox ") + row.what;
    const string dir = "Akten/" + row.folder;
    const string file = dir + "/" + row.file;
    const string dir_path = joined(folded_names(dir));
    const string file_path = joined(folded_names(file));
    // The path as Dropbox reads it from the header or the body; the header's escapes made
    // into the text they stand for, then (only here) through the fake's own decoding.
    auto naming = [](const string& wanted, CannedAnswer ok) {
      return [wanted, ok](const RecordedRequest& r) {
        const bool header = r.path == "/2/files/download" || r.path == "/2/files/upload";
        auto arg = core::parse_json(header ? r.header("Dropbox-API-Arg") : r.body);
        const string path = arg ? arg->value("path", "") : "";
        return arg && path == (header ? testing::header_as_seen(wanted) : wanted) ? ok : not_found();
      };
    };
    fake.handle("/2/files/create_folder_v2", naming(dir_path, {200, R"({"metadata": {}})"}));
    fake.handle("/2/files/upload", naming(file_path, {200, R"({"name": "x"})"}));
    fake.handle("/2/files/download", naming(file_path, {200, "Inhalt"}));
    fake.handle("/2/files/list_folder", naming(dir_path, {200, R"({"entries": [{".tag": "file", "name": "x"}]})"}));
    fake.handle("/2/files/delete_v2", naming(file_path, {200, R"({"metadata": {}})"}));

    EXPECT_DONE(cloud_create_directory("dropbox://" + dir), where);
    EXPECT_DONE(cloud_write_file("dropbox://" + file, "Inhalt"), where);
    read_list_and_delete("dropbox://" + dir, "dropbox://" + file, where, false);  // the web page asks nothing
  }
}

TEST_F(CloudRequests, OneDriveFindsEveryNameInTheAddress) {
  for (const Row& row : kRows) {
    const string where = string("onedrive ") + row.what;
    const string dir = "Akten/" + row.folder;
    const string file = dir + "/" + row.file;
    const std::vector<string> dir_names = folded_names(dir);
    const std::vector<string> file_names = folded_names(file);
    fake.handle_prefix("/v1.0/me/drive/root", [file_names, dir_names](const RecordedRequest& r) {
      const auto names = testing::graph_item_names(r.target);  // the strict check let it through
      const string suffix = r.target.substr(r.target.rfind(':') == string::npos ? r.target.size() : r.target.rfind(':'));
      const bool is_file = names == file_names, is_dir = names == dir_names;
      if (r.method == "PUT" && is_file && suffix == ":/content") return CannedAnswer{201, R"({"id": "1"})"};
      if (r.method == "GET" && is_file && suffix == ":/content") return CannedAnswer{200, "Inhalt"};
      if (r.method == "GET" && is_dir && suffix.starts_with(":/children?"))
        return CannedAnswer{200, R"({"value": [{"name": "x", "file": {}}]})"};
      if (r.method == "POST" && suffix == ":/children" &&
          names == std::vector<string>(dir_names.begin(), dir_names.end() - 1) &&
          core::parse_json(r.body).value().value("name", "") == dir_names.back())
        return CannedAnswer{201, R"({"id": "2"})"};
      if (r.method == "DELETE" && is_file && r.target.find(':') == r.target.rfind(':')) return CannedAnswer{204, ""};
      if (r.method == "GET" && is_file && r.target.ends_with("?$select=webUrl"))
        return CannedAnswer{200, R"({"webUrl": "https://onedrive.example/x"})"};
      return CannedAnswer{404, R"({"error": {"message": "Item not found"}})"};
    });

    auto made = cloud_create_directory("onedrive://" + dir);
    auto written = cloud_write_file("onedrive://" + file, "Inhalt");
    if (string(row.folder + row.file).find_first_of("\"?") != string::npos) {
      EXPECT_EQ(made ? "made" : made.error(), "OneDrive Ordner-Fehler: Invalid name") << where;
      EXPECT_EQ(written ? "written" : written.error(), "OneDrive Upload Fehler: Invalid name") << where;
      continue;
    }
    EXPECT_DONE(made, where);
    EXPECT_DONE(written, where);
    read_list_and_delete("onedrive://" + dir, "onedrive://" + file, where, true);
  }
}

TEST_F(CloudRequests, DriveFindsEveryNameByItsQuery) {
  FakeDrive drive(fake);
  for (const Row& row : kRows) {
    const string where = string("gdrive ") + row.what;
    const string dir = "gdrive://Akten/" + row.folder;
    const string file = dir + "/" + row.file;
    EXPECT_DONE(cloud_create_directory(dir), where);
    const string folder_id = drive.find("A", row.folder);
    ASSERT_FALSE(folder_id.empty()) << where;
    EXPECT_DONE(cloud_write_file(file, "Inhalt"), where);
    const string file_id = drive.find(folder_id, row.file);
    ASSERT_FALSE(file_id.empty()) << where;
    forget_gdrive_ids("gdrive://");  // the read walks from the shared folder again
    read_list_and_delete(dir, file, where, true);
    EXPECT_TRUE(drive.get(file_id)->trashed) << where;
  }
}

}  // namespace
}  // namespace tarvo::accounts
