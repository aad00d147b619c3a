// The save of the pages: carried-over keys, the level merge, the project folder merge,
// the team policy's refusals, damaged stored files and failed writes.
#include "desktop/state_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/sealing.h"
#include "core/state_file.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::desktop {
namespace {

using namespace core;

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::json;
using testing::DesktopStateTest;

class StateMergeTest : public DesktopStateTest {
 protected:
  // Saves `page` over the stored `stored` (nullptr: no file) and returns the result;
  // standard output and error are captured into out_ and err_.
  Result<SaveOutcome> save(const char* stored, const Json& page) {
    std::filesystem::remove(state_path());
    if (stored != nullptr) write_state(json(stored));
    return save_raw(to_compact_json(page));
  }
  Result<SaveOutcome> save_raw(const std::string& page) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto result = merge_state_from_ui(state_path(), page);
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return result;
  }
  void restrict(std::optional<bool> can_add, std::optional<bool> can_change) {
    set_policy_edit_rights_source([=] { return std::optional<PolicyEditRights>({can_add, can_change}); });
  }

  std::string out_, err_;
};

TEST_F(StateMergeTest, NoStoredFileWritesThePageAsSent) {
  Json page = json(R"({"items": [{"type": "folder", "name": "D", "path": "/d", "kiActive": true}],
                       "permissions": {"/d": "green"}, "firstStart": false, "zeta": [], "alpha": {}})");
  ASSERT_OK(save(nullptr, page));
  EXPECT_EQ(state_text(), state_file_bytes(page));
  EXPECT_EQ(out_, "[TARVO] State saved: " + state_path() + "\n");
  EXPECT_EQ(err_, "");
}

TEST_F(StateMergeTest, CarriesOverTheKeysThePagesDoNotOwn) {
  const char* stored = R"({
    "tarvo_enabled": false, "terminal_enabled": true, "disabled_ki": ["cursor"],
    "protected_files": {"patterns": ["*.key"]}, "cloud_connectors": [{"provider": "dropbox"}],
    "social_connectors": [{"provider": "linkedin"}, {"provider": "x"}],
    "apps": [{"name": "a", "command": "c"}], "app_permissions": {"a": {"t": false}},
    "policy_source": "/etc/p.json", "policy_cache": "{}", "policy_cache_time": "1",
    "backups": {"k": "/b"}, "backup_marks": {"/b": {"device": 1, "inode": 2, "sha256": "ab"}},
    "excluded": ["/stored"], "root_folders": [{"path": "/r"}],
    "activity_log_enabled": false, "activity_log_log_reads": false,
    "activity_log_keep_days": 30, "activity_log_lang": "en",
    "custom_ki_names": {"custom_other": "Meine KI"},
    "rootFolders": [{"name": "Old", "path": "/old"}], "projects": [], "unknown_key": 1,
    "profile": {"sprache": "English"}})";
  Json page = json(R"({"items": [], "excluded": ["/page"], "social_connectors": [], "profile": {"name": "U"}})");
  ASSERT_OK(save(stored, page));

  Json expected = json(stored);
  // The legacy layout and unknown keys do not survive; the pages' own keys win.
  for (const char* gone : {"rootFolders", "projects", "unknown_key"}) expected.erase(gone);
  expected["items"] = Json::array();
  expected["excluded"] = {"/page"};
  expected["profile"] = {{"name", "U"}};
  // A stored non-empty list of social accounts wins over the pages' empty one.
  EXPECT_EQ(state_json(), expected);
}

// Apps that a page sends itself are stored as the app commands store them: plain secrets
// sealed, and a mask the page was shown keeps the secret stored under that name.
TEST_F(StateMergeTest, AppsThePagesSendKeepTheirSecretsSealed) {
  const std::string key = seal_secret("figd_1");
  const std::string token = seal_secret("tok_2");
  const Json stored = {{"apps", Json::array({{{"name", "A"},
                                              {"command", "c"},
                                              {"args", {"--figma-api-key=" + key}},
                                              {"env", {{"API_TOKEN", token}}}}})}};
  const Json page = {{"apps", Json::array({{{"name", "A"},
                                            {"command", "c2"},
                                            {"args", {"********", "--access-token", "sbp_3"}},
                                            {"env", {{"API_TOKEN", "********"}, {"GITHUB_TOKEN", "gh_4"}}}},
                                           {{"name", "New"}, {"command", "n"}, {"args", {"--api-key=k_5"}}}})}};
  ASSERT_OK(save(to_compact_json(stored).c_str(), page));
  const Json apps = state_json()["apps"];
  EXPECT_EQ(apps[0]["command"], "c2");
  EXPECT_EQ(apps[0]["args"][0], "--figma-api-key=" + key);  // kept, not sealed twice
  EXPECT_EQ(unseal_secret(apps[0]["args"][2].get<std::string>()), "sbp_3");
  EXPECT_EQ(apps[0]["env"]["API_TOKEN"], token);
  EXPECT_EQ(unseal_secret(apps[0]["env"]["GITHUB_TOKEN"].get<std::string>()), "gh_4");
  EXPECT_TRUE(apps[1]["args"][0].get<std::string>().starts_with("--api-key=enc:v1:"));
  for (const char* plain : {"sbp_3", "gh_4", "k_5"}) EXPECT_EQ(state_text().find(plain), std::string::npos) << plain;
}

