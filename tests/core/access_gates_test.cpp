// The two gates: write_to_target_checked with its checks in order (each row breaks one
// check while the later ones would fail too, so the first failure is the answer), the
// note and the backup step; and check_cloud_access by level and direction, by shared
// item, and for every spelling of a cloud path.
#include "core/access_gates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/resolver.h"
#include "tests/core/access_fixture.h"

namespace tarvo::core {
namespace {

using testing::AccessTest;
using testing::file_text;
using testing::json;

class WriteTargetTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    base_ = tree();
    share_ = base_ + "/share";
    make_file(share_ + "/old.png", "old");
    make_file(base_ + "/outside/x.png", "outside");
    make_link(base_ + "/outside", share_ + "/out");
  }

  // The shared folder at `share_level`, an inactive item with a green level and a green
  // folder next to the share; with `policy`, a team policy in force that allows no
  // writing.
  StateSnapshot load_levels(const std::string& share_level, bool policy = false) {
    Json state = json(R"({"items":[{"type":"folder","name":"Share","path":")" + share_ + R"("},
                        {"type":"folder","name":"Off","path":")" + base_ + R"(/off","kiActive":false}],
                        "permissions":{")" + share_ + R"(":")" + share_level + R"(",
                                       ")" + base_ + R"(/off":"green",
                                       ")" + share_ + R"(2":"green"}})");
    if (policy) {
      const std::string document = make_temp_dir("policy") + "/policy.json";
      make_file(document, R"({"allow_write":false})");
      state["policy_source"] = document;
    }
    return load(state);
  }

  std::string base_, share_;
};

TEST_F(WriteTargetTest, ChecksInOrder) {
  const struct {
    const char* name;
    const char* share_level;
    std::string target;
    std::string error;
  } cases[] = {
      // 1 before 2: outside every item and without a level.
      {"level", "orange", base_ + "/elsewhere/new.png",
       "Blockiert: Ziel hat Berechtigung 'yellow' (noetig: gruen oder teal). Ziel: " + base_ + "/elsewhere/new.png"},
      {"level orange", "orange", share_ + "/new.png",
       "Blockiert: Ziel hat Berechtigung 'orange' (noetig: gruen oder teal). Ziel: " + share_ + "/new.png"},
      {"level protected name", "green", share_ + "/.env",
       "Blockiert: Ziel hat Berechtigung 'red' (noetig: gruen oder teal). Ziel: " + share_ + "/.env"},
      // 2 before 4: an inactive item with a green level.
      {"inactive item", "green", base_ + "/off/new.png",
       "Ziel liegt nicht in einem aktiven Tarvo-Ordner: " + base_ + "/off/new.png"},
      // A link that leads out of every item is red, whatever the level as written.
      {"link out of the share", "green", share_ + "/out/x.png",
       "Blockiert: Ziel hat Berechtigung 'red' (noetig: gruen oder teal). Ziel: " + share_ + "/out/x.png"},
      // share2 has a green level but is no item; sharing share does not admit it.
      {"prefix trap", "green", share_ + "2/new.png",
       "Ziel liegt nicht in einem aktiven Tarvo-Ordner: " + share_ + "2/new.png"},
      // 4 before 5: the folder is missing too.
      {"team policy", "green", share_ + "/missing/new.png",
       "[POLICY] Keine Berechtigung durch deine Firma. Schreibzugriff ist deaktiviert. Wende dich an deinen "
       "IT-Administrator."},
  };
  for (const auto& c : cases) {
    const StateSnapshot snapshot = load_levels(c.share_level, /*policy=*/true);
    Result<std::string> written = write_to_target_checked(c.target, "new", snapshot, effective_team_policy());
    ASSERT_FALSE(written.ok()) << c.name;
    EXPECT_EQ(written.error(), c.error) << c.name;
  }
  EXPECT_EQ(file_text(base_ + "/outside/x.png"), "outside");

  const StateSnapshot snapshot = load_levels("green");
  Result<std::string> written = write_to_target_checked(share_ + "/missing/new.png", "new", snapshot, effective_team_policy());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Zielordner existiert nicht: " + share_ + "/missing");
}

