// The traffic-light resolver: each of its rules in order (protected names, excluded paths,
// backup copies, cloud paths, own level in every key form, inheritance that stops at
// shared items, the default), the write-target variant on a real tree, and the
// membership tests of shared items, links included; Tarvo's own files, red in any share.
#include "core/resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/cloud_paths.h"
#include "core/internal/active_roots.h"
#include "core/level_verdict.h"
#include "core/path_text.h"
#include "core/visible_files.h"
#include "platform/user_seal.h"
#include "tests/core/access_fixture.h"

namespace tarvo::core {
namespace {

using testing::AccessTest;
using testing::json;
using testing::LevelTexts;
using testing::stored_levels;

struct LevelCase {
  const char* path;
  const char* expected;
};

class ResolverTest : public AccessTest {
 protected:
  // `settings_` (the protected names, excluded paths and backups of the state a test
  // loaded) with these levels and items.
  StateSnapshot with(const LevelTexts& permissions, const std::vector<SharedItem>& items = {}) const {
    StateSnapshot snapshot = settings_;
    snapshot.permissions = stored_levels(permissions);
    snapshot.items = items;
    return snapshot;
  }

  // Runs every row against one permissions map and item list.
  void expect_levels(const LevelTexts& permissions, const std::vector<SharedItem>& items,
                     const std::vector<LevelCase>& cases) const {
    const StateSnapshot snapshot = with(permissions, items);
    for (const LevelCase& c : cases) {
      EXPECT_EQ(resolve_permission(c.path, snapshot), c.expected) << c.path;
    }
  }