// A mask the pages send where it stood for nothing stored (a header whose name changed, an
// app that stores nothing) is never stored: that app keeps its stored entry, or is left
// out, and the rest of the save is written all the same; the answer asks for the value.
TEST_F(StateMergeTest, AnAppWhoseMaskStandsForNothingKeepsItsStoredEntry) {
  const Json remote = {{"name", "Remote"}, {"command", "npx"}, {"args", {"-H", "Authorization: " + seal_secret("Bearer t-1")}}};
  const Json stored = {{"apps", Json::array({remote})}, {"excluded", {"/old"}}};
  const Json page = {{"apps", Json::array({{{"name", "Remote"}, {"command", "npx2"}, {"args", {"-H", "X-Api-Key: ********"}}},
                                           {{"name", "Lone"}, {"command", "n"}, {"args", {"--token", "********"}}},
                                           {{"name", "New"}, {"command", "n"}, {"args", {"-HAuthorization: Bearer t-2"}}}})},
                     {"excluded", {"/new"}}};
  Result<SaveOutcome> saved = save(to_compact_json(stored).c_str(), page);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Bitte gib den Wert für „X-Api-Key: ********“ ein: ******** steht nur für einen schon "
                           "gespeicherten Wert.");
  const Json written = state_json();
  EXPECT_EQ(written["excluded"], (Json{"/new"}));
  ASSERT_EQ(written["apps"].size(), 2u);
  EXPECT_EQ(written["apps"][0], remote);
  EXPECT_EQ(written["apps"][1]["name"], "New");
  EXPECT_TRUE(written["apps"][1]["args"][0].get<std::string>().starts_with("-HAuthorization: enc:v1:"));
  EXPECT_EQ(state_text().find("********"), std::string::npos);
}

TEST_F(StateMergeTest, SocialConnectorsOfThePagesStayWhenNoneAreStored) {
  ASSERT_OK(save(R"({"social_connectors": []})", json(R"({"social_connectors": [{"provider": "p"}]})")));
  EXPECT_EQ(state_json()["social_connectors"], json(R"([{"provider": "p"}])"));
}

TEST_F(StateMergeTest, MergesLevels) {
  struct Case {
    const char* name;
    const char* stored;
    const char* page;
    const char* written;
  };
  const Case cases[] = {
      {"red or yellow folder drops stored levels below it",
       R"({"C:\\Docs\\a.txt": "green"})", R"({"C:\\Docs": "yellow"})", R"({"C:\\Docs": "yellow"})"},
      {"orange folder keeps them", R"({"C:\\Docs\\a.txt": "green"})", R"({"C:\\Docs": "orange"})",
       R"({"C:\\Docs": "orange", "C:\\Docs\\a.txt": "green"})"},
      {"either separator and any case below the folder", R"({"c:/docs/Sub/b.txt": "teal"})",
       R"({"C:\\DOCS": "red"})", R"({"C:\\DOCS": "red"})"},
      {"Linux paths", R"({"/home/u/Docs/a.txt": "green", "/home/u/Docsx": "teal"})",
       R"({"/home/u/Docs": "red"})", R"({"/home/u/Docs": "red", "/home/u/Docsx": "teal"})"},
      {"sent entries below a red folder go too", R"({})", R"({"/d": "red", "/d/x": "green"})",
       R"({"/d": "red"})"},
      {"a dropped entry comes back", R"({"/a": "green", "/b": "teal"})", R"({"/a": "orange"})",
       R"({"/a": "orange", "/b": "teal"})"},
      {"other separator is another key", R"({"C:\\Docs": "green"})", R"({"C:/Docs": "teal"})",
       R"({"C:/Docs": "teal", "C:\\Docs": "green"})"},
      // On this disk a folder differing in case or holding "\" is another folder: setting
      // one red or yellow in the window leaves its twin's keys, stored and sent, alone.
      {"a case twin's key stays, stored and sent",
       R"({"/u/S/A/x.txt": "red", "/u/S/docs/x.txt": "red"})",
       R"({"/u/S/a": "yellow", "/u/S/A/x.txt": "red", "/u/S/Docs": "red"})",
       R"({"/u/S/a": "yellow", "/u/S/A/x.txt": "red", "/u/S/Docs": "red", "/u/S/docs/x.txt": "red"})"},
      {"a backslash twin's key stays, both ways",
       R"({"/u/S/p/q/x.txt": "red", "/u/S/r\\s/y.txt": "red"})",
       R"({"/u/S/p\\q": "yellow", "/u/S/r/s": "red"})",
       R"({"/u/S/p\\q": "yellow", "/u/S/p/q/x.txt": "red", "/u/S/r/s": "red", "/u/S/r\\s/y.txt": "red"})"},
      {"the folder's own keys below it still go", R"({"/u/S/a/x.txt": "green", "/u/S/p\\q/y": "green"})",
       R"({"/u/S/a/": "red", "/u/S/p\\q": "yellow", "/u/S/a/z": "green"})",
       R"({"/u/S/a/": "red", "/u/S/p\\q": "yellow"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stored = std::string(R"({"permissions": )") + c.stored + "}";
    Json page = {{"permissions", json(c.page)}};
    ASSERT_OK(save(stored.c_str(), page));
    EXPECT_EQ(state_json()["permissions"], json(c.written));
  }
}

TEST_F(StateMergeTest, WithoutAPermissionsObjectNoLevelIsCarried) {
  ASSERT_OK(save(R"({"permissions": {"/a": "green"}})", json(R"({"items": []})")));
  EXPECT_FALSE(state_json().contains("permissions"));
  ASSERT_OK(save(R"({"permissions": {"/a": "green"}})", json(R"({"permissions": []})")));
  EXPECT_EQ(state_json()["permissions"], Json::array());
}

TEST_F(StateMergeTest, KeepsFolderPathsAddedToProjectsElsewhere) {
  const char* stored = R"({"items": [
      {"type": "project", "id": "p1", "name": "P", "folderPaths": ["C:\\A", "C:\\B", "/home/u/New"]},
      {"type": "project", "id": "p2", "name": "Q", "folderPaths": ["/q"]}]})";
  Json page = json(R"({"items": [
      {"type": "project", "id": "p1", "name": "P", "folderPaths": ["c:/a"]},
      {"type": "project", "id": "p3", "name": "R", "folderPaths": []}]})");
  ASSERT_OK(save(stored, page));
  Json items = state_json()["items"];
  EXPECT_EQ(items[0]["folderPaths"], json(R"(["c:/a", "C:\\B", "/home/u/New"])"));
  // A project the pages removed stays removed; a new one gets nothing.
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]["folderPaths"], Json::array());
}

