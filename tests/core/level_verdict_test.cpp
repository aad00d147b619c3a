// The window's level verdicts on a real tree: each red rule with its reason (protected
// names built in and the user's own, backup copies, Tarvo's own files, excluded paths,
// links that lead elsewhere), a stored red that the user may change (a level of its own,
// not inherited), and the verdicts of
// one folder's entries, which must be exactly those of resolving each path on its own;
// the fingerprint of the levels' inputs.
#include "core/level_verdict.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/resolver.h"
#include "core/visible_files.h"
#include "platform/disk_changes.h"
#include "tests/core/access_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

using testing::AccessTest;
using testing::json;

class LevelVerdictTest : public AccessTest {
 protected:
  // A green share below the app-data root (so Tarvo's own folder lies inside it), with a
  // user pattern, a backup copy and an excluded sub-folder, and a folder outside it.
  void SetUp() override {
    AccessTest::SetUp();
    share_ = std::filesystem::canonical(root()).string() + "/Ablage";
    outside_ = tree();
    make_file(share_ + "/notizen.txt");
    make_file(share_ + "/server.pem");
    make_file(share_ + "/Geheim-Plan.txt");
    make_file(share_ + "/notizen_Backup.txt");
    make_file(share_ + "/gesperrt.txt");
    make_file(share_ + "/Privat/x.txt");
    make_file(share_ + "/unter/tief.txt");
    make_file(outside_ + "/fremd.txt");
    make_file(outside_ + "/fremd.key");
    make_link(outside_ + "/fremd.txt", share_ + "/nach-draussen.txt");
    make_link(outside_, share_ + "/draussen");
    make_link("notizen.txt", share_ + "/zu-notizen.txt");  // stays inside
    make_link("server.pem", share_ + "/zertifikat");
    make_link(outside_ + "/fremd.key", share_ + "/zum-schluessel");
    make_link(app_dir(), share_ + "/daten");
    make_file(app_dir() + "/tarvo-state.json");
    snapshot_ = load(json(R"({"protected_files": {"patterns": ["geheim*"], "useDefaults": true, "ignored": []}})"));
    snapshot_.items = {{"Ablage", share_, true}, {"App", std::filesystem::canonical(root()).string(), true}};
    snapshot_.permissions = {{share_, Level::kGreen},
                             {share_ + "/server.pem", Level::kGreen},  // stored by an older page: no effect
                             {share_ + "/gesperrt.txt", Level::kRed},
                             {std::filesystem::canonical(root()).string(), Level::kGreen}};
    snapshot_.backups = {{share_ + "/notizen.txt", share_ + "/notizen_Backup.txt"}};
    snapshot_.excluded = {share_ + "/Privat"};
  }

  std::string share_, outside_;
  StateSnapshot snapshot_;
};