  StateSnapshot settings_;
};

TEST_F(ResolverTest, ProtectedNamesWithBuiltInPatterns) {
  const LevelTexts permissions = {{"/home/u/Docs", "green"}};
  const std::vector<LevelCase> cases = {
      {"/home/u/Docs/.env", "red"},
      {"/home/u/Docs/.env.production", "red"},
      {"/home/u/Docs/Server.KEY", "red"},  // names are lower-cased before matching
      {"/home/u/Docs/id_rsa", "red"},
      {"/home/u/Docs/my_password_list.txt", "red"},
      {"/home/u/Docs/secrets.json", "red"},
      {"/home/u/Docs/secrets.json.", "red"},                 // trailing dot ignored
      {"/home/u/Docs/secrets.json . ", "red"},               // trailing dots and blanks
      {"/home/u/Docs/secrets.json:Zone.Identifier", "red"},  // stream suffix cut
      {"/home/u/Docs/notes:id_rsa", "green"},                // neither cut nor whole name matches
      {"/home/u/Docs/backup:x.pem", "red"},                  // whole name: a real .pem file here
      {"/home/u/Docs/config.local.json", "red"},
      {"/home/u/Docs/config.json", "green"},
      {"/home/u/Docs/deploy.pub", "red"},
      {"/home/u/Docs/.env/", "red"},     // trailing separator: the last component still counts
      {"/home/u/Docs/.env/.", "red"},    // so does a trailing "." component
      {"/home/u/Docs/.env/..", "green"}, // ending in "..": no file name, inherits
      {"\\home\\u\\Docs\\id_ed25519", "red"},  // "\" separates as well
      {"/home/u/Docs/sub/api-key-notes.md", "red"},
      {"/home/u/Docs/wallet.dat", "red"},
      {"/home/u/Docs/production.env", "red"},
      {"/home/u/Docs/notes.env.bak", "green"},  // neither ".env.*" nor "*.env"
      {"/home/u/Docs/my.token", "red"},
      {"/home/u/Docs/token.txt.old", "green"},
      {"/home/u/Docs/report.txt", "green"},
  };
  // Without a state file, and in a state with no "protected_files", the built-in patterns
  // apply.
  expect_levels(permissions, {}, cases);
  settings_ = load(json(R"({"permissions":{}})"));
  expect_levels(permissions, {}, cases);
}

TEST_F(ResolverTest, ProtectedNamesWithUserPatterns) {
  const LevelTexts permissions = {{"/home/u/Docs", "green"}};
  settings_ = load(json(R"({"protected_files":{"useDefaults":false,"patterns":[]}})"));
  expect_levels(permissions, {}, {{"/home/u/Docs/.env", "green"}, {"/home/u/Docs/id_rsa", "green"}});

  // Pattern and name are both lower-cased; an empty pattern matches nothing.
  settings_ = load(json(R"({"protected_files":{"useDefaults":false,"patterns":["","*.DOCX"]}})"));
  expect_levels(permissions, {},
                {{"/home/u/Docs/report.docx", "red"}, {"/home/u/Docs/Report.Docx", "red"},
                 {"/home/u/Docs/.env", "green"}, {"/home/u/Docs/report.doc", "green"}});

  settings_ = load(json(R"({"protected_files":{"patterns":["geheim*"]}})"));
  expect_levels(permissions, {}, {{"/home/u/Docs/Geheimplan.txt", "red"}, {"/home/u/Docs/.env", "red"}});
}

TEST_F(ResolverTest, OwnLevelInEveryKeyForm) {
  // Only the asked path is lower-cased, never the stored keys.
  expect_levels({{"\\home\\u\\Docs\\a.txt", "green"}}, {},
                {{"/home/u/Docs/a.txt", "green"}, {"/home/u/Docs/./a.txt", "green"},
                 {"/home/u/Docs/x/../a.txt", "green"}, {"/home/u/docs/a.txt", "yellow"}});
  expect_levels({{"/home/u/docs/a.txt", "orange"}}, {}, {{"/home/u/Docs/a.txt", "orange"}});
  expect_levels({{"\\home\\u\\docs\\b.txt", "teal"}}, {}, {{"/home/u/Docs/b.txt", "teal"}});
  // The unchanged text is tried first, and a stored text that is no level comes back as is.
  expect_levels({{"/home/u/Docs/./c.txt", "purple"}, {"/home/u/Docs/c.txt", "green"}}, {},
                {{"/home/u/Docs/./c.txt", "purple"}, {"/home/u/Docs/c.txt", "green"}});
}

TEST_F(ResolverTest, InheritanceStopsAtSharedItems) {
  const LevelTexts docs_green = {{"/home/u/Docs", "green"}};
  expect_levels(docs_green, {}, {{"/home/u/Docs/sub/x.txt", "green"}, {"/home/u/Documents/x.txt", "yellow"}});

  // A shared item without a level of its own stops the search, whatever its switch; the
  // item itself still inherits from above.
  for (bool active : {true, false}) {
    const std::vector<SharedItem> items = {{"Sub", "/home/u/Docs/sub", active}};
    expect_levels(docs_green, items, {{"/home/u/Docs/sub/x.txt", "yellow"}, {"/home/u/Docs/sub", "green"}});
  }
  // Items are compared in lower case too.
  expect_levels(docs_green, {{"Sub", "/home/u/DOCS/SUB", true}}, {{"/home/u/Docs/sub/x.txt", "yellow"}});

  // The nearest ancestor wins; ancestors are found in backslash and lower-case forms.
  expect_levels({{"/home/u/Docs", "green"}, {"/home/u/Docs/sub", "red"}}, {},
                {{"/home/u/Docs/sub/deep/x.txt", "red"}, {"/home/u/Docs/other.txt", "green"}});
  expect_levels({{"\\home\\u\\docs", "teal"}}, {}, {{"/home/u/Docs/x.txt", "teal"}});

  // The root folder is the first ancestor of an absolute path.
  expect_levels({{"/", "orange"}}, {}, {{"/srv/data/x.txt", "orange"}});
  // Nothing covers it: yellow; one component has no ancestors.
  expect_levels({}, {}, {{"/srv/data/x.txt", "yellow"}, {"x.txt", "yellow"}, {"", "yellow"}});
}

TEST_F(ResolverTest, ExcludedPathsAndBackupCopies) {
  settings_ = load(json(R"({
    "excluded": ["/home/u/Docs/Private/", "gdrive://Folder/Secret", "/"],
    "backups": {"/home/u/Docs/a.txt": "/home/u/Docs/.tarvo-backup/a.txt"}})"));
  const LevelTexts permissions = {{"/home/u/Docs", "green"},
                                     {"/home/u/Docs/Private/mine.txt", "green"},
                                     {"gdrive://Folder", "green"}};
  expect_levels(permissions, {},
                {
                    {"/home/u/docs/private/x.txt", "red"},  // case-insensitive
                    {"/home/u/Docs/Private", "red"},
                    {"/home/u/Docs/Private/mine.txt", "red"},  // beats its own level
                    {"/home/u/Docs/PrivateNotes.txt", "green"},
                    {"gdrive://Folder/Secret/x.txt", "red"},
                    // A cloud path meets the entry in the form of its levels: no empty
                    // segments, caseless the widest way (a long s for the s).
                    {"gdrive:///Folder//SECRET/x.txt", "red"},
                    {"gdrive://Folder/\xC5\xBF" "ecret", "red"},
                    {"gdrive://Folder/Secrets/x.txt", "green"},
                    {"/home/u/Docs/.tarvo-backup/a.txt", "red"},
                    {"/HOME/u/Docs/.tarvo-backup/../.tarvo-backup/A.txt", "red"},
                    {"/home/u/Docs/a.txt", "green"},  // the key of "backups" is no copy
                });
  // A lone "/" excludes nothing.
  EXPECT_TRUE(is_excluded_path("/home/u/Docs/Private", settings_));
  EXPECT_FALSE(is_excluded_path("/home/u/Docs/Priv", settings_));
  EXPECT_FALSE(is_excluded_path("/", settings_));
  EXPECT_TRUE(is_backup_file("/home/u/docs/.tarvo-backup/a.txt", settings_));
  EXPECT_FALSE(is_backup_file("/home/u/Docs/a.txt", settings_));
}

// A case-insensitive provider takes a name that full folding or the upper case of each
// letter gives the protected name for the protected file itself: a cloud name meets the
// patterns caseless, the user's patterns too. A local name stays the file system's own.
TEST_F(ResolverTest, CloudNamesMeetTheProtectedPatternsCaseless) {
  settings_ = load(json(R"({"protected_files":{"patterns":["*.geheim"],"useDefaults":true}})"));
  const LevelTexts permissions = {{"dropbox://Docs", "green"}, {"gdrive://Docs", "green"}, {"/home/u/Docs", "green"}};
  expect_levels(permissions, {},
                {
                    {"dropbox://Docs/\xC5\xBF" "ecrets.json", "red"},       // long s
                    {"gdrive://Docs/id.\xE2\x84\xAA" "ey", "red"},          // KELVIN SIGN
                    {"dropbox://Docs/plan.GEHE\xC4\xB1M", "red"},           // dotless i, upper case I
                    {"dropbox://Docs/plan.txt", "green"},
                    {"/home/u/Docs/\xC5\xBF" "ecrets.json", "green"},      // another name on this disk
                });
}

// Two states in one process, as two requests that took their snapshots on either side of
// a change of the state file: each path is judged by the snapshot it is asked with,
// however the calls interleave, and never by the state loaded last.
TEST_F(ResolverTest, EachSnapshotJudgesByItsOwnState) {
  const StateSnapshot closed = load(json(R"({
    "permissions": {"/home/u/Docs": "green"},
    "protected_files": {"patterns": ["*.docx"]},
    "excluded": ["/home/u/Docs/Privat"],
    "backups": {"/home/u/Docs/a.txt": "/home/u/Docs/a_Backup.txt"}})"));
  const StateSnapshot open = load(json(R"({"permissions": {"/home/u/Docs": "green"}})"));
  const struct {
    const char* path;
    const char* in_closed;
  } cases[] = {
      {"/home/u/Docs/Bericht.docx", "red"},
      {"/home/u/Docs/Privat/notiz.txt", "red"},
      {"/home/u/Docs/a_Backup.txt", "red"},
      {"/home/u/Docs/notiz.txt", "green"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      EXPECT_EQ(resolve_permission(c.path, closed), c.in_closed) << c.path;
      EXPECT_EQ(resolve_permission(c.path, open), "green") << c.path;
    }
  }
  EXPECT_TRUE(is_excluded_path("/home/u/Docs/Privat", closed));
  EXPECT_FALSE(is_excluded_path("/home/u/Docs/Privat", open));
  EXPECT_TRUE(is_backup_file("/home/u/Docs/a_Backup.txt", closed));
  EXPECT_FALSE(is_backup_file("/home/u/Docs/a_Backup.txt", open));
}

TEST_F(ResolverTest, CloudPaths) {
  const LevelTexts folder_green = {{"gdrive://Folder", "green"}};
  expect_levels(folder_green, {},
                {{"gdrive://Folder/a.txt", "green"},
                 {"gdrive://Folder/sub/b.txt", "green"},
                 {"gdrive://Folder/.env", "red"},  // protected names apply before the cloud rules
                 {"gdrive://Other/a.txt", "red"},  // nothing grants it
                 {"gdrive://folder/a.txt", "red"},  // another folder as written: nothing grants it
                 {"dropbox://Folder/a.txt", "red"}});

  // A shared cloud folder (trailing slash) without levels: inside "yellow", itself "red".
  const std::vector<SharedItem> items = {{"F", "gdrive://Folder/", true}};
  expect_levels({}, items, {{"gdrive://Folder/a.txt", "yellow"}, {"gdrive://Folder", "red"}});
  // The shortest prefix tried is the scheme with one slash.
  expect_levels({{"gdrive:/", "orange"}}, {}, {{"gdrive://Any/x.txt", "orange"}});
  EXPECT_EQ(resolve_cloud_permission("gdrive://Folder/a.txt", with(folder_green)), "green");
  EXPECT_EQ(resolve_cloud_permission("gdrive://Folder/a.txt", with({{"gdrive://Folder/a.txt", "teal"}})), "teal");
}

// Dropbox and OneDrive ignore case and empty segments: another spelling of a folder meets
// its levels where they close it, but a grant holds only for the folder as written
// (empty segments and a backslash aside), so it covers no item the service keeps apart.
TEST_F(ResolverTest, DropboxAndOneDrivePathsFoldCase) {
  const LevelTexts levels = {{"dropbox://Shared", "green"}, {"dropbox://Shared/Secret", "red"},
                                {"onedrive://Docs/", "orange"}, {"onedrive://DOCS/Frei", "teal"}};
  const std::vector<SharedItem> items = {{"Box", "dropbox://Box/", true}};
  expect_levels(levels, items,
                {{"dropbox://Shared/SECRET/x", "red"},
                 {"dropbox://shared//secret/", "red"},
                 {"dropbox:///SHARED/other.txt", "red"},
                 {"dropbox:///Shared//other.txt", "green"},
                 {"onedrive://docs/a.txt", "red"},
                 {"onedrive://Docs/frei/b", "orange"},  // "DOCS/Frei" grants only as written
                 {"onedrive://DOCS/Frei/b", "teal"},
                 {"dropbox://BOX/a.txt", "red"},
                 {"dropbox://Box\\a.txt", "yellow"},
                 {"dropbox://box", "red"},
                 {"dropbox://Sharedx/a", "red"},
                 {"gdrive://shared/x", "red"}});  // another provider
  // Two spellings of one folder with different levels: the stricter counts.
  EXPECT_EQ(resolve_cloud_permission("dropbox://a/x", with({{"dropbox://A", "green"}, {"dropbox://a", "orange"}})),
            "orange");
  EXPECT_EQ(cloud_path_match_key("dropbox://Shared//SECRET/"), "dropbox://shared/secret");
}

// The pages write a key composed (NFC); a hand-edited or imported state may hold it
// decomposed or lower-cased, and an AI may send any spelling, which a provider may well
// take for the same name. Path and keys meet caseless in NFC on every provider (Drive
// keeps case in names, but may look them up without it); where two stored keys meet,
// the stricter level holds.
TEST_F(ResolverTest, CloudLevelsMeetInOneUnicodeForm) {
  const std::string composed = "\xc3\x9c" "bersicht";     // "Übersicht"
  const std::string decomposed = "U\xcc\x88" "bersicht";  // "U" and a combining diaeresis
  const std::string lower = "\xc3\xbc" "bersicht";        // "übersicht"
  const std::string upper_decomposed = "U\xcc\x88" "BERSICHT";
  const struct {
    const char* key_form;
    std::string key;
  } keys[] = {{"composed", composed}, {"decomposed", decomposed}, {"lower-case", lower}};
  const std::string written_forms[] = {composed, decomposed, lower, upper_decomposed, "u\xcc\x88" "bersicht"};
  for (const char* scheme : {"dropbox://", "onedrive://", "gdrive://"}) {
    for (const auto& k : keys) {
      for (const std::string& written : written_forms) {
        SCOPED_TRACE(std::string(scheme) + " key " + k.key_form + ", written " + written);
        const std::string docs = std::string(scheme) + "Docs";
        const StateSnapshot snapshot = with({{docs, "green"}, {docs + "/" + k.key, "red"}});
        EXPECT_EQ(resolve_permission(docs + "/" + written, snapshot).text(), "red");
        EXPECT_EQ(resolve_permission(docs + "/" + written + "/plan.txt", snapshot).text(), "red");
        // The red key is the path's own level, in whichever form it is stored.
        EXPECT_TRUE(resolve_level_verdict(docs + "/" + written, snapshot).own);
      }
    }

    // Two stored keys that meet: the stricter level holds, whichever Tarvo wrote.
    const std::string docs = std::string(scheme) + "Docs/";
    const struct {
      const char* composed;
      const char* decomposed;
      const char* expected;
    } meeting[] = {{"green", "red", "red"}, {"red", "green", "red"}, {"teal", "orange", "orange"}};
    for (const auto& m : meeting) {
      const StateSnapshot snapshot = with({{docs + composed, m.composed}, {docs + decomposed, m.decomposed}});
      for (const std::string& written : {composed, decomposed}) {
        EXPECT_EQ(resolve_permission(docs + written + "/a.txt", snapshot).text(), m.expected) << docs + written;
      }
    }

    // Two keys that differ only in case: the stricter level, on Drive as well.
    const StateSnapshot cases_meet = with({{docs + "Geheim", "green"}, {docs + "GEHEIM", "red"}});
    for (const char* written : {"Geheim", "geheim", "GEHEIM"}) {
      EXPECT_EQ(resolve_permission(docs + written + "/a.txt", cases_meet).text(), "red") << docs + written;
    }

    // A shared item stored decomposed holds its folder as written, and no other spelling
    // of it: below those nothing is shared and nothing grants.
    const std::vector<SharedItem> items = {{"U", std::string(scheme) + decomposed + "/", true}};
    EXPECT_EQ(resolve_permission(std::string(scheme) + decomposed + "/a.txt", with({}, items)), "yellow") << scheme;
    EXPECT_TRUE(is_in_active_item(std::string(scheme) + decomposed + "/a.txt", items)) << scheme;
    EXPECT_EQ(resolve_permission(std::string(scheme) + composed + "/a.txt", with({}, items)), "red") << scheme;
    EXPECT_FALSE(is_in_active_item(std::string(scheme) + composed + "/a.txt", items)) << scheme;
    EXPECT_FALSE(is_in_active_item(std::string(scheme) + lower + "/a.txt", items)) << scheme;
  }

  // Drive's walk skips empty segments, so the levels do too: "Projekte//Geheim" is
  // "Projekte/Geheim". The shortest prefix, "gdrive:/", still holds for the whole Drive.
  const LevelTexts drive_levels = {{"gdrive://Projekte", "green"}, {"gdrive://Projekte/Geheim", "red"}};
  expect_levels(drive_levels, {},
                {{"gdrive://Projekte//Geheim/a.txt", "red"},
                 {"gdrive:///Projekte/Geheim/a.txt", "red"},
                 {"gdrive://Projekte/Geheim//", "red"},
                 {"gdrive:///Projekte//frei.txt", "green"},
                 {"gdrive://projekte/Geheim/a.txt", "red"},
                 {"gdrive://PROJEKTE/frei.txt", "red"}});
  expect_levels({{"gdrive:/", "orange"}}, {}, {{"gdrive:///Any//x.txt", "orange"}});
}

TEST_F(ResolverTest, TargetPermissionOnARealTree) {
  const std::string root = tree() + "/Docs";
  make_dir(root + "/.env");
  make_dir(root + "/plain");
  const std::vector<SharedItem> items = {{"Docs", root, true}};

  // Plain inheritance reaches a target whose folders do not exist yet.
  EXPECT_EQ(resolve_target_permission(root + "/new/file.txt", with({{root, "teal"}}, items)), "teal");
  // A new file inside an existing folder with a protected name: the folder decides.
  EXPECT_EQ(resolve_permission(root + "/.env/new.png", with({}, items)), "yellow");
  EXPECT_EQ(resolve_target_permission(root + "/.env/new.png", with({}, items)), "red");
  // A level stored above the shared root does not reach through it.
  const std::string above = std::filesystem::path(root).parent_path().string();
  EXPECT_EQ(resolve_target_permission(root + "/plain/new.png", with({{above, "green"}}, items)), "yellow");
  // Nothing anywhere: yellow.
  EXPECT_EQ(resolve_target_permission(root + "/plain/new.png", with({}, items)), "yellow");
}

// Here "\" is a character of a name: "p\q" is one folder, beside which a real "p/q" may
// stand. Each is judged by the folders on its own way, and never looser than the normal
// form, which reads both as "p/q", makes it.
TEST_F(ResolverTest, ABackslashIsPartOfANameOnDisk) {
  const std::string base = tree();
  const std::string S = base + "/S";
  for (const char* name : {"p\\q/r.txt", "p/q/r.txt", "a\\b\\c/d/r.txt", "\\vorn/r.txt", "hinten\\/r.txt", "f\\g.txt",
                           "f/g.txt", "m\\n/r.txt", "m/n/r.txt", "password\\notes.txt", "y\\z/alt.txt"}) {
    make_file(S + "/" + name);
  }
  // A shared folder whose own name holds a "\": a level stored above it does not reach in.
  const std::string T = base + "/t\\u";
  make_file(T + "/x.txt");
  const std::vector<SharedItem> items = {{"S", S, true}, {"T", T, true}};
  const LevelTexts permissions = {
      {base, "red"},          {S, "green"},        {S + "/p\\q", "red"},      {S + "/p/q", "teal"},
      {S + "/a\\b\\c", "orange"}, {S + "/\\vorn", "yellow"}, {S + "/hinten\\", "red"}, {S + "/f\\g.txt", "red"},
      {S + "/m/n", "red"},     {S + "/m\\n", "green"},  {S + "/y\\z", "yellow"},
  };
  expect_levels(permissions, items,
                {
                    {(S + "/p\\q/r.txt").c_str(), "red"},
                    {(S + "//p\\q/r.txt").c_str(), "red"},
                    {(S + "/p\\q/x/../r.txt").c_str(), "red"},
                    // The real p/q keeps its own level, but never looser than its twin's.
                    {(S + "/p/q/r.txt").c_str(), "red"},
                    {(S + "/a\\b\\c/d/r.txt").c_str(), "orange"},
                    {(S + "/\\vorn/r.txt").c_str(), "yellow"},
                    {(S + "/hinten\\/r.txt").c_str(), "red"},
                    {(S + "/f\\g.txt").c_str(), "red"},
                    {(S + "/f/g.txt").c_str(), "red"},
                    // Green as named, but inside the red m/n in the normal form: the stricter.
                    {(S + "/m\\n/r.txt").c_str(), "red"},
                    // Only its whole name on disk holds the pattern.
                    {(S + "/password\\notes.txt").c_str(), "red"},
                    {(T + "/x.txt").c_str(), "yellow"},
                });

  const StateSnapshot snapshot = with(permissions, items);
  // A new file is created in the folder its name on disk lies in.
  EXPECT_EQ(resolve_target_permission(S + "/y\\z/neu.txt", snapshot), "yellow");
  EXPECT_EQ(resolve_target_permission(S + "/p\\q/neu.txt", snapshot), "red");
  EXPECT_EQ(resolve_target_permission(S + "/neu.txt", snapshot), "green");
  // The window draws what an AI gets.
  EXPECT_EQ(resolve_level_verdict(S + "/y\\z/alt.txt", snapshot), (LevelVerdict{Level::kYellow}));

  // A link in the share "t\\u" that leads out of every share is red there, as anywhere.
  const std::string outside = tree();
  make_file(outside + "/frei.txt");
  make_link(outside + "/frei.txt", T + "/aus");
  EXPECT_EQ(resolve_permission(T + "/aus", with({{T, "green"}}, items)), "red");
}

// A level stored for a name holding "\" counts for the folder its normal form names as
// well, as every path in that folder is judged in its normal form too: the stricter holds
// both ways. Only a key whose normal form is the path or a folder above it counts.
TEST_F(ResolverTest, ABackslashTwinIsNeverLooserThanTheNameItJoins) {
  const std::string S = tree() + "/S";
  for (const char* name : {"p/q/r.txt", "p/q/eigen.txt", "p/q/s/t.txt", "a/b/c/x.txt", "p/qq/r.txt", "k/l/r.txt"}) {
    make_file(S + "/" + name);
  }
  const std::vector<SharedItem> items = {{"S", S, true}};
  expect_levels({{S, "green"},
                 {S + "/p\\q", "red"},
                 {S + "/p/q/eigen.txt", "green"},
                 {S + "/a\\b/c", "orange"},
                 {S + "/k/l", "yellow"},
                 {S + "/k\\l", "teal"}},
                items,
                {
                    {(S + "/p/q/r.txt").c_str(), "red"},
                    // Its own green key does not lift the red its twin "p\q/eigen.txt" gets.
                    {(S + "/p/q/eigen.txt").c_str(), "red"},
                    {(S + "/p/q/s/t.txt").c_str(), "red"},
                    {(S + "/p/q").c_str(), "red"},
                    {(S + "/p").c_str(), "green"},
                    {(S + "/a/b/c/x.txt").c_str(), "orange"},
                    // "p\q" is no folder above "p/qq".
                    {(S + "/p/qq/r.txt").c_str(), "green"},
                    // The twin's looser level never lifts the name's own.
                    {(S + "/k/l/r.txt").c_str(), "yellow"},
                });
}

TEST_F(ResolverTest, ActiveItemsNeedAComponentBoundary) {
  const std::vector<SharedItem> items = {
      {"Doc", "/home/u/Doc", true},
      {"Off", "/home/u/Off", false},
      {"Cloud", "gdrive://Folder/", true},
  };
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"/home/u/Doc", true},
      {"/home/u/Doc/a.txt", true},
      {"/home/u/Doc/sub/../a.txt", true},
      {"/home/u/Documents/a.txt", false},  // a plain prefix is not enough
      {"/home/u/Doc2", false},
      {"/home/u/Doc/../Documents/a.txt", false},
      {"/home/u/doc/a.txt", false},  // case-sensitive
      {"/home/u/Off/a.txt", false},  // switched off
      {"gdrive://Folder/a.txt", true},
      {"gdrive://Folder2/a.txt", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_in_active_item(c.path, items), c.inside) << c.path;