TEST_F(WriteTargetTest, RefusesABackupCopy) {
  // The state file knows nothing of the copy; the request's snapshot, which records it,
  // makes it red.
  StateSnapshot snapshot = load_levels("green");
  snapshot.backups["k"] = share_ + "/old.png";
  Result<std::string> written = write_to_target_checked(share_ + "/old.png", "new", snapshot, std::nullopt);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(),
            "Blockiert: Ziel hat Berechtigung 'red' (noetig: gruen oder teal). Ziel: " + share_ + "/old.png");
  EXPECT_EQ(file_text(share_ + "/old.png"), "old");
}

// Links inside the green share: the write goes only where the link's real target may be
// written, and a new file is never created through a link of its name.
TEST_F(WriteTargetTest, LinksAreJudgedWhereTheyLead) {
  make_file(share_ + "/closed/geheim.png", "secret");
  make_file(share_ + "/.env", "secret");
  make_link("closed/geheim.png", share_ + "/alias.png");
  make_link(".env", share_ + "/notes.png");
  make_link("closed", share_ + "/dirlink");
  make_link("neu-hier.png", share_ + "/dangling.png");
  Json state = json(R"({"items":[{"type":"folder","name":"Share","path":")" + share_ + R"("}],
                        "permissions":{")" + share_ + R"(":"green",")" + share_ + R"(/closed":"red"}})");
  const StateSnapshot snapshot = load(state);
  const std::string red = "Blockiert: Ziel hat Berechtigung 'red' (noetig: gruen oder teal). Ziel: ";
  const struct {
    const char* name;
    std::string target;
    std::string error;
  } cases[] = {
      {"link to a red file", share_ + "/alias.png", red + share_ + "/alias.png"},
      {"link to a protected name", share_ + "/notes.png", red + share_ + "/notes.png"},
      {"new file below a link to a red folder", share_ + "/dirlink/neu.png", red + share_ + "/dirlink/neu.png"},
      {"empty components", share_ + "//closed/geheim.png", red + share_ + "//closed/geheim.png"},
      {"dangling link inside", share_ + "/dangling.png",
       "Schreibfehler: Unter diesem Namen steht bereits ein Eintrag (etwa eine Datei, die ein anderes Programm gerade "
       "angelegt hat); er wird nicht ueberschrieben"},
  };
  for (const auto& c : cases) {
    Result<std::string> written = write_to_target_checked(c.target, "new", snapshot, effective_team_policy());
    ASSERT_FALSE(written.ok()) << c.name;
    EXPECT_EQ(written.error(), c.error) << c.name;
  }
  EXPECT_EQ(file_text(share_ + "/closed/geheim.png"), "secret");
  EXPECT_EQ(file_text(share_ + "/.env"), "secret");
  EXPECT_FALSE(std::filesystem::exists(share_ + "/closed/neu.png"));
  EXPECT_FALSE(std::filesystem::exists(share_ + "/neu-hier.png"));
}