// A folder taken out of the app (removed, deleted with it, renamed away) leaves its
// projects too: the merge must not bring the stored path back, in any of its forms, while
// a path another process added is still kept.
TEST_F(StateMergeTest, APathTakenOutOfTheAppLeavesTheStoredProjects) {
  const char* stored = R"({"items": [
      {"type": "project", "id": "p1", "name": "P", "folderPaths": ["/home/u/Docs", "/home/u/Gone", "C:\\Old", "/home/u/New"]},
      {"type": "project", "id": "p2", "name": "Q", "folderPaths": ["/home/u/Gone"]}],
      "removedPaths": ["/home/u/Earlier"]})";
  Json page = json(R"({"items": [
      {"type": "project", "id": "p1", "name": "P", "folderPaths": ["/home/u/Docs"]},
      {"type": "project", "id": "p2", "name": "Q", "folderPaths": []}],
      "removedPaths": ["/home/u/Gone", "c:/old", 7]})");
  ASSERT_TRUE(save(stored, page).ok());
  Json saved = state_json();
  EXPECT_EQ(saved["items"][0]["folderPaths"], json(R"(["/home/u/Docs", "/home/u/New"])"));
  EXPECT_EQ(saved["items"][1]["folderPaths"], Json::array());
  EXPECT_EQ(saved["removedPaths"], json(R"(["/home/u/Gone", "c:/old", 7])"));
}

