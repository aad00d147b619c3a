// Browsing cloud folders for the pages (one page per provider: 500 Dropbox, 1000
// OneDrive children; the Drive root from the shared items without asking Drive), opening
// cloud items in the browser through the opener seam, and the Drive picker: its routes,
// the nonce on every route, a foreign Host refused, the token handed out once, the
// escaped page and the deadline by the test clock.
#include "accounts/cloud_browse.h"

#include <gtest/gtest.h>

#include <thread>

#include "accounts/cloud_connectors.h"
#include "accounts/cloud_paths.h"
#include "accounts/cloud_sign_in.h"
#include "accounts/drive_picker.h"
#include "core/json.h"
#include "platform/clock.h"
#include "tests/accounts/fake_drive.h"
#include "tests/accounts/fake_provider.h"
#include "tests/support/result_matchers.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::AccountsTest;
using testing::CannedAnswer;
using testing::DriveItem;
using testing::FakeDrive;
using testing::query_param;
using testing::RecordedRequest;
using namespace std::chrono_literals;

// Expected and actual values are compared parsed, so the spacing of the literals does not matter.
Json json(std::string_view text) { return core::parse_json(text).value(); }

// The state holds two Drive shares, the folder "P" and the single file "N"; tests that use
// FakeDrive store items under these same ids so that paths resolve to them.
class CloudBrowse : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // Drive ids are cached outside the fixture, so one left by an earlier test could otherwise
    // answer for a path here.
    forget_gdrive_ids("gdrive://");
    write_state(json(R"({"items": [
      {"path": "C:/Daten", "name": "Daten"},
      {"path": "gdrive://Projekte", "name": "Projekte", "cloud": true, "driveId": "P"},
      {"path": "dropbox://Docs", "name": "Docs", "cloud": true},
      {"path": "gdrive://Notiz.txt", "type": "file", "cloud": true, "driveId": "N"}]})"));
    connect_all_providers();
    // Records the address and reports success instead of starting a browser. The lambda holds
    // `this`, which is why TearDown takes it out again before the fixture is destroyed.
    set_browser_opener_for_testing([this](const std::string& address) -> Result<void> {
      opened.push_back(address);
      return {};
    });
  }
  void TearDown() override {
    set_browser_opener_for_testing(nullptr);
    AccountsTest::TearDown();
  }
  std::vector<std::string> opened;
};