TEST_F(WriteTargetTest, NotesAndBackups) {
  std::vector<std::string> backed_up;
  install_backup_before_change([&](const std::string& path, const platform::OpenedFile&, const core::StateSnapshot&) -> Result<std::optional<std::string>> {
    backed_up.push_back(path);
    return std::optional<std::string>(path + ".bak");
  });

  StateSnapshot snapshot = load_levels("green");
  EXPECT_EQ(write_to_target_checked(share_ + "/new.png", "1", snapshot, effective_team_policy()).value(), "");
  EXPECT_EQ(write_to_target_checked(share_ + "/old.png", "2", snapshot, effective_team_policy()).value(), " [bestehende Datei ersetzt]");
  EXPECT_TRUE(backed_up.empty());  // green: no backup

  snapshot = load_levels("teal");
  EXPECT_EQ(write_to_target_checked(share_ + "/fresh.png", "3", snapshot, effective_team_policy()).value(), "");
  EXPECT_EQ(write_to_target_checked(share_ + "/old.png", "4", snapshot, effective_team_policy()).value(),
            " [bestehende Datei ersetzt] Backup: " + share_ + "/old.png.bak");
  EXPECT_EQ(backed_up, std::vector<std::string>{share_ + "/old.png"});
  EXPECT_EQ(file_text(share_ + "/new.png"), "1");
  EXPECT_EQ(file_text(share_ + "/old.png"), "4");

  // No copy made (e.g. the path is itself a copy): replaced without a backup note.
  install_backup_before_change([](const std::string&, const platform::OpenedFile&, const core::StateSnapshot&) { return Result<std::optional<std::string>>(std::nullopt); });
  EXPECT_EQ(write_to_target_checked(share_ + "/old.png", "5", snapshot, effective_team_policy()).value(), " [bestehende Datei ersetzt]");
}

TEST_F(WriteTargetTest, FailedBackupLeavesTheFileAlone) {
  install_backup_before_change([](const std::string&, const platform::OpenedFile&, const core::StateSnapshot&) { return Result<std::optional<std::string>>(Error("Platte voll")); });
  const StateSnapshot snapshot = load_levels("teal");
  Result<std::string> written = write_to_target_checked(share_ + "/old.png", "new", snapshot, effective_team_policy());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Backup fehlgeschlagen, Datei nicht ersetzt: Platte voll. Ziel: " + share_ + "/old.png");
  EXPECT_EQ(file_text(share_ + "/old.png"), "old");
}

TEST_F(WriteTargetTest, WriteFailure) {
  const StateSnapshot snapshot = load_levels("green");
  fail_io("write", "/new.png");
  Result<std::string> written = write_to_target_checked(share_ + "/new.png", "new", snapshot, effective_team_policy());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Schreibfehler: simulated I/O failure");
}

class CloudAccessTest : public AccessTest {};

TEST_F(CloudAccessTest, ByLevelAndDirection) {
  load(json(R"({
    "items":[{"type":"folder","name":"S","path":"gdrive://Shared/"},{"type":"folder","name":"F","path":"gdrive://F"}],
    "permissions":{"gdrive://F":"green","gdrive://F/ro":"orange","gdrive://F/t":"teal","gdrive://F/odd":"purple"}})"));
  const std::string red = "Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ";
  const std::string yellow = "Kein Zugriff: Ordner freigegeben, aber keine Berechtigung fuer diesen Pfad: ";
  const struct {
    const char* path;
    bool writing;
    std::string error;  // "" when allowed
  } cases[] = {
      {"gdrive://F/a.txt", false, ""},
      {"gdrive://F/a.txt", true, ""},
      {"gdrive://F/t/a.txt", true, ""},
      {"gdrive://F/ro/a.txt", false, ""},
      {"gdrive://F/ro/a.txt", true, "Nur-Lesen. Schreiben nicht erlaubt fuer: gdrive://F/ro/a.txt"},
      {"gdrive://Shared/a.txt", false, yellow + "gdrive://Shared/a.txt"},
      {"gdrive://Other/a.txt", false, red + "gdrive://Other/a.txt"},
      {"gdrive://F/odd/a.txt", false, red + "gdrive://F/odd/a.txt"},  // no level at all counts as red
      {"gdrive://F/.env", false, red + "gdrive://F/.env"},           // protected names hold on cloud paths
  };
  for (const auto& c : cases) {
    std::optional<CloudRefusal> refused = check_cloud_access(c.path, c.writing, shared_state_snapshot()->get(), "");
    if (c.error.empty()) {
      EXPECT_FALSE(refused.has_value()) << c.path << " " << c.writing;
    } else {
      ASSERT_TRUE(refused.has_value()) << c.path << " " << c.writing;
      EXPECT_EQ(refused->failure, (RpcFailure{-32003, c.error})) << c.path << " " << c.writing;
      EXPECT_FALSE(refused->outside);
    }
  }
}