// The pages send what they last read of the file ("lastRead"): the written lists are theirs
// plus what the file gained since, from whichever process, and nothing the user took out.
TEST_F(StateMergeTest, MergesTheOwnedListsAgainstTheLastRead) {
  struct Case {
    const char* name;
    const char* stored;     // the file's lists now
    const char* last_read;  // what the page last took in
    const char* page;       // the page's lists
    const char* written;    // the lists written ("items", "root_folders", "excluded")
  };
  const Case cases[] = {
      {"a folder the file gained since is kept",
       R"({"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "folder", "name": "Docs_Backup", "path": "/u/Docs_Backup"}]})",
       R"({"items": [{"type": "folder", "path": "/u/Docs"}]})",
       R"({"items": [{"type": "folder", "path": "/u/Docs", "kiActive": false}]})",
       R"({"items": [{"type": "folder", "path": "/u/Docs", "kiActive": false},
                     {"type": "folder", "name": "Docs_Backup", "path": "/u/Docs_Backup"}]})"},
      {"a folder the user took out stays out",
       R"({"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "file", "path": "/u/a.txt"}]})",
       R"({"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "file", "path": "/u/a.txt"}]})",
       R"({"items": [{"type": "file", "path": "/u/a.txt"}]})",
       R"({"items": [{"type": "file", "path": "/u/a.txt"}]})"},
      // A closing "/" and, for a path written on Windows, case and separator name one entry.
      {"an entry on both sides keeps the page's form",
       R"({"items": [{"type": "folder", "name": "D", "path": "/u/D", "kiActive": true}, {"type": "folder", "path": "C:\\Docs"},
                     {"type": "file", "path": "E:/Data/a.txt"}]})",
       R"({"items": []})",
       R"({"items": [{"type": "folder", "name": "Neu", "path": "/u/D/", "kiActive": false}, {"type": "folder", "path": "c:/docs/"},
                     {"type": "file", "path": "e:/DATA/A.TXT"}]})",
       R"({"items": [{"type": "folder", "name": "Neu", "path": "/u/D/", "kiActive": false}, {"type": "folder", "path": "c:/docs/"},
                     {"type": "file", "path": "e:/DATA/A.TXT"}]})"},
      // On Linux "kept" is another folder than "Kept".
      {"a folder that differs only in case is another folder",
       R"({"items": [{"type": "folder", "path": "/u/Kept"}, {"type": "folder", "path": "/u/kept"}]})",
       R"({"items": [{"type": "folder", "path": "/u/Kept"}]})",
       R"({"items": []})",
       R"({"items": [{"type": "folder", "path": "/u/kept"}]})"},
      {"a project the file gained is kept, one the user deleted stays out",
       R"({"items": [{"type": "project", "id": "p1", "folderPaths": []}, {"type": "project", "id": "p2", "folderPaths": ["/u/x"]}]})",
       R"({"items": [{"type": "project", "id": "p1", "folderPaths": []}]})",
       R"({"items": []})",
       R"({"items": [{"type": "project", "id": "p2", "folderPaths": ["/u/x"]}]})"},
      {"a project's paths: gained kept, taken out kept out, the page's form on both sides",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A", "/u/Gone", "C:\\B", "/u/A_Backup"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A", "/u/Gone", "C:\\B"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["c:/b", "/u/A"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["c:/b", "/u/A", "/u/A_Backup"]}]})"},
      // The user took /u/A out of p; the program then added it to q: only q keeps it.
      {"a path the program added to another project after the user took it out of one",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A"]}, {"type": "project", "id": "q", "folderPaths": ["/u/A"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A"]}, {"type": "project", "id": "q", "folderPaths": []}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": []}, {"type": "project", "id": "q", "folderPaths": []}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": []}, {"type": "project", "id": "q", "folderPaths": ["/u/A"]}]})"},
      {"a project the last read lacks gains every path the page lacks",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A", "/u/B"]}]})",
       R"({"items": []})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/B"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/B", "/u/A"]}]})"},
      {"root folders: gained kept, taken out kept out, texts and objects alike",
       R"({"items": [], "root_folders": [{"path": "/u/R"}, "/u/Old", {"path": "/u/New_Backup"}, "/u/T"]})",
       R"({"items": [], "root_folders": [{"path": "/u/R"}, "/u/Old", {"path": "/u/T"}]})",
       R"({"items": [], "root_folders": [{"path": "/u/R", "name": "R"}, "/u/T"]})",
       R"({"items": [], "root_folders": [{"path": "/u/R", "name": "R"}, "/u/T", {"path": "/u/New_Backup"}]})"},
      {"root folders the page does not send are carried over",
       R"({"items": [], "root_folders": [{"path": "/u/R"}, {"path": "/u/New"}]})",
       R"({"items": [], "root_folders": [{"path": "/u/R"}]})",
       R"({"items": []})",
       R"({"items": [], "root_folders": [{"path": "/u/R"}, {"path": "/u/New"}]})"},
      // An exclusion the program carried to a moved item's new place is one the file gained.
      {"exclusions: gained kept, taken out kept out",
       R"({"items": [], "excluded": ["/u/S/a/z.txt", "/u/S/c/z.txt", "/u/S/t.txt"]})",
       R"({"items": [], "excluded": ["/u/S/a/z.txt", "/u/S/t.txt"]})",
       R"({"items": [], "excluded": ["/u/S/a/z.txt"]})",
       R"({"items": [], "excluded": ["/u/S/a/z.txt", "/u/S/c/z.txt"]})"},
      // Exclusions are compared as the judge compares them: in lower case and normal form.
      {"an exclusion on both sides keeps the page's form",
       R"({"items": [], "excluded": ["/u/S/./X/", "/u/S/y"]})",
       R"({"items": [], "excluded": ["/u/S/y"]})",
       R"({"items": [], "excluded": ["/u/s/x"]})",
       R"({"items": [], "excluded": ["/u/s/x"]})"},
      {"exclusions the last read does not name are the page's as sent",
       R"({"items": [], "excluded": ["/u/S/c/z.txt"]})",
       R"({"items": []})",
       R"({"items": [], "excluded": []})",
       R"({"items": [], "excluded": []})"},
      // Elements without a path or id cannot be told apart: only the page's own are written.
      {"elements without an identity come only from the page",
       R"({"items": [{"type": "folder"}, {"type": "project", "id": ""}, {"type": "folder", "path": ""}, 7]})",
       R"({"items": []})",
       R"({"items": [{"type": "folder", "name": "kein Pfad"}]})",
       R"({"items": [{"type": "folder", "name": "kein Pfad"}]})"},
      // A last read without the list: the page's entries as sent, its projects gaining
      // every stored path they lack (the rule of a save without a last read, below).
      {"a last read without items keeps the earlier rule for them",
       R"({"items": [{"type": "folder", "path": "/u/New"}, {"type": "project", "id": "q", "folderPaths": ["/u/A", "/u/B"]}]})",
       R"({"root_folders": []})",
       R"({"items": [{"type": "project", "id": "q", "folderPaths": ["/u/B"]}]})",
       R"({"items": [{"type": "project", "id": "q", "folderPaths": ["/u/B", "/u/A"]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json page = json(c.page);
    page["lastRead"] = json(c.last_read);
    page["profile"] = {{"name", "U"}};
    ASSERT_OK(save(c.stored, page));
    Json written = state_json();
    EXPECT_FALSE(written.contains("lastRead"));
    EXPECT_EQ(written["profile"], (Json{{"name", "U"}}));
    written.erase("profile");
    EXPECT_EQ(written, json(c.written));
  }
}