  // A root item admits everything below it.
  EXPECT_TRUE(is_in_active_item("/srv/x.txt", {{"Root", "/", true}}));

  EXPECT_TRUE(is_shared_root("/home/u/Off", items));  // whatever its switch
  EXPECT_TRUE(is_shared_root("/home/u/./Off", items));
  EXPECT_FALSE(is_shared_root("/home/u/Off/a.txt", items));
  EXPECT_FALSE(is_shared_root("/home/u/off", items));
}

TEST_F(ResolverTest, LinksCountWhereTheyLead) {
  const std::string base = tree();
  const std::string share = base + "/share";
  const std::string outside = base + "/outside";
  make_file(share + "/sub/a.txt");
  make_file(outside + "/secret.txt");
  make_link(outside, share + "/out");                 // folder link leading out
  make_link(outside + "/secret.txt", share + "/s.txt");  // file link leading out
  make_link(outside + "/new.txt", share + "/dangling");  // a write through it lands outside
  make_link("sub", share + "/in");                     // relative link that stays inside
  make_link("/etc", share + "/etc");
  const std::vector<SharedItem> items = {{"Share", share, true}};

  EXPECT_TRUE(is_in_active_item(share + "/in/a.txt", items));
  EXPECT_TRUE(is_in_active_item(share + "/in/new.txt", items));
  EXPECT_FALSE(is_in_active_item(share + "/out/secret.txt", items));
  EXPECT_FALSE(is_in_active_item(share + "/out/new.txt", items));
  EXPECT_FALSE(is_in_active_item(share + "/s.txt", items));
  EXPECT_FALSE(is_in_active_item(share + "/dangling", items));
  EXPECT_FALSE(is_in_active_item(share + "/etc/passwd", items));
  // Lexically inside, but the OS takes ".." after following the link.
  EXPECT_FALSE(is_in_active_item(share + "/out/../secret.txt", items));

  // A link to a second active item is inside; to an inactive one it is not.
  const std::vector<SharedItem> both = {{"Share", share, true}, {"Outside", outside, true}};
  EXPECT_TRUE(is_in_active_item(share + "/out/secret.txt", both));
  const std::vector<SharedItem> off = {{"Share", share, true}, {"Outside", outside, false}};
  EXPECT_FALSE(is_in_active_item(share + "/out/secret.txt", off));

  // A shared item reached through a link is shared where it leads.
  make_link(share, base + "/share-link");
  EXPECT_TRUE(is_in_active_item(base + "/share-link/sub/a.txt", {{"Link", base + "/share-link", true}}));
}

// The items' roots are kept between checks of the same items; a shared link that is
// pointed elsewhere meanwhile is judged by where it leads now, never by its old target.
TEST_F(ResolverTest, KeptRootsFollowARetargetedSharedLink) {
  const std::string base = tree();
  make_file(base + "/first/a.txt");
  make_file(base + "/second/b.txt");
  make_link(base + "/first", base + "/share");
  const std::vector<SharedItem> items = {{"Link", base + "/share", true}};
  EXPECT_TRUE(is_real_path_in_active_item(base + "/first/a.txt", items));
  EXPECT_FALSE(is_real_path_in_active_item(base + "/second/b.txt", items));

  std::filesystem::remove(base + "/share");
  make_link(base + "/second", base + "/share");
  EXPECT_FALSE(is_real_path_in_active_item(base + "/first/a.txt", items));
  EXPECT_TRUE(is_real_path_in_active_item(base + "/second/b.txt", items));
  EXPECT_TRUE(is_in_active_item(base + "/share/b.txt", items));

  // Gone: nothing behind it counts; back again: it counts again.
  std::filesystem::remove(base + "/share");
  EXPECT_FALSE(is_real_path_in_active_item(base + "/second/b.txt", items));
  make_link(base + "/second", base + "/share");
  EXPECT_TRUE(is_real_path_in_active_item(base + "/second/b.txt", items));
}

// Tarvo's own files in a green share: the app-data folder with what lies in it and the
// sealing key with the files named after it, in any case and through a link; a sibling
// that merely begins with the same text is an ordinary file.
TEST_F(ResolverTest, TarvosOwnFilesAreRedInAnyShare) {
  const std::string share = root();
  const std::string key = platform::user_seal_key_path().value();
  const std::string key_folder = key.substr(0, key.rfind('/'));
  make_file(app_dir() + "/tarvo-state.json");
  make_file(key, std::string(32, 'k'));
  make_file(share + "/offen.txt");
  make_link(app_dir(), share + "/daten");
  const std::vector<SharedItem> items = {{"Alles", share, true}, {"Konfig", key_folder, true}};
  const LevelTexts permissions = {{share, "green"}, {key_folder, "green"}, {app_dir(), "green"}};
  const std::string upper_app = share + "/STUDIO.VELMAR.ZUB";
  expect_levels(permissions, items,
                {
                    {app_dir().c_str(), "red"},
                    {(app_dir() + "/").c_str(), "red"},
                    {(app_dir() + "/tarvo-state.json").c_str(), "red"},
                    {(app_dir() + "/pending-deletes.json").c_str(), "red"},  // not there yet: a write
                    {(share + "/./studio.velmar.zub/x/../tarvo-activity-log.jsonl").c_str(), "red"},
                    {(upper_app + "/TARVO-STATE.JSON").c_str(), "red"},  // another folder here; red all the same
                    {(share + "/daten/tarvo-state.json").c_str(), "red"},  // through a link
                    {key.c_str(), "red"},
                    {(key + ".lock").c_str(), "red"},
                    {(key + ".unbrauchbar-1700000000-42").c_str(), "red"},
                    {(key + "ring").c_str(), "green"},
                    {(app_dir() + "2/a.txt").c_str(), "green"},
                    {(share + "/offen.txt").c_str(), "green"},
                });
  EXPECT_FALSE(is_tarvo_own_path("gdrive://studio.velmar.zub/a"));

  StateSnapshot snapshot;
  snapshot.items = items;
  snapshot.permissions = stored_levels(permissions);
  const std::vector<VisibleFile> visible = collect_visible_files(snapshot);
  EXPECT_NE(std::find(visible.begin(), visible.end(), VisibleFile{share + "/offen.txt", Level::kGreen}), visible.end());
  for (const VisibleFile& file : visible) {
    EXPECT_EQ(file.path.find("studio.velmar.zub"), std::string::npos) << file.path;
    EXPECT_EQ(file.path.find("/daten/"), std::string::npos) << file.path;
  }
}

// The lookup of a path's item in a set of roots (one lookup per component) answers what
// comparing the path with every root one by one answers, for roots with and without a
// closing "/", the root folder, and paths that only share a prefix of text.
TEST(ItemLookupTest, SetLookupAgreesWithComparingEveryRoot) {
  const std::vector<std::string> roots = {"/home/u/Doc", "/data/", "/", "/a//b", "/x/y/"};
  const std::vector<std::string> paths = {
      "/home/u/Doc", "/home/u/Doc/a.txt", "/home/u/Documents/a.txt", "/home/u", "/data", "/data/", "/data/x",
      "/datax", "/a//b/c", "/a/b/c", "/x/y", "/x/y/", "/x/y/z", "", "relativ/pfad", "/"};
  for (const std::string& root : roots) {
    internal::TextSet one{root};
    internal::TextSet with_root_folder{root, "/"};
    for (const std::string& path : paths) {
      SCOPED_TRACE(root + " | " + path);
      EXPECT_EQ(internal::lies_within_any(path, one), lies_at_or_below(path, root));
      EXPECT_EQ(internal::lies_within_any(path, with_root_folder),
                lies_at_or_below(path, root) || lies_at_or_below(path, "/"));
    }
  }
  EXPECT_FALSE(internal::lies_within_any("/a", internal::TextSet{}));
}

}  // namespace
}  // namespace tarvo::core