TEST_F(LevelVerdictTest, RedLevelsSayWhyNoStoredLevelChangesThem) {
  struct Case {
    std::string path;
    LevelVerdict expected;
  };
  const std::string own = std::filesystem::canonical(app_dir()).string();
  const Case cases[] = {
      {share_ + "/notizen.txt", {Level::kGreen}},
      {share_ + "/unter/tief.txt", {Level::kGreen}},
      {share_ + "/server.pem", {Level::kRed, RedReason::kProtected}},      // built in, over its stored green
      {share_ + "/Geheim-Plan.txt", {Level::kRed, RedReason::kProtected}}, // the user's pattern, any case
      {share_ + "/notizen_Backup.txt", {Level::kRed, RedReason::kBackup}},
      {share_ + "/Privat", {Level::kRed, RedReason::kExcluded}},
      {share_ + "/Privat/x.txt", {Level::kRed, RedReason::kExcluded}},
      {own, {Level::kRed, RedReason::kOwnFile}},
      {own + "/tarvo-state.json", {Level::kRed, RedReason::kOwnFile}},
      {share_ + "/daten/tarvo-state.json", {Level::kRed, RedReason::kOwnFile}},  // judged where it leads
      {share_ + "/gesperrt.txt", {Level::kRed, RedReason::kNone, true}},      // stored red: the user may change it
      {share_ + "/nach-draussen.txt", {Level::kRed, RedReason::kLink}},        // leads out of every share
      {share_ + "/draussen/fremd.txt", {Level::kRed, RedReason::kLink}},
      {share_ + "/draussen/fremd.key", {Level::kRed, RedReason::kProtected}}, // its own name says more
      // A link with a plain name is red for the protected name it leads to.
      {share_ + "/zertifikat", {Level::kRed, RedReason::kLinkToProtected}},
      {share_ + "/zum-schluessel", {Level::kRed, RedReason::kLinkToProtected}},  // and out of the shares
      {share_ + "/zu-notizen.txt", {Level::kGreen}},
      {"gdrive://Ordner/a.txt", {Level::kRed}},  // a cloud path nothing grants
      {"gdrive://Ordner/.env", {Level::kRed, RedReason::kProtected}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const LevelVerdict verdict = resolve_level_verdict(c.path, snapshot_);
    EXPECT_EQ(verdict, c.expected) << verdict.level << " " << red_reason_name(verdict.forced);
    EXPECT_EQ(verdict.level, resolve_permission(c.path, snapshot_));
  }
}

// Every entry of a listed folder, judged the cheap way, as resolving its path alone
// judges it: for the share as written, with a closing "/", through a link to it, and for
// sub-folders and a folder reached through a link.
TEST_F(LevelVerdictTest, AFoldersEntriesAreJudgedAsTheirPathsAlone) {
  make_link(share_, outside_ + "/zur-ablage");
  snapshot_.items.push_back({"Verknuepft", outside_ + "/zur-ablage", true});
  snapshot_.permissions[outside_ + "/zur-ablage/unter"] = Level::kOrange;
  for (const std::string& folder : {share_, share_ + "/", share_ + "/unter", share_ + "/draussen",
                                    outside_ + "/zur-ablage", outside_ + "/zur-ablage/unter", share_ + "/Privat",
                                    std::filesystem::canonical(root()).string()}) {
    SCOPED_TRACE(folder);
    const FolderLevels levels(folder, snapshot_);
    auto records = platform::read_folder_records(folder);
    ASSERT_OK(records);
    ASSERT_FALSE(records->empty());
    for (const platform::FolderRecord& record : *records) {
      const std::string path = (folder.ends_with('/') ? folder : folder + "/") + record.name;
      EXPECT_EQ(levels.entry(record.name, record.is_link), resolve_level_verdict(path, snapshot_)) << path;
    }
  }
}

// A level stored under a key in decomposed Unicode (a hand-edited or imported state) for a
// folder whose name on disk is decomposed too: it holds for the folder and everything
// below it, alike for the window's verdicts, a listing of the folder and the files an AI
// sees.
TEST_F(LevelVerdictTest, ALevelStoredDecomposedHoldsBelowItsFolder) {
  const std::string folder = share_ + "/Cafe\xcc\x81";
  make_file(folder + "/karte.txt");
  make_file(folder + "/unter/rezept.txt");
  // Read from the state file, as every process reads it.
  const StateSnapshot snapshot =
      load({{"items", {{{"type", "folder"}, {"name", "Ablage"}, {"path", share_}}}},
            {"permissions", {{share_, "green"}, {folder, "red"}, {folder + "/unter/rezept.txt", "teal"}}}});

  const struct {
    std::string path;
    LevelVerdict expected;
  } cases[] = {
      {folder, {Level::kRed, RedReason::kNone, true}},
      {folder + "/karte.txt", {Level::kRed}},
      {folder + "/unter", {Level::kRed}},
      {folder + "/unter/rezept.txt", {Level::kTeal, RedReason::kNone, true}},  // its own, below the red
      {share_ + "/notizen.txt", {Level::kGreen}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(resolve_level_verdict(c.path, snapshot), c.expected);
    EXPECT_EQ(resolve_permission(c.path, snapshot), c.expected.level);
  }
  const FolderLevels listing(folder, snapshot);
  EXPECT_EQ(listing.entry("karte.txt", false), (LevelVerdict{Level::kRed}));
  EXPECT_EQ(listing.entry("unter", false), (LevelVerdict{Level::kRed}));
  EXPECT_EQ(FolderLevels(share_, snapshot).entry("Cafe\xcc\x81", false), (LevelVerdict{Level::kRed, RedReason::kNone, true}));

  std::map<std::string, std::string> seen;
  for (const VisibleFile& file : collect_visible_files(snapshot)) seen[file.path] = std::string(file.level.text());
  EXPECT_EQ(seen[folder + "/karte.txt"], "red");
  EXPECT_EQ(seen[folder + "/unter/rezept.txt"], "teal");
  EXPECT_EQ(seen[share_ + "/notizen.txt"], "green");
}

TEST(LevelInputsFingerprint, ChangesWithEveryInputOfALevelAndNothingElse) {
  StateSnapshot base;
  base.items = {{"Docs", "/home/u/Docs", true}};
  base.permissions = {{"/home/u/Docs", Level::kGreen}};
  const std::string before = level_inputs_fingerprint(base);
  struct Change {
    const char* what;
    void (*make)(StateSnapshot&);
    bool counts;
  };
  const Change changes[] = {
      {"a level", [](StateSnapshot& s) { s.permissions["/home/u/Docs"] = Level::kTeal; }, true},
      {"a new key", [](StateSnapshot& s) { s.permissions["/home/u/Docs/a"] = Level::kGreen; }, true},
      {"a share", [](StateSnapshot& s) { s.items.push_back({"B", "/home/u/B", true}); }, true},
      {"an exclusion", [](StateSnapshot& s) { s.excluded.push_back("/home/u/Docs/x"); }, true},
      {"a backup", [](StateSnapshot& s) { s.backups["/home/u/Docs/a"] = "/home/u/Docs/a_Backup"; }, true},
      {"a pattern", [](StateSnapshot& s) { s.protected_files.patterns.push_back("geheim*"); }, true},
      {"the built-in patterns", [](StateSnapshot& s) { s.protected_files.useDefaults = false; }, true},
      // Two keys whose texts join to the same bytes are still two keys.
      {"a key split elsewhere", [](StateSnapshot& s) { s.permissions = {{"/home/u/Doc", StoredLevel::from_text("sgreen")}}; }, true},
      {"the switch", [](StateSnapshot& s) { s.switches.switched_off = true; }, false},
      {"an item's AI switch", [](StateSnapshot& s) { s.items[0].kiActive = false; }, false},
  };
  for (const Change& change : changes) {
    StateSnapshot changed = base;
    change.make(changed);
    EXPECT_EQ(level_inputs_fingerprint(changed) != before, change.counts) << change.what;
  }
  EXPECT_EQ(level_inputs_fingerprint(base), before);
}

}  // namespace
}  // namespace tarvo::core