// The pages also send what the file held as they last saw it ("held" in "lastRead"): what
// they did not change since takes the file's state, added or removed; what they changed
// wins. A save the page owed since before another writer changed the file is the case.
TEST_F(StateMergeTest, WhatThePagesDidNotChangeTakesTheFilesStateAgainstWhatItHeld) {
  struct Case {
    const char* name;
    const char* stored;  // the file now
    const char* held;    // the file as the page last saw it
    const char* page;    // the page's state (its "lastRead" names what it knows: held and its own)
    const char* written;
  };
  const Case cases[] = {
      {"a share another save took out stays out; one the page added is kept",
       R"({"items": [{"type": "folder", "path": "/u/A"}]})",
       R"({"items": [{"type": "folder", "path": "/u/A"}, {"type": "folder", "path": "/u/B"}]})",
       R"({"items": [{"type": "folder", "path": "/u/A"}, {"type": "folder", "path": "/u/B"}, {"type": "folder", "path": "/u/C"}]})",
       R"({"items": [{"type": "folder", "path": "/u/A"}, {"type": "folder", "path": "/u/C"}]})"},
      {"a project path another save took out stays out; the page's new path is kept",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A", "/u/B"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A", "/u/B", "/u/C"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A", "/u/C"]}]})"},
      {"a project another save deleted stays deleted; a new one of the page is kept",
       R"({"items": []})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A"]}]})",
       R"({"items": [{"type": "project", "id": "p", "folderPaths": ["/u/A"]}, {"type": "project", "id": "q", "folderPaths": []}]})",
       R"({"items": [{"type": "project", "id": "q", "folderPaths": []}]})"},
      {"an exclusion the file dropped goes, one the page added stays",
       R"({"excluded": ["/u/S/keep.txt"]})",
       R"({"excluded": ["/u/S/keep.txt", "/u/S/old.txt"]})",
       R"({"excluded": ["/u/S/keep.txt", "/u/S/old.txt", "/u/S/new.txt"]})",
       R"({"excluded": ["/u/S/keep.txt", "/u/S/new.txt"]})"},
      // An AI moved Akte to Archiv: the file holds the red key at the new place only.
      {"a level key the file moved away is not written back",
       R"({"permissions": {"/u/P": "green", "/u/Archiv/Akte/rot.txt": "red"}})",
       R"({"permissions": {"/u/P": "green", "/u/P/Akte/rot.txt": "red"}})",
       R"({"permissions": {"/u/P": "green", "/u/P/Akte/rot.txt": "red", "/u/P/neu.txt": "yellow"}})",
       R"({"permissions": {"/u/P": "green", "/u/P/neu.txt": "yellow", "/u/Archiv/Akte/rot.txt": "red"}})"},
      {"a level the page did not change takes the file's value; one it changed is its own",
       R"({"permissions": {"/u/a": "teal", "/u/b": "green"}})",
       R"({"permissions": {"/u/a": "green", "/u/b": "green"}})",
       R"({"permissions": {"/u/a": "green", "/u/b": "red"}})",
       R"({"permissions": {"/u/a": "teal", "/u/b": "red"}})"},
      // The page stored the NFC spelling and let the NFD one go; a key the file changed
      // since it was held stays, though the page took it out.
      {"a level the page took out goes unless the file changed it since",
       R"({"permissions": {"/u/U\u0308bung": "yellow", "/u/x": "teal", "/u/y": "green"}})",
       R"({"permissions": {"/u/U\u0308bung": "yellow", "/u/x": "green", "/u/y": "green"}})",
       R"({"permissions": {"/u/Übung": "red"}})",
       R"({"permissions": {"/u/Übung": "red", "/u/x": "teal"}})"},
      {"a level the page added where the file has none is kept; one the file gained too",
       R"({"permissions": {"/u/copy.txt": "green"}})",
       R"({"permissions": {}})",
       R"({"permissions": {"/u/geheim.txt": "red"}})",
       R"({"permissions": {"/u/copy.txt": "green", "/u/geheim.txt": "red"}})"},
      // The page held "S/A/z.txt" excluded; an AI moved S/A to S/B, and the user then
      // excluded S/a/z.txt, another file on this disk, before the page read the file again.
      {"an exclusion the user set beside one the file lost stays",
       R"({"excluded": ["/u/S/B/z.txt", "/u/S/B/O\u0308/y.txt"]})",
       R"({"excluded": ["/u/S/A/z.txt", "/u/S/A/O\u0308/y.txt"]})",
       R"({"excluded": ["/u/S/A/z.txt", "/u/S/A/O\u0308/y.txt", "/u/S/a/z.txt", "/u/S/A/Ö/y.txt"]})",
       R"({"excluded": ["/u/S/a/z.txt", "/u/S/A/Ö/y.txt", "/u/S/B/z.txt", "/u/S/B/O\u0308/y.txt"]})"},
      // A held red folder the file keeps still covers the keys below it.
      {"levels below a red folder still go",
       R"({"permissions": {"/u/R": "red", "/u/R/x": "green"}})",
       R"({"permissions": {"/u/R": "red"}})",
       R"({"permissions": {"/u/R": "red"}})",
       R"({"permissions": {"/u/R": "red"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json page = json(c.page);
    Json held = json(c.held);
    Json last_read = {{"held", held}};
    for (const char* list : {"items", "excluded"}) {
      if (page.contains(list)) last_read[list] = page[list];
    }
    page["lastRead"] = last_read;
    ASSERT_OK(save(c.stored, page));
    EXPECT_EQ(state_json(), json(c.written));
  }
}

// Under a policy that fixes the levels, a level the page took out comes back as a dropped
// one does, with no refusal; and what the file lost since is no change of the page's.
TEST_F(StateMergeTest, UnderAPolicyWhatTheFileLostIsNoChangeOfThePages) {
  restrict(false, false);
  const char* stored = R"({"items": [{"type": "folder", "path": "/u/A"}], "permissions": {"/u/A": "orange", "/u/A/x": "green"}})";
  Json page = json(R"({"items": [{"type": "folder", "path": "/u/A"}, {"type": "folder", "path": "/u/B"}],
                       "permissions": {"/u/A": "orange", "/u/B": "green"}})");
  page["lastRead"] = {{"items", page["items"]},
                      {"held", json(R"({"items": [{"type": "folder", "path": "/u/A"}, {"type": "folder", "path": "/u/B"}],
                                        "permissions": {"/u/A": "orange", "/u/A/x": "green", "/u/B": "green"}})")}};
  ASSERT_OK(save(stored, page));
  EXPECT_EQ(err_, "");
  EXPECT_EQ(state_json(), json(stored));
}