// Every gate that holds for a local share holds for a cloud share, in every spelling that
// a provider may take for the same item: a share switched off, or a path no share holds
// any more, is refused as a local path outside the active shares is; an excluded path and
// a red level are refused as red. The same names in an active green share are reached.
TEST_F(CloudAccessTest, EveryGateHoldsInEverySpelling) {
  const struct {
    const char* stored;
    std::vector<std::string> written;  // other spellings of the same name
  } names[] = {
      {"\xC3\x9C" "bersicht", {"U\xCC\x88" "bersicht", "\xC3\xBC" "BERSICHT", "u\xCC\x88" "bersicht"}},
      // ΟΔΟΣ: ΟΔΟσ (medial sigma), οδος (final sigma)
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", {"\xCE\x9F\xCE\x94\xCE\x9F\xCF\x83", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"}},
      {"Secret", {"\xC5\xBF" "ecret", "SECRET"}},           // long s
      {"IRIS", {"\xC4\xB1r\xC4\xB1s"}},                      // dotless i
      {"\xC2\xB5-Werte", {"\xCE\xBC-Werte", "\xCE\x9C-WERTE"}},  // micro sign, mu
      {"\xCE\xB2-Test", {"\xCF\x90-Test"}},                  // beta symbol
      {"Kelvin", {"\xE2\x84\xAA" "elvin"}},                  // Kelvin sign
      {"Stra\xC3\x9F" "e", {"STRASSE", "STRA\xE1\xBA\x9E" "E"}},
  };
  const struct {
    const char* gate;
    const char* folder;  // where the names lie
    bool outside;        // refused as outside the active shares, else as red
  } gates[] = {
      {"switched off", "Aus", true},
      {"no longer shared", "Weg", true},
      {"excluded", "An/Ohne", false},
      {"red", "An/Rot", false},
  };
  const char* schemes[] = {"dropbox://", "onedrive://", "gdrive://"};
  Json state = json(R"({"items":[],"permissions":{},"excluded":[]})");
  for (const std::string scheme : schemes) {
    for (const auto& [folder, active] : {std::pair{"An", true}, std::pair{"Aus", false}}) {
      state["items"].push_back({{"type", "folder"}, {"name", folder}, {"path", scheme + folder}, {"kiActive", active}});
    }
    for (const char* folder : {"An", "Aus", "Weg"}) state["permissions"][scheme + folder] = "green";
    for (const auto& name : names) {
      state["permissions"][scheme + "An/Rot/" + name.stored] = "red";
      state["excluded"].push_back(scheme + "An/Ohne/" + name.stored);
    }
  }
  const StateSnapshot snapshot = load(state);

  const std::string red = "Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ";
  size_t judged = 0;
  for (const std::string scheme : schemes) {
    const bool drive = scheme == "gdrive://";
    // Each spelling of "{folder}/{name}/x.txt" under the scheme.
    auto spellings = [&](const std::string& folder, const auto& name) {
      std::string upper_folder = folder;
      for (char& c : upper_folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::vector<std::string> paths = {
          scheme + folder + "/" + name.stored + "/x.txt",
          scheme + "/" + folder + "/" + name.stored + "/x.txt",
          scheme + "//" + folder + "//" + name.stored + "//x.txt/",
          scheme + upper_folder + "/" + name.stored + "/X.TXT",
      };
      // Dropbox and OneDrive take no backslash in a name; Drive does, so there it names
      // another item.
      if (!drive) {
        std::string back = folder;
        std::replace(back.begin(), back.end(), '/', '\\');
        paths.push_back(scheme + back + "\\" + name.stored + "\\x.txt");
      }
      for (const std::string& written : name.written) paths.push_back(scheme + folder + "/" + written + "/x.txt");
      return paths;
    };
    for (const auto& gate : gates) {
      for (const auto& name : names) {
        for (const std::string& path : spellings(gate.folder, name)) {
          for (bool writing : {false, true}) {
            SCOPED_TRACE(std::string(gate.gate) + ": " + path + (writing ? " (writing)" : ""));
            const std::optional<CloudRefusal> refused = check_cloud_access(path, writing, &snapshot, "");
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->outside, gate.outside);
            EXPECT_EQ(refused->failure,
                      (RpcFailure{-32003, gate.outside ? "Datei nicht in aktivem Tarvo-Ordner." : red + path}));
            ++judged;
          }
        }
      }
    }
    // The same names in the active green share, but for the share's name in other case:
    // as written, no share holds that and nothing grants it.
    for (const auto& name : names) {
      for (const std::string& path : spellings("An/Offen", name)) {
        const bool other_case = path.starts_with(scheme + "AN/");
        EXPECT_EQ(check_cloud_access(path, true, &snapshot, "").has_value(), other_case) << path;
      }
    }
  }
  EXPECT_GT(judged, 1000u);
}