TEST_F(CloudBrowse, OnePagePerProviderAndTheDriveRootFromTheSharedItems) {
  // The entry without a ".tag" is left out of the result, and has_more does not turn the one page
  // into an error.
  fake.answer("/2/files/list_folder", 200, R"({"entries": [
    {".tag": "folder", "name": "Sub"}, {".tag": "file", "name": "a.txt"}, {"name": "ohne Tag"}], "has_more": true})");
  EXPECT_EQ(browse_cloud_dir("dropbox://Docs").value(), json(R"([
    {"name": "Sub", "path": "dropbox://Docs/Sub", "is_dir": true},
    {"name": "a.txt", "path": "dropbox://Docs/a.txt", "is_dir": false}])"));
  EXPECT_EQ(json(fake.requests().back().body), json(R"({"limit": 500, "path": "/Docs"})"));
  // Dropbox names its root with an empty path, not with "/".
  ASSERT_OK(browse_cloud_dir("dropbox://"));
  EXPECT_EQ(json(fake.requests().back().body), json(R"({"limit": 500, "path": ""})"));
  fake.answer("/2/files/list_folder", 409, R"({"error_summary": "path/not_found/"})");
  EXPECT_EQ(browse_cloud_dir("dropbox://fehlt").error(), "Keine Einträge");

  // The presence of the "folder" key decides, not its value: "Ordner" is a directory although its
  // folder is null. The entry without a name is dropped.
  fake.answer("/v1.0/me/drive/root/children", 200, R"({"value": [
    {"name": "Ordner", "folder": null}, {"name": "b.pdf", "file": {}}, {"size": 3}], "@odata.nextLink": "x"})");
  EXPECT_EQ(browse_cloud_dir("onedrive://").value(), json(R"([
    {"name": "Ordner", "path": "onedrive://Ordner", "is_dir": true},
    {"name": "b.pdf", "path": "onedrive://b.pdf", "is_dir": false}])"));
  EXPECT_EQ(fake.requests().back().target, "/v1.0/me/drive/root/children?$top=1000&$select=name,folder");
  // Nothing is set up for this path, so the fake refuses it. The two providers' texts are spelled
  // differently and are compared letter for letter.
  EXPECT_EQ(browse_cloud_dir("onedrive://fehlt").error(), "Keine Eintraege");

  FakeDrive drive(fake);
  // A slash inside a Drive name must not read as a path separator, so it becomes %2F. The percent
  // sign is escaped too: "a/b" gives "a%2Fb" and a file really named "a%2Fb" gives "a%252Fb", so
  // the two paths stay distinct.
  drive.put("s", {"a/b", "P", "text/plain", "x"});
  drive.put("t", {"a%2Fb", "P", "text/plain", "x"});  // not "a/b": the dialog's path is a level's key
  EXPECT_EQ(browse_cloud_dir("gdrive://Projekte").value(),
            json(R"([{"name": "a/b", "path": "gdrive://Projekte/a%2Fb", "is_dir": false},
                     {"name": "a%2Fb", "path": "gdrive://Projekte/a%252Fb", "is_dir": false}])"));
  // Empties the request log, so that the check after the listing proves the root was built from
  // the state file alone.
  fake.clear();
  EXPECT_EQ(browse_cloud_dir("gdrive://").value(), json(R"([
    {"name": "Projekte", "path": "gdrive://Projekte", "is_dir": true},
    {"name": "Notiz.txt", "path": "gdrive://Notiz.txt", "is_dir": false}])"));
  EXPECT_TRUE(fake.requests().empty());
  Json state = json(read_text(state_path()));
  // An "items" member that is not a list counts as no shares, not as an error.
  state["items"] = 5;
  write_state(state);
  EXPECT_EQ(browse_cloud_dir("gdrive://").value(), Json::array());
  EXPECT_EQ(browse_cloud_dir("C:/Daten").error(), "Ungültiger Cloud-Pfad: C:/Daten");
}