// Without a last read (an older page), or with one of another kind, the save keeps its
// earlier rule: the page's entries as sent, projects gaining the stored paths they lack but
// those "removedPaths" names, for the whole session.
TEST_F(StateMergeTest, WithoutALastReadTheRemovedPathsDecide) {
  const char* stored = R"({"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "folder", "path": "/u/Docs_Backup"},
      {"type": "project", "id": "q", "folderPaths": ["/u/A", "/u/B"]}]})";
  for (const char* last_read : {"absent", "5", "[]"}) {
    SCOPED_TRACE(last_read);
    Json page = json(R"({"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "project", "id": "q", "folderPaths": []}],
                         "removedPaths": ["/u/A"]})");
    if (std::string_view(last_read) != "absent") page["lastRead"] = json(last_read);
    ASSERT_OK(save(stored, page));
    page.erase("lastRead");
    page["items"][1]["folderPaths"] = {"/u/B"};
    EXPECT_EQ(state_json(), page);
  }
}

// Under a policy that refuses new folders, what the file gained is no new folder of the
// pages: it is kept, while the folder the page added is refused.
TEST_F(StateMergeTest, PolicyRefusesOnlyWhatThePagesAddedAgainstTheLastRead) {
  restrict(false, std::nullopt);
  const char* stored = R"({"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "folder", "path": "/u/Docs_Backup"},
      {"type": "project", "id": "p", "folderPaths": ["/u/Docs", "/u/Elsewhere"]}]})";
  Json page = json(R"({"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "folder", "path": "/u/New"},
      {"type": "project", "id": "p", "folderPaths": ["/u/Docs", "/u/New"]}],
      "lastRead": {"items": [{"type": "folder", "path": "/u/Docs"}, {"type": "project", "id": "p", "folderPaths": ["/u/Docs"]}]}})");
  auto result = save(stored, page);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error(), HasSubstr("Eigene Ordner oder Dateien hinzuzufuegen ist gesperrt."));
  EXPECT_EQ(err_, "[TARVO POLICY] 1 neue(r) Ordner/Datei(en) abgelehnt (user_can_add_folders=false)\n");
  EXPECT_EQ(state_json(), json(R"({"items": [{"type": "folder", "path": "/u/Docs"},
      {"type": "project", "id": "p", "folderPaths": ["/u/Docs", "/u/Elsewhere"]}, {"type": "folder", "path": "/u/Docs_Backup"}]})"));
}

TEST_F(StateMergeTest, PolicyRefusesNewFoldersAndKeepsTheRest) {
  restrict(false, std::nullopt);
  const char* stored = R"({"items": [{"type": "folder", "name": "D", "path": "/home/u/Docs"},
                                     {"type": "project", "id": "p", "name": "P", "folderPaths": ["/home/u/Docs"]}],
                          "permissions": {"/home/u/Docs": "yellow"}})";
  Json page = json(R"({"items": [
      {"type": "folder", "name": "D", "path": "/home/u/Docs/"},
      {"type": "folder", "name": "New", "path": "/home/u/New"},
      {"type": "project", "id": "p", "name": "P", "folderPaths": ["/home/u/Docs", "/home/u/New", 3]}],
    "permissions": {"/home/u/Docs": "green"}, "profile": {"name": "U"}})");
  auto result = save(stored, page);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "[POLICY] Keine Berechtigung durch deine Firma. Eigene Ordner oder Dateien hinzuzufuegen ist gesperrt. "
            "Wende dich an deinen IT-Administrator.");
  EXPECT_EQ(err_, "[TARVO POLICY] 1 neue(r) Ordner/Datei(en) abgelehnt (user_can_add_folders=false)\n");
  // The allowed part has been written: the known folder (other trailing slash), the
  // changed level, the profile.
  EXPECT_EQ(out_, "[TARVO] State saved: " + state_path() + "\n");
  EXPECT_EQ(state_json(), json(R"({"items": [
      {"type": "folder", "name": "D", "path": "/home/u/Docs/"},
      {"type": "project", "id": "p", "name": "P", "folderPaths": ["/home/u/Docs"]}],
    "permissions": {"/home/u/Docs": "green"}, "profile": {"name": "U"}})"));
}

TEST_F(StateMergeTest, PolicyRefusesChangedLevelsButNotRemovals) {
  restrict(std::nullopt, false);
  const char* stored = R"({"permissions": {"C:\\Docs": "yellow", "C:\\Other": "green"}})";

  // Only removing an entry is no change: no refusal, and the entry comes back.
  auto removal = save(stored, json(R"({"permissions": {"C:\\Docs": "yellow"}})"));
  EXPECT_OK(removal);
  EXPECT_EQ(state_json()["permissions"], json(R"({"C:\\Docs": "yellow", "C:\\Other": "green"})"));

  // The same level under another separator and case is no change either.
  EXPECT_OK(save(stored, json(R"({"permissions": {"c:/docs/": "yellow"}})")));

  auto changed = save(stored, json(R"({"permissions": {"C:\\Docs": "green", "C:\\New": "red"}})"));
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(),
            "[POLICY] Keine Berechtigung durch deine Firma. Die Ampel-Farben legt deine Firma fest. "
            "Wende dich an deinen IT-Administrator.");
  EXPECT_EQ(err_, "[TARVO POLICY] Aenderung der Ampel-Stufen abgelehnt (user_can_change_permissions=false)\n");
  EXPECT_EQ(state_json()["permissions"], json(R"({"C:\\Docs": "yellow", "C:\\Other": "green"})"));
}