// A grant covers only the item the provider means. Each pair is a name as stored and a
// twin that only the widest form takes for it: a provider keeps the two apart (Drive
// every pair; OneDrive all but the case pairs, Dropbox at least the folded ones), or may
// not, and either way the twin is refused. In every set-up the twin is refused for
// reading and writing; the stored name is reached where something grants it.
TEST_F(CloudAccessTest, AGrantCoversOnlyTheItemAsWritten) {
  const struct {
    const char* stored;
    const char* twin;
  } pairs[] = {
      {"Strasse", "Stra\xC3\x9F" "e"},
      {"Ma\xC3\x9F" "e", "Masse"},
      {"\xEF\xAC\x81" "le", "file"},       // the ligature fi
      {"Caf\xC3\xA9", "Cafe\xCC\x81"},     // composed, decomposed
      {"Geheim", "GEHEIM"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\x94\xCE\x9F\xCF\x83"},  // ΟΔΟΣ, ΟΔΟσ
  };
  const std::string red = "Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ";
  const std::string yellow = "Kein Zugriff: Ordner freigegeben, aber keine Berechtigung fuer diesen Pfad: ";
  const struct {
    const char* setup;
    const char* share;        // the shared folder holding the name; "" for the name shared itself
    const char* share_level;  // stored for the share
    const char* name_level;   // stored for the name as stored
    std::string refusal;      // of the twin
    bool reached;             // the stored name
  } setups[] = {
      {"green child of a yellow share", "Gelb", "yellow", "green", yellow, true},
      {"green child of a red folder", "Rot", "red", "green", red, true},
      {"only the twin shared", "", nullptr, "green", red, true},
      // The twin's level is inherited green, but the red name may be the same item.
      {"red twin of a green name", "Paar", "green", "red", red, false},
  };
  const char* schemes[] = {"dropbox://", "onedrive://", "gdrive://"};
  Json state = json(R"({"items":[],"permissions":{}})");
  auto share = [&](const std::string& path) {
    state["items"].push_back({{"type", "folder"}, {"name", path}, {"path", path}, {"kiActive", true}});
  };
  for (const std::string scheme : schemes) {
    for (const auto& setup : setups) {
      const std::string folder = *setup.share ? scheme + setup.share + "/" : scheme;
      if (*setup.share) {
        share(scheme + setup.share);
        state["permissions"][scheme + setup.share] = setup.share_level;
      }
      for (const auto& pair : pairs) {
        if (!*setup.share) share(folder + pair.stored);
        state["permissions"][folder + pair.stored] = setup.name_level;
      }
    }
  }
  const StateSnapshot snapshot = load(state);

  size_t judged = 0;
  for (const std::string scheme : schemes) {
    for (const auto& setup : setups) {
      const std::string folder = *setup.share ? scheme + setup.share + "/" : scheme;
      for (const auto& pair : pairs) {
        for (const std::string& path : {folder + pair.twin, folder + pair.twin + "/t.txt"}) {
          for (bool writing : {false, true}) {
            SCOPED_TRACE(std::string(setup.setup) + ": " + path + (writing ? " (writing)" : ""));
            const std::optional<CloudRefusal> refused = check_cloud_access(path, writing, &snapshot, "");
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->failure, (RpcFailure{-32003, setup.refusal + path}));
            ++judged;
          }
        }
        const std::string stored = folder + pair.stored + "/t.txt";
        EXPECT_EQ(check_cloud_access(stored, true, &snapshot, "").has_value(), !setup.reached)
            << setup.setup << ": " << stored;
      }
    }
  }
  EXPECT_EQ(judged, std::size(schemes) * std::size(setups) * std::size(pairs) * 4);
}