TEST_F(CloudBrowse, OpensTheItemsWebPage) {
  // The whole path becomes one escaped component: slashes turn into %2F, the space into %20 and
  // the apostrophe into %27.
  ASSERT_OK(open_cloud_in_browser("dropbox://Docs/Q1 Plan's"));
  EXPECT_EQ(opened.back(), fake.base() + "/home%2FDocs%2FQ1%20Plan%27s");
  FakeDrive drive(fake);
  drive.put("N", {"Notiz.txt", "", "text/plain", "x"});
  // The folder MIME type selects the /drive/folders/ address; the plain text file "N" gets
  // /file/d/.../view.
  drive.put("f", {"Sub", "P", "application/vnd.google-apps.folder", ""});
  ASSERT_OK(open_cloud_in_browser("gdrive://Projekte/Sub"));
  EXPECT_EQ(opened.back(), fake.base() + "/drive/folders/f");
  ASSERT_OK(open_cloud_in_browser("gdrive://Notiz.txt"));
  EXPECT_EQ(opened.back(), fake.base() + "/file/d/N/view");
  fake.answer("/v1.0/me/drive/root:/Docs/a.txt", 200, R"({"webUrl": "https://onedrive.live.com/?id=1"})");
  ASSERT_OK(open_cloud_in_browser("onedrive://Docs/a.txt"));
  EXPECT_EQ(opened.back(), "https://onedrive.live.com/?id=1");
  // The J delimiter is needed because the text contains a parenthesis followed by a quote, which
  // would end a plain raw string. An address with the javascript scheme is treated as if the
  // answer held none.
  fake.answer("/v1.0/me/drive/root:/Docs/a.txt", 200, R"J({"webUrl": "javascript:alert(1)"})J");
  EXPECT_EQ(open_cloud_in_browser("onedrive://Docs/a.txt").error(), "OneDrive: keine Web-Adresse für onedrive://Docs/a.txt");
  EXPECT_EQ(open_cloud_in_browser("/home/x").error(), "Ungültiger Cloud-Pfad: /home/x");
  // The opener's own error text must come through behind the prefix.
  set_browser_opener_for_testing([](const std::string&) -> Result<void> { return Error("kein Browser"); });
  EXPECT_EQ(open_cloud_in_browser("dropbox://x").error(), "Browser öffnen fehlgeschlagen: kein Browser");
}

TEST(DrivePickerPage, ModesAndEscapedValues) {
  // A word that is not a known mode, the empty one included, falls back to "files".
  const std::pair<const char*, const char*> modes[] = {
      {"folders", "folders"}, {"all", "all"}, {"files", "files"}, {"Ordner", "files"}, {"", "files"}};
  for (const auto& [in, out] : modes) EXPECT_EQ(picker_mode(in), out) << in;
  EXPECT_EQ(script_string("a-b_1.x"), "a-b_1.x");
  // The angle brackets are escaped, so the value cannot close the script element around it, and
  // the escaped apostrophe cannot end the string literal. The slash may stay as it is.
  EXPECT_EQ(script_string("x';alert(1)//</script>"), "x\\u0027\\u003balert\\u00281\\u0029//\\u003c/script\\u003e");
  const std::string page = drive_picker_page("n1", "K'", "123", "files", "</script><b>", "https://h/api.js\"><x");
  EXPECT_NE(page.find("var NONCE='n1',KEY='K\\u0027',APPID='123',MODE='files',PARENT='\\u003c/script\\u003e\\u003cb\\u003e';"),
            std::string::npos);
  // In the src attribute the quote and the angle brackets are removed rather than escaped, so
  // `api.js"><x` becomes `api.jsx`.
  EXPECT_NE(page.find("<script src=\"https://h/api.jsx\" onload"), std::string::npos);
  EXPECT_EQ(page.find("%"), page.find("%27"));  // no placeholder left
  EXPECT_NE(page.find("<title>Tarvo - Google Drive Freigabe</title>"), std::string::npos);
}

// start_gdrive_picker() blocks until the page answers, so the pretended browser has to run on a
// thread of its own, started from the opener.
class DrivePicker : public CloudBrowse {
 protected:
  void SetUp() override {
    CloudBrowse::SetUp();
    setenv("TARVO_GOOGLE_PICKER_KEY", "AIzaTestKey", 1);
    setenv("TARVO_GOOGLE_CLIENT_ID", "123456789012-abc.apps.googleusercontent.com", 1);
  }
  void TearDown() override {
    // A test that stops at a failed assertion may leave the thread unjoined, and destroying a
    // joinable std::thread ends the whole process.
    if (browser.joinable()) browser.join();
    unsetenv("TARVO_GOOGLE_PICKER_KEY");
    CloudBrowse::TearDown();
  }
  // The browser: `steps` run against the opened address's port with its nonce.
  void browse(std::function<void(httplib::Client&, const std::string& nonce, int port)> steps) {
    // `steps` is copied into the opener and again into the thread because both outlive this call.
    // What the steps capture by reference belongs to the test, which must join before reading it.
    set_browser_opener_for_testing([this, steps](const std::string& address) -> Result<void> {
      opened.push_back(address);
      browser = std::thread([address, steps] {
        const size_t colon = address.rfind(':');
        // stoi stops at the first character that is not a digit, so whatever follows the port in
        // the address is ignored.
        const int port = std::stoi(address.substr(colon + 1));
        httplib::Client page("127.0.0.1", port);
        steps(page, query_param(address, "n"), port);
      });
      return {};
    });
  }
  std::thread browser;
};

TEST_F(DrivePicker, RoutesNeedTheNonceAndTheOwnHost) {
  std::vector<int> statuses;
  std::string served_page, token_answer;
  browse([&](httplib::Client& page, const std::string& nonce, int port) {
    statuses.push_back(page.Get("/favicon.ico")->status);
    statuses.push_back(page.Get("/picker")->status);
    statuses.push_back(page.Get("/picker?n=falsch")->status);
    // The nonce and the port are right here; only the host name is foreign.
    statuses.push_back(page.Get(("/picker?n=" + nonce).c_str(), {{"Host", "evil.example:" + std::to_string(port)}})->status);
    auto shown = page.Get(("/picker?n=" + nonce).c_str());
    statuses.push_back(shown->status);
    served_page = shown->body;
    // A GET is refused even with the right nonce, and it does not use up the single hand-out: the
    // POST after it still gets the token.
    statuses.push_back(page.Get(("/token?n=" + nonce).c_str())->status);
    auto token = page.Post(("/token?n=" + nonce).c_str(), "", "text/plain");
    statuses.push_back(token->status);
    token_answer = token->body;
    statuses.push_back(page.Post(("/token?n=" + nonce).c_str(), "", "text/plain")->status);
    // Refused without the nonce, and the wait goes on, since the next request is still accepted.
    statuses.push_back(page.Post("/picked", R"([{"id": "x", "name": "y"}])", "application/json")->status);
    // Item 2 has no name and is dropped; item 3's "ja" is not a boolean and counts as false.
    statuses.push_back(page.Post(("/picked?n=" + nonce).c_str(), R"([
      {"id": "1", "name": "Ordner", "is_folder": true}, {"id": "2"}, {"id": "3", "name": "b", "is_folder": "ja"}])",
                                 "application/json")->status);
  });
  auto picked = start_gdrive_picker("Ordner", std::nullopt);
  // The thread writes `statuses`, `served_page` and `token_answer`, so it must have finished
  // before they are read.
  browser.join();
  ASSERT_OK(picked);
  EXPECT_EQ(*picked, json(R"([{"id": "1", "name": "Ordner", "is_folder": true}, {"id": "3", "name": "b", "is_folder": false}])"));
  // One status for each request, in the order in which the steps send them.
  EXPECT_EQ(statuses, (std::vector<int>{404, 403, 403, 403, 200, 403, 200, 403, 403, 200}));
  // APPID is the part of the client id before the first dash; the unknown mode "Ordner" becomes
  // "files" and the absent parent an empty string.
  EXPECT_NE(served_page.find("KEY='AIzaTestKey',APPID='123456789012',MODE='files',PARENT=''"), std::string::npos);
  // The page itself must not contain the token; it is given out only by the token route.
  EXPECT_EQ(served_page.find("'tok'"), std::string::npos);
  EXPECT_EQ(json(token_answer), json(R"({"token": "tok"})"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("http://127.0.0.1:"));
  EXPECT_EQ(query_param(opened[0], "n").size(), 32u);
}