TEST_F(StateMergeTest, RefusedLevelsFallBackToNoneWhenTheStoredOnesAreNoObject) {
  restrict(std::nullopt, false);
  // A stored "permissions" of another kind counts as absent: the refused page levels
  // become an empty object, never the stored text or number.
  for (const char* stored : {R"({"permissions": "C:\\Docs"})", R"({"permissions": 5})", R"({})"}) {
    SCOPED_TRACE(stored);
    auto refused = save(stored, json(R"({"permissions": {"C:\\Docs": "green"}})"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(state_json()["permissions"], Json::object());
  }
}

TEST_F(StateMergeTest, PolicyWithBothSwitchesOffGivesBothReasonsInOrder) {
  restrict(false, false);
  auto result = save(R"({"items": [], "permissions": {}})",
                     json(R"({"items": [{"type": "file", "name": "n", "path": "/n"}], "permissions": {"/n": "green"}})"));
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error(), HasSubstr("Firma. Eigene Ordner oder Dateien hinzuzufuegen ist gesperrt. "
                                        "Die Ampel-Farben legt deine Firma fest. Wende dich"));
  EXPECT_EQ(state_json(), json(R"({"items": [], "permissions": {}})"));
}

TEST_F(StateMergeTest, NoRestrictionWithoutAnExplicitFalse) {
  struct Case {
    const char* name;
    bool installed;
    std::optional<bool> can_add, can_change;
  };
  const Case cases[] = {
      {"no policy", false, {}, {}},
      {"policy without the switches", true, std::nullopt, std::nullopt},
      {"policy allowing both", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.installed) restrict(c.can_add, c.can_change); else set_policy_edit_rights_source(nullptr);
    Json page = json(R"({"items": [{"type": "folder", "name": "n", "path": "/n"}], "permissions": {"/n": "red"}})");
    ASSERT_OK(save(R"({"items": []})", page));
    EXPECT_EQ(state_json(), page);
  }
}

TEST_F(StateMergeTest, DamagedStoredFileIsKeptAsCorruptCopy) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* warning;
  };
  const Case cases[] = {
      {"not JSON", "{\"apps\": [", "[TARVO] WARNUNG: State-Datei beschädigt ("},
      {"not UTF-8", "{\"apps\": \"\xFF\"}", "[TARVO] WARNUNG: State-Datei beschädigt (kein gültiges UTF-8), Backup erstellt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restrict(false, false);  // skipped: nothing stored to compare with
    write_app_file("tarvo-state.json", c.bytes);
    Json page = json(R"({"items": [{"type": "folder", "name": "n", "path": "/n"}]})");
    auto saved = save_raw(to_compact_json(page));
    ASSERT_OK(saved);
    EXPECT_EQ(saved->corrupt_copy, app_dir() + "/tarvo-state.json.corrupt");
    EXPECT_THAT(err_, StartsWith(c.warning));
    EXPECT_THAT(err_, HasSubstr("), Backup erstellt\n"));
    EXPECT_EQ(read_text(app_dir() + "/tarvo-state.json.corrupt"), c.bytes);
    EXPECT_EQ(state_json(), page);
  }
}

// Another program broke, emptied of its object or deleted the file while the window was
// open: what the pages do not own comes from the last state this process read whole,
// sealed as it was stored. The window's passes go on reading the file meanwhile, and a
// tree that is not an object never becomes that state. Only a process that never read a
// good state carries nothing, and a good file always wins over an older read.
TEST_F(StateMergeTest, ADamagedFileKeepsWhatThePagesDoNotOwnFromTheLastWholeRead) {
  Json known = json(R"({
    "tarvo_enabled": false, "disabled_ki": ["cursor"], "terminal_enabled": true,
    "apps": [{"name": "Notizen", "command": "node", "args": ["server.js"], "enabled": true}],
    "app_permissions": {"Notizen": {"__ask_first": true, "lesen": true}},
    "custom_ki_names": {"custom_7f3a": "Meine KI"}, "social_connectors": [{"provider": "linkedin"}],
    "protected_files": {"patterns": ["*.key"]}, "activity_log_keep_days": 30,
    "items": [{"type": "folder", "name": "Alt", "path": "/alt"}], "excluded": ["/alt/x"], "unknown_key": 1})");
  known["apps"][0]["env"] = {{"API_TOKEN", seal_secret("tok-geheim")}};
  const Json page = json(R"({"items": [{"type": "folder", "name": "D", "path": "/d"}], "permissions": {"/d": "green"},
                             "excluded": [], "profile": {"name": "U"}})");
  Json carried = known;
  for (const char* own : {"items", "excluded", "unknown_key"}) carried.erase(own);
  carried.update(page);
  const std::string broken = state_file_bytes(known).substr(0, 60);
  const std::string copy = app_dir() + "/tarvo-state.json.corrupt";
  const Json newer_good = {{"tarvo_enabled", true}};
  Json page_over_newer = page;
  page_over_newer.update(newer_good);

  struct Case {
    const char* name;
    bool read_whole;                 // the window read `known` whole before the file changed
    std::optional<std::string> file;  // what the file holds at the save; nothing: deleted
    std::optional<Json> expected;     // nothing: the page as sent
    bool damaged;
  };
  const Case cases[] = {
      {"read whole, then broken", true, broken, carried, true},
      {"never read a good state", false, broken, std::nullopt, true},
      // JSON, but with none of the keys: as damaged as a broken file.
      {"read whole, then null", true, "null", carried, true},
      {"read whole, then a list", true, "[]", carried, true},
      {"read whole, then a number", true, "0", carried, true},
      {"read whole, then a text", true, "\"x\"", carried, true},
      {"read whole, then deleted", true, std::nullopt, carried, false},
      {"never read, then deleted", false, std::nullopt, std::nullopt, false},
      // An older read never overrules a file that parses.
      {"a newer good file", true, state_file_bytes(newer_good), page_over_newer, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state_for_testing();
    std::filesystem::remove(copy);
    write_state(known);
    if (c.read_whole) {
      ASSERT_OK(load_state());
    }
    if (c.file) {
      write_app_file("tarvo-state.json", *c.file);
    } else {
      std::filesystem::remove(state_path());
    }
    // The window's own passes read the file as it now stands; what they get is not a state.
    static_cast<void>(load_state());
    auto saved = save_raw(to_compact_json(page));
    ASSERT_OK(saved);
    EXPECT_EQ(state_json(), c.expected.value_or(page));
    EXPECT_EQ(saved->corrupt_copy, c.damaged ? std::optional(copy) : std::nullopt);
    EXPECT_EQ(read_text(copy), c.damaged ? *c.file : "<missing>");
    EXPECT_EQ(state_text().find("tok-geheim"), std::string::npos);
  }

  // Without its copy the broken text would go with the save: nothing is written.
  ASSERT_OK(load_state());
  write_app_file("tarvo-state.json", broken);
  fail_io("write", ".json.corrupt");
  auto refused = save_raw(to_compact_json(page));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Konnte State nicht speichern: simulated I/O failure");
  EXPECT_EQ(state_text(), broken);
}