// Below a red folder, a green name and a red folder written in another case meet only in
// different forms: the exact form passes the red folder, the widest stops at the green
// name. Dropbox and OneDrive take "GEHEIM" for the red "Geheim" and keep "Straße" apart
// from "Strasse", so every level met on the way down counts.
TEST_F(CloudAccessTest, AGreenTwinBelowARedFolderInAnotherCaseOpensNothing) {
  const char* schemes[] = {"dropbox://", "onedrive://", "gdrive://"};
  Json state = json(R"({"items":[],"permissions":{}})");
  for (const std::string scheme : schemes) {
    state["items"].push_back({{"type", "folder"}, {"name", "Docs"}, {"path", scheme + "Docs"}, {"kiActive", true}});
    state["permissions"][scheme + "Docs"] = "green";
    state["permissions"][scheme + "Docs/Geheim"] = "red";
    state["permissions"][scheme + "Docs/Geheim/Strasse"] = "green";
    state["permissions"][scheme + "Docs/Offen/Gelb"] = "yellow";
    state["permissions"][scheme + "Docs/Offen/Gelb/Strasse"] = "green";
  }
  const StateSnapshot snapshot = load(state);
  const struct {
    const char* rest;
    bool reached;
  } rows[] = {
      {"Docs/Geheim/Strasse/t.txt", true},  // the green name as stored
      {"Docs/GEHEIM/Stra\xC3\x9F" "e/t.txt", false},
      {"Docs/geheim/STRA\xC3\x9F" "E/t.txt", false},
      {"Docs/GEHEIM/Strasse/t.txt", false},  // the same item at two of them: a refusal too many
      {"Docs/Geheim/Stra\xC3\x9F" "e/t.txt", false},
      {"Docs/GEHEIM/t.txt", false},
      {"Docs/offen/GELB/Stra\xC3\x9F" "e/t.txt", false},  // yellow above the twin: no writing
      {"Docs/Offen/Gelb/Strasse/t.txt", true},
      {"Docs/Offen/t.txt", true},
  };
  for (const std::string scheme : schemes) {
    for (const auto& row : rows) {
      const std::string path = scheme + row.rest;
      EXPECT_EQ(!check_cloud_access(path, true, &snapshot, "").has_value(), row.reached) << path;
      EXPECT_EQ(allows_copy(resolve_cloud_permission(path, snapshot)), row.reached) << path;
    }
  }
}