TEST_F(DrivePicker, CancelUnreadableAnswerAndDeadline) {
  browse([](httplib::Client& page, const std::string& nonce, int) {
    page.Get(("/cancelled?n=" + nonce).c_str());
  });
  // Cancelling is a success with an empty list, not an error.
  EXPECT_EQ(start_gdrive_picker("all", "P1").value(), Json::array());
  // Each round joins before the next, because assigning a new thread over a joinable one ends the
  // process.
  browser.join();

  browse([](httplib::Client& page, const std::string& nonce, int) {
    // The page is told "ok" even for a body that does not parse; the failure goes to the caller of
    // the picker.
    EXPECT_EQ(page.Post(("/picked?n=" + nonce).c_str(), "kein json", "text/plain")->body, "ok");
  });
  EXPECT_TRUE(start_gdrive_picker("folders", std::nullopt).error().starts_with("Picker-Antwort unlesbar: "));
  browser.join();

  browse([](httplib::Client& page, const std::string&, int) {
    // A stray request answered shows the wait has begun and set its deadline; only then
    // does the clock pass it, however late this thread runs.
    (void)page.Get("/favicon.ico");
    // One second past the ten minutes named in the error.
    platform::advance_clock_for_testing(601s);
  });
  EXPECT_EQ(start_gdrive_picker("files", std::nullopt).error(), "Picker-Timeout: Keine Auswahl nach 10 Minuten.");
  browser.join();

  unsetenv("TARVO_GOOGLE_PICKER_KEY");
  EXPECT_TRUE(start_gdrive_picker("files", std::nullopt).error().find("google_picker_key") != std::string::npos);
  // The key is still unset here, yet the error is the one about the connection, so that check
  // comes before the one for the key.
  disconnect_cloud("google");
  EXPECT_EQ(start_gdrive_picker("files", std::nullopt).error(), "Nicht verbunden. Bitte zuerst unter Apps → Cloud verbinden.");
}

}  // namespace
}  // namespace tarvo::accounts