TEST_F(StateMergeTest, FailuresWriteNothing) {
  const std::string stored = state_file_bytes(json(R"({"apps": [{"name": "a", "command": "c"}]})"));
  struct Case {
    const char* name;
    std::string page;
    const char* fault_op;
    const char* error_prefix;
  };
  const Case cases[] = {
      {"page not JSON", "{\"items\": ", nullptr, "Ungültiges JSON: "},
      {"page an array", "[]", nullptr, "Ungültiges JSON: kein JSON-Objekt"},
      // Without the stored keys a save would drop apps and accounts: refuse instead.
      {"stored file unreadable", "{}", "read", "Konnte State nicht speichern: simulated I/O failure"},
      {"write fails", "{}", "replace", "Konnte State nicht speichern: simulated I/O failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_app_file("tarvo-state.json", stored);
    if (c.fault_op != nullptr) fail_io(c.fault_op);
    auto result = save_raw(c.page);
    platform::set_io_fault_for_testing(nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error(), StartsWith(c.error_prefix));
    EXPECT_EQ(state_text(), stored);
    EXPECT_EQ(out_, "");
  }
}

TEST_F(StateMergeTest, WriteFailureWinsOverAPendingRefusal) {
  restrict(false, std::nullopt);
  write_state(json(R"({"items": []})"));
  fail_io("replace");
  auto result = save_raw(R"({"items": [{"type": "folder", "name": "n", "path": "/n"}]})");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Konnte State nicht speichern: simulated I/O failure");
}

// Never stored as null, which the next save would set aside as damaged.
TEST_F(StateMergeTest, NullPageIsStoredAsAnObject) {
  ASSERT_OK(save(R"({"tarvo_enabled": false})", nullptr));
  EXPECT_EQ(state_json(), json(R"({"tarvo_enabled": false})"));
  reset_state_for_testing();
  ASSERT_OK(save(nullptr, nullptr));
  EXPECT_EQ(state_json(), Json::object());
}

TEST_F(StateMergeTest, SaveStateCreatesTheAppDataFolder) {
  std::filesystem::remove_all(app_dir());
  ::testing::internal::CaptureStdout();
  auto result = save_state(R"({"firstStart": false})");
  ::testing::internal::GetCapturedStdout();
  ASSERT_OK(result);
  EXPECT_EQ(state_json(), json(R"({"firstStart": false})"));

  fail_io("mkdir");
  std::filesystem::remove_all(app_dir());
  auto refused = save_state("{}");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Konnte Verzeichnis nicht erstellen: simulated I/O failure");
}

TEST_F(StateMergeTest, SaveStateWithoutAnAppDataFolderNamesIt) {
  testing::ScopedNoAppDataDir no_folder;
  auto refused = save_state("{}");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "App-Datenverzeichnis nicht gefunden: APPDATA nicht gefunden");
}

TEST(SharedPathsTest, CollectsFolderItemsAndRootFolders) {
  Json state = json(R"({
    "items": [{"type": "folder", "path": "C:\\Docs\\"}, {"path": "/NoType"}, {"type": "file", "path": ""},
              {"type": "project", "id": "p", "path": "/project", "folderPaths": ["/inside"]}, {"type": 5, "path": "/odd"}],
    "root_folders": ["/Root/", {"path": "/obj"}, {"path": 3}, ""]})");
  EXPECT_EQ(collect_shared_folder_paths(state),
            (std::set<std::string>{"c:/docs", "/notype", "/odd", "/root", "/obj"}));
  EXPECT_EQ(normalize_for_compare("C:\\Docs\\\\"), "c:/docs");
  EXPECT_EQ(normalize_for_compare("/Home/ÄÖ/"), "/home/äö");
}

}  // namespace
}  // namespace tarvo::desktop