// A cloud listing names a child only where the gates would let a tool reach it past the
// share's switch and the exclusions; a red child is named, as the local listing marks it.
TEST_F(CloudAccessTest, AListingNamesOnlyWhatIsSharedAndNotExcluded) {
  const StateSnapshot snapshot = load(json(R"({
    "items":[{"type":"folder","name":"Docs","path":"dropbox://Docs","kiActive":true},
             {"type":"folder","name":"Aus","path":"dropbox://Aus","kiActive":false}],
    "permissions":{"dropbox://Docs":"green","dropbox://Docs/Rot":"red","dropbox://Aus":"green"},
    "excluded":["dropbox://Docs/Geheim"]})"));
  const struct {
    const char* path;
    bool listed;
  } cases[] = {
      {"dropbox://Docs/Offen", true},
      {"dropbox://Docs/Rot", true},
      {"dropbox://Docs/Geheim", false},
      {"dropbox://Docs/GEHEIM", false},  // excluded in every spelling
      {"dropbox://Docs/Geheim/x.txt", false},
      {"dropbox://Aus/x.txt", false},    // the share is switched off
      {"dropbox://DOCS/x.txt", false},   // no share holds this spelling
      {"dropbox://Weg/x.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_listed_cloud_entry(c.path, snapshot), c.listed) << c.path;
}

// Two shared items whose paths meet in one key are one item to the gate: switched off when
// either is, whichever the path is spelled like (on Drive they may be two items that only
// differ in case, and the item found by its exact path is the one switched off).
TEST_F(CloudAccessTest, ItemsThatMeetAreSwitchedOffTogether) {
  const StateSnapshot snapshot = load(json(R"({
    "items":[{"type":"folder","name":"a","path":"gdrive://projekte","kiActive":true},
             {"type":"folder","name":"b","path":"gdrive://Projekte","kiActive":false},
             {"type":"folder","name":"c","path":"dropbox://Docs/","kiActive":true},
             {"type":"folder","name":"d","path":"dropbox:///docs","kiActive":false}],
    "permissions":{"gdrive://projekte":"green","dropbox://Docs":"green"}})"));
  for (const char* path : {"gdrive://Projekte/a.txt", "gdrive://projekte/a.txt", "dropbox://Docs/a.txt"}) {
    const std::optional<CloudRefusal> refused = check_cloud_access(path, false, &snapshot, "");
    ASSERT_TRUE(refused.has_value()) << path;
    EXPECT_TRUE(refused->outside) << path;
  }
}

TEST_F(CloudAccessTest, RefusesDotSegmentsBeforeAnyLevel) {
  load(json(R"({"items":[{"type":"folder","name":"A","path":"dropbox://Akten"}],
               "permissions":{"dropbox://Akten":"green","dropbox://Akten/Secret":"red",
                              "gdrive://Akten":"green","gdrive://Akten/Secret":"red"}})"));
  for (const char* path : {"dropbox://Akten/a/../Secret/x.txt", "dropbox://Akten/./Secret/x.txt",
                           "gdrive://Akten/a/../Secret/x.txt", "dropbox://Akten/Secret/x.txt/..",
                           "dropbox://../Akten/x.txt"}) {
    for (bool writing : {false, true}) {
      // Refused, though its code alone would say failed.
      const RpcFailure expected{-32602, "Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: " + std::string(path),
                                CallEnd::kRefused};
      EXPECT_EQ(check_cloud_access(path, writing, shared_state_snapshot()->get(), "")->failure, expected) << path;
      // Also when the state cannot be loaded: the spelling is judged first.
      EXPECT_EQ(check_cloud_access(path, writing, nullptr, "kaputt")->failure, expected) << path;
    }
  }
  EXPECT_FALSE(check_cloud_access("dropbox://Akten/a..b.txt", true, shared_state_snapshot()->get(), "").has_value());
}

TEST_F(CloudAccessTest, JudgesTheRequestsSnapshotOnly) {
  // The request's snapshot decides even when the file has changed since it was taken.
  write_state(json(R"({"items":[{"type":"folder","name":"F","path":"gdrive://F"}],
                       "permissions":{"gdrive://F":"green"}})"));
  const std::shared_ptr<const StateSnapshot> taken = *shared_state_snapshot();
  write_state(json(R"({"permissions":{"gdrive://F":"red"}})"));
  EXPECT_FALSE(check_cloud_access("gdrive://F/a.txt", true, taken.get(), "").has_value());

  // No snapshot: -32000 with the loader's text.
  std::optional<CloudRefusal> refused =
      check_cloud_access("gdrive://F/a.txt", false, nullptr, "JSON-Fehler in tarvo-state.json: x");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->failure.code, -32000);
  EXPECT_EQ(refused->failure.message, "JSON-Fehler in tarvo-state.json: x");
}

}  // namespace
}  // namespace tarvo::core
