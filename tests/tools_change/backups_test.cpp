// The copy kept before a teal file changes: its names in both modes, the record in the
// state and the registration of a backup folder, when no copy is due, the errors, and the
// hostile cases (links at the copy's place, a link leading the original out, a user's
// file that merely carries the copy's name, a link swapped during the copy).
#include "tools_change/backups.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "core/access_gates.h"
#include "core/moved_records.h"
#include "core/path_forms.h"
#include "core/resolver.h"
#include "core/state_file.h"
#include "core/unicode.h"
#include "platform/folder_way.h"
#include "mcp/call_record.h"
#include "platform/shared_log.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/child_processes.h"
#include "tests/support/link_flipper.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_change/backup_fixture.h"
#include "tools_change/move_file.h"
#include "tools_change/rename_file.h"
#include "tools_change/write_file.h"

namespace tarvo::tools_change {
namespace {

namespace fs = std::filesystem;
using core::Json;

TEST(BackupNames, FileAndFolderModeNames) {
  struct Case {
    const char* name;
    const char* want;
  };
  const Case files[] = {
      {"Angebot.docx", "Angebot_Backup.docx"},
      {"README", "README_Backup"},
      {".gitignore", ".gitignore_Backup"},   // a leading dot is part of the stem
      {"archiv.tar.gz", "archiv.tar_Backup.gz"},  // only the last extension moves
      {"a.", "a_Backup."},
      {"Über uns.txt", "Über uns_Backup.txt"},
  };
  for (const Case& c : files) EXPECT_EQ(backup_file_name(c.name), c.want) << c.name;
  EXPECT_EQ(file_mode_backup_path("/k/Angebot.docx"), "/k/Angebot_Backup.docx");
  EXPECT_EQ(file_mode_backup_path("notiz.md"), "notiz_Backup.md");

  struct FolderCase {
    const char* normal;
    const char* folder;
    std::optional<std::string> want;
  };
  const FolderCase folders[] = {
      {"/p/Ebene 1/Birne.docx", "/p", "/p_Backup/Ebene 1_Backup/Birne_Backup.docx"},
      {"/p/Liste.txt", "/p", "/p_Backup/Liste_Backup.txt"},
      {"/home/u/Projekte/a/b/c.tar.gz", "/home/u/Projekte", "/home/u/Projekte_Backup/a_Backup/b_Backup/c.tar_Backup.gz"},
      {"/p/a//b.txt", "/p", "/p_Backup/a_Backup/b_Backup.txt"},  // an empty level names no folder
      {"docs/x.txt", "docs", "docs_Backup/x_Backup.txt"},
      {"/a.txt", "/", std::nullopt},  // nothing beside the root
      {"/p", "/p", std::nullopt},
  };
  for (const FolderCase& c : folders) EXPECT_EQ(folder_mode_backup_path(c.normal, c.folder), c.want) << c.normal;
}

class Backups : public testing::BackupTest {
 protected:
  // A state with one active shared folder and the given levels.
  Json state_with(const std::string& share, const Json& permissions, const Json& extra = Json::object()) {
    Json state = {{"items", Json::array({{{"name", "S"}, {"path", share}, {"kiActive", true}, {"type", "folder"}}})},
                  {"permissions", permissions}};
    state.update(extra);
    return state;
  }

  // S/a.txt holding "Original" with a teal level of its own, the path of its copy, and
  // the state a change of it is judged with before anything else happens.
  struct TealFile {
    std::string share, file, copy;
    core::StateSnapshot judged;
  };
  TealFile one_teal_file() {
    TealFile teal{at("S"), at("S/a.txt"), at("S/a_Backup.txt"), {}};
    make_file(teal.file, "Original");
    write_state(state_with(teal.share, {{teal.file, "teal"}}));
    teal.judged = core::cached_state_snapshot().value();
    return teal;
  }

  Result<std::optional<std::string>> backup(const std::string& path, std::string* log = nullptr) {
    ::testing::internal::CaptureStderr();
    auto result = make_backup_copy(path, core::cached_state_snapshot().value());
    const std::string captured = ::testing::internal::GetCapturedStderr();
    if (log) *log = captured;
    return result;
  }
};

TEST_F(Backups, FileModeKeepsOneCopyBesideTheOriginalAndRecordsIt) {
  const std::string share = at("Kunden");
  const std::string original = share + "/Angebot.docx";
  make_file(original, "erste Fassung");
  write_state(state_with(share, {{original, "teal"}}));

  std::string log;
  auto first = backup(original, &log);
  ASSERT_OK(first);
  const std::string copy = share + "/Angebot_Backup.docx";
  EXPECT_EQ(**first, copy);
  EXPECT_EQ(read_text(copy), "erste Fassung");
  EXPECT_NE(log.find("[TARVO BACKUP] " + original + " -> " + copy + "\n"), std::string::npos) << log;
  Json state = state_json();
  EXPECT_EQ(state["backups"], Json({{original, copy}}));  // created as an object, keyed as spelled
  EXPECT_EQ(state["permissions"][copy], "teal");
  EXPECT_EQ(state["items"].size(), 1u);  // file mode registers nothing

  // A second change overwrites the same copy with the content between the two changes.
  make_file(original, "zweite Fassung");
  auto second = backup(original);
  ASSERT_OK(second);
  EXPECT_EQ(**second, copy);
  EXPECT_EQ(read_text(copy), "zweite Fassung");
  EXPECT_EQ(state_json()["backups"].size(), 1u);

  // The copy itself is red for the AI and never gets a copy of its own.
  core::reset_state_for_testing();
  auto snapshot = core::cached_state_snapshot();
  ASSERT_OK(snapshot);
  EXPECT_EQ(core::resolve_permission(copy, *snapshot), core::Level::kRed);
  auto of_copy = backup(copy);
  ASSERT_OK(of_copy);
  EXPECT_FALSE(*of_copy);
}

TEST_F(Backups, FolderModeBuildsTheBackupFolderAndRegistersItOnce) {
  const std::string teal = at("Projekte");
  const std::string pear = teal + "/Ebene 1/Birne.docx";
  const std::string list = teal + "/Liste.txt";
  make_file(pear, "Birne");
  make_file(list, "Liste");
  Json state = state_with(teal, {{teal, "teal"}, {core::to_lower(at("Projekte_Backup")), "green"}});
  state["items"].push_back({{"type", "project"}, {"id", "p1"}, {"name", "P"}, {"folderPaths", {teal + "/"}}});
  state["items"].push_back({{"type", "project"}, {"id", "p2"}, {"name", "Q"}, {"folderPaths", {at("anders")}}});
  state["root_folders"] = Json::array();
  state["backups"] = Json::object();
  write_state(state);

  std::string log;
  auto first = backup(pear, &log);
  ASSERT_OK(first);
  const std::string root = at("Projekte_Backup");
  EXPECT_EQ(**first, root + "/Ebene 1_Backup/Birne_Backup.docx");
  EXPECT_EQ(read_text(**first), "Birne");
  EXPECT_NE(log.find("[TARVO BACKUP] Backup folder added to project\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[TARVO BACKUP] Backup folder registered: " + root + "\n"), std::string::npos) << log;

  Json after = state_json();
  const Json item = {{"name", "Projekte_Backup"}, {"path", root}, {"kiActive", true}, {"type", "folder"}};
  EXPECT_EQ(after["items"][3], item);
  EXPECT_EQ(after["root_folders"], Json::array({{{"name", "Projekte_Backup"}, {"path", root}, {"kiActive", true}}}));
  EXPECT_EQ(after["items"][1]["folderPaths"], Json({teal + "/", root}));
  EXPECT_EQ(after["items"][2]["folderPaths"], Json({at("anders")}));
  EXPECT_EQ(after["permissions"][root], "teal");
  EXPECT_FALSE(after["permissions"].contains(core::to_lower(root)));  // the other spelling went
  EXPECT_EQ(after["backups"][pear], **first);

  // A second file of the same folder finds everything in place.
  auto second = backup(list, &log);
  ASSERT_OK(second);
  EXPECT_EQ(**second, root + "/Liste_Backup.txt");
  EXPECT_NE(log.find("[TARVO BACKUP] Backup folder already fully registered, no update needed\n"), std::string::npos)
      << log;
  Json last = state_json();
  EXPECT_EQ(last["items"].size(), 4u);
  EXPECT_EQ(last["root_folders"].size(), 1u);
  EXPECT_EQ(last["backups"].size(), 2u);
}

TEST_F(Backups, NoCopyWhenNoneIsDue) {
  const std::string share = at("S");
  make_file(share + "/gruen.txt", "g");
  make_file(share + "/teal/da.txt", "t");
  make_file(at("S_Backup/alt_Backup.txt"), "alt");
  write_state(state_with(share, {{share + "/teal", "teal"}, {share + "/gruen.txt", "green"}},
                         {{"backups", {{"egal", at("S_Backup/alt_Backup.txt")}}}}));
  const std::string cases[] = {
      share + "/gruen.txt",            // no teal entry applies
      share + "/teal/neu.txt",         // a new file has no original
      at("S_Backup/alt_Backup.txt"),   // a recorded copy
  };
  for (const std::string& path : cases) {
    auto result = backup(path);
    ASSERT_OK(result) << path;
    EXPECT_FALSE(*result) << path;
  }
  EXPECT_FALSE(fs::exists(share + "/teal_Backup"));
}

TEST_F(Backups, SpellingsOfThePathFindTheSameCopy) {
  const std::string share = at("S");
  make_file(share + "/Ordner/Datei.txt", "inhalt");
  write_state(state_with(share, {{share + "/Ordner/Datei.txt", "teal"}}));
  const std::string spellings[] = {share + "/./Ordner/Datei.txt", share + "/Ordner/../Ordner/Datei.txt",
                                   share + "//Ordner/Datei.txt"};
  for (const std::string& path : spellings) {
    auto result = backup(path);
    ASSERT_OK(result) << path;
    ASSERT_TRUE(*result) << path;
    EXPECT_EQ(core::normalize_path(**result), share + "/Ordner/Datei_Backup.txt") << path;
    EXPECT_EQ(state_json()["backups"].size(), 1u) << path;
  }
}

TEST_F(Backups, ErrorsSayWhichStepFailed) {
  const std::string share = at("S");
  const std::string file = share + "/t/a.txt";
  make_file(file, "a");
  struct Case {
    const char* op;
    const char* suffix;
    const char* want;
  };
  const Case cases[] = {
      {"mkdir", "t_Backup", "Backup-Ordner erstellen: simulated I/O failure"},
      {"read", "/t/a.txt", "Backup lesen: simulated I/O failure"},
      {"replace", "a_Backup.txt", "Backup schreiben: simulated I/O failure"},
  };
  for (const Case& c : cases) {
    write_state(state_with(share, {{share + "/t", "teal"}}));
    fail_io(c.op, c.suffix);
    auto result = backup(file);
    platform::set_io_fault_for_testing(nullptr);
    ASSERT_FALSE(result.ok()) << c.op;
    EXPECT_EQ(result.error(), c.want);
  }
  EXPECT_EQ(read_text(file), "a");
}

// A copy the state does not record is not red for the AI, which could then write over it,
// and the user's restore would not find it: when its records cannot be written, the copy
// goes again (with a backup folder made for it), the state stays as it was, and the
// change is refused with the reason. An earlier copy at the place is never touched by
// such a failure: it stays the very file its record names, so the restore still puts it
// back. A new backup folder is made only under the state file's lock, so without the lock
// nothing is made at all.
TEST_F(Backups, ACopyWhoseRecordsCannotBeWrittenGoesAndTheChangeIsRefused) {
  core::install_backup_before_change(backup_before_change);
  struct Case {
    const char* name;
    const char* teal;  // below the share: the file itself, or its folder
    Json extra;        // more members of the state
    std::function<void()> fault;
    const char* reason;
    bool earlier = false;  // a first change already left a recorded copy at the place
    const char* step = "Backup nicht eingetragen, Kopie wieder entfernt: ";  // where the backup stopped
  };
  std::optional<platform::ExclusiveFileLock> other_writer;
  const Case cases[] = {
      {"another process holds the state file's lock", "a.txt", Json::object(),
       [&] {
         // A second descriptor on the lock file stands for another process.
         other_writer.emplace(platform::ExclusiveFileLock::acquire(app_dir() + "/tarvo-state.lock").value());
         core::set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
       },
       "Schreibfehler: Konnte tarvo-state.json nicht sperren: ein anderer Tarvo-Prozess hält tarvo-state.lock seit 0 "
       "ms; nichts wurde geschrieben"},
      {"the same in folder mode", "T", Json::object(),
       [&] {
         other_writer.emplace(platform::ExclusiveFileLock::acquire(app_dir() + "/tarvo-state.lock").value());
         core::set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
       },
       "Konnte tarvo-state.json nicht sperren: ", false, "Backup-Ordner erstellen: "},
      {"the state file cannot be written", "T", Json::object(), [] { fail_io("replace", "tarvo-state.json"); },
       "Schreibfehler: simulated I/O failure"},
      {"\"backups\" is no object", "a.txt", Json{{"backups", "kein Objekt"}}, [] {},
       "\"backups\" in tarvo-state.json ist kein JSON-Objekt"},
      {"an earlier copy at the place, then the state file cannot be written", "a.txt", Json::object(),
       [] { fail_io("replace", "tarvo-state.json"); }, "Schreibfehler: simulated I/O failure", true},
      {"the same in folder mode, with the lock held elsewhere", "T", Json::object(),
       [&] {
         other_writer.emplace(platform::ExclusiveFileLock::acquire(app_dir() + "/tarvo-state.lock").value());
         core::set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
       },
       "Schreibfehler: Konnte tarvo-state.json nicht sperren: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(at("S"));
    fs::remove_all(at("S_Backup"));
    const std::string share = at("S");
    const bool file_mode = c.teal == std::string("a.txt");
    const std::string file = file_mode ? share + "/a.txt" : share + "/T/a.txt";
    const std::string copy_path = file_mode ? share + "/a_Backup.txt" : share + "/T_Backup/a_Backup.txt";
    make_file(file, "Original");
    write_state(state_with(share, {{share + "/" + c.teal, "teal"}}, c.extra));
    struct stat earlier {};
    if (c.earlier) {
      ASSERT_OK(backup(file));
      ASSERT_EQ(::stat(copy_path.c_str(), &earlier), 0);
      make_file(file, "Zweite Fassung");
    }
    const std::string before = read_text(state_path());
    c.fault();

    auto copy = backup(file);
    ::testing::internal::CaptureStderr();
    const std::string answer = testing::outcome_text(handle_write_file(
        mcp::build_call_record({{"name", "write_file"}, {"arguments", {{"path", file}, {"content", "KI"}}}})));
    ::testing::internal::GetCapturedStderr();
    platform::set_io_fault_for_testing(nullptr);
    core::set_state_lock_wait_for_testing(std::nullopt);
    other_writer.reset();

    ASSERT_FALSE(copy.ok());
    EXPECT_THAT(copy.error(), ::testing::StartsWith(std::string(c.step) + c.reason));
    EXPECT_THAT(answer, ::testing::HasSubstr(std::string("Backup fehlgeschlagen, Datei nicht geaendert: ") + c.step));
    EXPECT_THAT(answer, ::testing::HasSubstr(c.reason));
    EXPECT_EQ(read_text(state_path()), before);
    if (!c.earlier) {
      EXPECT_EQ(read_text(file), "Original");
      EXPECT_FALSE(fs::exists(share + "/a_Backup.txt"));
      EXPECT_FALSE(fs::exists(share + "/T_Backup"));
      continue;
    }
    EXPECT_EQ(read_text(file), "Zweite Fassung");
    struct stat now {};
    ASSERT_EQ(::stat(copy_path.c_str(), &now), 0);
    EXPECT_EQ(now.st_dev, earlier.st_dev);
    EXPECT_EQ(now.st_ino, earlier.st_ino);
    EXPECT_EQ(read_text(copy_path), "Original");
    for (const auto& entry : fs::directory_iterator(fs::path(copy_path).parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tarvo-"), std::string::npos) << entry.path();
    }
    ::testing::internal::CaptureStdout();
    auto restored = restore_from_backup(file);
    ::testing::internal::GetCapturedStdout();
    ASSERT_OK(restored);
    EXPECT_EQ(read_text(file), "Original");
  }
}

// The new copy is recorded before it takes the place; when only that last step fails, the
// change is refused all the same and the earlier copy stays on disk as it was, but its
// record now holds the mark of the copy that never arrived, so the restore refuses it
// rather than put back bytes no record vouches for.
TEST_F(Backups, ACopyRecordedButNotPutInPlaceRefusesTheChangeAndLeavesTheEarlierCopy) {
  core::install_backup_before_change(backup_before_change);
  const std::string share = at("S");
  const std::string file = share + "/a.txt";
  const std::string copy_path = share + "/a_Backup.txt";
  make_file(file, "Original");
  write_state(state_with(share, {{file, "teal"}}));
  ASSERT_OK(backup(file));
  struct stat earlier {};
  ASSERT_EQ(::stat(copy_path.c_str(), &earlier), 0);
  make_file(file, "Zweite Fassung");

  fail_io("scratch_rename", "/a_Backup.txt");
  ::testing::internal::CaptureStderr();
  const std::string answer = testing::outcome_text(handle_write_file(
      mcp::build_call_record({{"name", "write_file"}, {"arguments", {{"path", file}, {"content", "KI"}}}})));
  ::testing::internal::GetCapturedStderr();
  platform::set_io_fault_for_testing(nullptr);

  EXPECT_THAT(answer, ::testing::HasSubstr(
                          "Backup fehlgeschlagen, Datei nicht geaendert: Backup schreiben: simulated I/O failure"));
  EXPECT_EQ(read_text(file), "Zweite Fassung");
  struct stat now {};
  ASSERT_EQ(::stat(copy_path.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, earlier.st_ino);
  EXPECT_EQ(read_text(copy_path), "Original");
  for (const auto& entry : fs::directory_iterator(share)) {
    EXPECT_EQ(entry.path().filename().string().find(".tarvo-"), std::string::npos) << entry.path();
  }
  ::testing::internal::CaptureStdout();
  auto restored = restore_from_backup(file);
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(restored.ok());
  EXPECT_THAT(restored.error(), ::testing::HasSubstr("veraendert oder ersetzt"));
  EXPECT_EQ(read_text(file), "Zweite Fassung");
}

TEST_F(Backups, NeverWritesThroughALinkOrOverAUsersFile) {
  const std::string share = at("S");
  const std::string outside = at("aussen");
  make_file(outside + "/ziel.txt", "AUSSEN");
  fs::create_directories(outside + "/ordner");
  make_file(share + "/datei.txt", "neu");
  make_file(share + "/teal/x.txt", "x");
  make_file(share + "/eigen.txt", "e");
  make_file(share + "/eigen_Backup.txt", "EIGENE DATEI");
  make_link(outside + "/ziel.txt", share + "/datei_Backup.txt");
  make_link(outside + "/ordner", share + "/teal_Backup");
  write_state(state_with(share, {{share + "/datei.txt", "teal"}, {share + "/eigen.txt", "teal"}, {share + "/teal", "teal"}}));

  struct Case {
    std::string path;
    std::string want_prefix;
  };
  const Case cases[] = {
      {share + "/datei.txt", "Backup schreiben: " + share + "/datei_Backup.txt existiert bereits und ist keine Backup-Kopie"},
      {share + "/eigen.txt", "Backup schreiben: " + share + "/eigen_Backup.txt existiert bereits und ist keine Backup-Kopie"},
      {share + "/teal/x.txt", "Backup-Ordner erstellen: "},
  };
  for (const Case& c : cases) {
    auto result = backup(c.path);
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_TRUE(result.error().starts_with(c.want_prefix)) << result.error();
  }
  EXPECT_EQ(read_text(outside + "/ziel.txt"), "AUSSEN");
  EXPECT_EQ(read_text(share + "/eigen_Backup.txt"), "EIGENE DATEI");
  EXPECT_TRUE(fs::is_empty(outside + "/ordner"));
}

TEST_F(Backups, ALinkIsBackedUpByWhatItReaches) {
  const std::string share = at("S");
  make_file(share + "/teal/echt.txt", "echt");
  make_link(share + "/teal/echt.txt", share + "/gruen/verweis.txt");
  make_file(at("aussen/geheim.txt"), "GEHEIM");
  make_link(at("aussen/geheim.txt"), share + "/teal/hinaus.txt");
  write_state(state_with(share, {{share + "/teal", "teal"}, {share + "/gruen", "green"}}));

  // Written in a green folder, lying in the teal one: the copy goes where the file is.
  auto through = backup(share + "/gruen/verweis.txt");
  ASSERT_OK(through);
  ASSERT_TRUE(*through);
  EXPECT_EQ(**through, at("S/teal_Backup/echt_Backup.txt"));
  EXPECT_EQ(read_text(**through), "echt");

  // A link leading out of the share is never read into a copy.
  auto out = backup(share + "/teal/hinaus.txt");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "Backup lesen: Zugriff verweigert: " + share + "/teal/hinaus.txt");
  EXPECT_FALSE(fs::exists(at("S/teal_Backup/hinaus_Backup.txt")));
}

TEST_F(Backups, ASwappedLinkNeverBringsOutsideContentIntoTheCopy) {
  const std::string share = at("S");
  make_file(share + "/teal/ok.txt", "frei");
  make_file(at("aussen/geheim.txt"), "GEHEIM");
  write_state(state_with(share, {{share + "/teal", "teal"}}));
  const std::string race = share + "/teal/race.txt";
  make_link(share + "/teal/ok.txt", race);
  const std::string copy = at("S/teal_Backup/race_Backup.txt");

  testing::LinkFlipper flipper(race, share + "/teal/ok.txt", at("aussen/geheim.txt"));
  constexpr int kBackups = 400;
  int leaked = 0, copied = 0;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < kBackups; ++i) {
    flipper.await_swap();
    auto result = make_backup_copy(race, core::cached_state_snapshot().value());
    if (result.ok() && *result) ++copied;
    if (read_text(copy).find("GEHEIM") != std::string::npos) ++leaked;
  }
  const int flips = flipper.stop();
  // Whether any backup in the race met the link leading inside is the scheduler's choice;
  // with the link standing still inside, the same call copies.
  auto calm = make_backup_copy(race, core::cached_state_snapshot().value());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(leaked, 0);
  EXPECT_GE(flips, kBackups);
  ASSERT_OK(calm);
  EXPECT_EQ(calm->value_or("<none>"), copy);
  EXPECT_EQ(read_text(copy), "frei");
  std::cout << "[ info ] copied in the race: " << copied << " of " << kBackups << ", " << flips << " flips\n";
}

// The state may change on disk between the moment a change is judged and its backup: the
// backup goes by the state the change was judged with, so a file judged teal always gets
// its copy, and a file that state records as a backup copy never gets one.
TEST_F(Backups, TheCopyFollowsTheStateTheChangeWasJudgedWith) {
  const std::string share = at("S");
  const std::string file = share + "/a.txt";
  make_file(file, "alt");
  write_state(state_with(share, {{file, "teal"}}));
  const core::StateSnapshot judged = core::cached_state_snapshot().value();
  write_state(state_with(share, {{file, "green"}}));
  core::invalidate_state_cache();
  auto opened = platform::open_file(file, platform::OpenFor::kReadingAndWriting);
  ASSERT_OK(opened);

  ::testing::internal::CaptureStderr();
  auto copy = tools_change::backup_before_change(file, *opened, judged);
  ::testing::internal::GetCapturedStderr();
  ASSERT_OK(copy);
  EXPECT_EQ(copy->value_or("<none>"), share + "/a_Backup.txt");
  EXPECT_EQ(read_text(share + "/a_Backup.txt"), "alt");

  core::StateSnapshot recorded = judged;
  recorded.backups[share + "/b.txt"] = file;
  fs::remove(share + "/a_Backup.txt");
  auto none = tools_change::backup_before_change(file, *opened, recorded);
  ASSERT_OK(none);
  EXPECT_FALSE(*none);
  EXPECT_FALSE(fs::exists(share + "/a_Backup.txt"));
}

TEST_F(Backups, TheGateThatReplacesFilesKeepsTheCopyFirst) {
  core::install_backup_before_change(backup_before_change);
  const std::string share = at("S");
  make_file(share + "/bild.png", "alt");
  write_state(state_with(share, {{share + "/bild.png", "teal"}}));
  auto snapshot = core::cached_state_snapshot();
  ASSERT_OK(snapshot);
  ::testing::internal::CaptureStderr();
  auto note = core::write_to_target_checked(share + "/bild.png", "neu", *snapshot, core::effective_team_policy());
  ::testing::internal::GetCapturedStderr();
  ASSERT_OK(note);
  EXPECT_EQ(*note, " [bestehende Datei ersetzt] Backup: " + share + "/bild_Backup.png");
  EXPECT_EQ(read_text(share + "/bild_Backup.png"), "alt");
  EXPECT_EQ(read_text(share + "/bild.png"), "neu");
}

// A link flipped between a teal file and a green one while write_file runs through it:
// every change that reaches the teal file comes with its copy, holding what the file had
// just before. The copy is made from the file the change opened, never by the name again.
TEST_F(Backups, ALinkFlippedDuringTealChangesNeverLetsOneThroughWithoutItsCopy) {
  core::install_backup_before_change(backup_before_change);
  const std::string share = at("S");
  const std::string teal = share + "/T/a.txt";
  make_file(teal, "0");
  make_file(share + "/G/b.txt", "g");
  write_state(state_with(share, {{share, "green"}, {share + "/T", "teal"}}));
  const std::string link = share + "/link.txt";
  make_link(teal, link);
  const std::string copy = at("S/T_Backup/a_Backup.txt");

  testing::LinkFlipper flipper(link, teal, share + "/G/b.txt");
  constexpr int kWrites = 1500;
  int teal_changes = 0, without_copy = 0, wrong_copy = 0;
  std::string before = "0";
  // One write through the link; counts it when it changed the teal file.
  auto write_through_link = [&](const std::string& content) {
    const std::string answer = testing::outcome_text(handle_write_file(
        mcp::build_call_record({{"name", "write_file"}, {"arguments", {{"path", link}, {"content", content}}}})));
    const std::string now = read_text(teal);
    if (now == before) return;
    ++teal_changes;
    if (answer.find(" Backup: " + copy) == std::string::npos) {
      ++without_copy;
    } else if (read_text(copy) != before) {
      ++wrong_copy;
    }
    before = now;
  };
  ::testing::internal::CaptureStderr();
  for (int i = 1; i <= kWrites; ++i) {
    flipper.await_swap();
    write_through_link(std::to_string(i));
  }
  const int flips = flipper.stop();
  const int raced = teal_changes;
  // How many writes in the race reached the teal file is the scheduler's choice; with the
  // link standing still on it, the next one does, and comes with its copy.
  write_through_link("ruhig");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(without_copy, 0) << "of " << teal_changes;
  EXPECT_EQ(wrong_copy, 0) << "of " << teal_changes;
  EXPECT_EQ(read_text(teal), "ruhig");
  EXPECT_EQ(teal_changes, raced + 1);
  EXPECT_GE(flips, kWrites);
  std::cout << "[ info ] teal changes in the race: " << raced << " of " << kWrites << ", " << flips << " flips\n";
}

// The backup folder's name taken by something that is not a backup folder: refused,
// nothing written into it, nothing registered. A backup folder made by this system is
// used again, and a level the user stored for it stays when it is stricter than teal.
TEST_F(Backups, ABackupFolderNeverTakesOverAFolderOfTheUsers) {
  const std::string share = at("S");
  make_file(share + "/eigen/a.txt", "a");
  make_file(share + "/eigen_Backup/privat.txt", "PRIVAT");
  make_file(share + "/datei/a.txt", "a");
  make_file(share + "/datei_Backup", "eine Datei");
  make_file(share + "/link/a.txt", "a");
  fs::create_directories(at("aussen"));
  make_link(at("aussen"), share + "/link_Backup");
  write_state(state_with(share, {{share + "/eigen", "teal"}, {share + "/eigen_Backup", "red"},
                                 {share + "/datei", "teal"}, {share + "/link", "teal"}}));
  const std::pair<const char*, const char*> folders[] = {
      {"eigen", "er enthaelt Eintraege, die Tarvo nicht angelegt hat"},
      {"datei", "an dieser Stelle steht kein Ordner"},
      {"link", "an dieser Stelle steht ein symbolischer Link"},
  };
  for (const auto& [folder, reason] : folders) {
    const std::string root = share + "/" + folder + "_Backup";
    auto result = backup(share + "/" + folder + "/a.txt");
    ASSERT_FALSE(result.ok()) << folder;
    EXPECT_EQ(result.error(), "Backup-Ordner erstellen: " + root +
                                  " existiert bereits und ist kein Backup-Ordner. Benenne den Ordner um oder verschiebe "
                                  "ihn, dann erneut versuchen. Grund: " + reason + ".");
  }
  EXPECT_FALSE(fs::exists(share + "/eigen_Backup/a_Backup.txt"));
  EXPECT_TRUE(fs::is_empty(at("aussen")));
  Json state = state_json();
  EXPECT_EQ(state["permissions"][share + "/eigen_Backup"], "red");
  EXPECT_EQ(state["items"].size(), 1u);
  EXPECT_FALSE(state.contains("backups"));

  // Made here, then closed by the user: used again, and its level stays.
  make_file(share + "/neu/a.txt", "a");
  make_file(share + "/neu/b.txt", "b");
  Json levels = state["permissions"];
  levels[share + "/neu"] = "teal";
  write_state(state_with(share, levels));
  ASSERT_OK(backup(share + "/neu/a.txt"));
  Json closed = state_json();
  closed["permissions"][share + "/neu_Backup"] = "red";
  write_state(closed);
  auto again = backup(share + "/neu/b.txt");
  ASSERT_OK(again);
  EXPECT_EQ(read_text(share + "/neu_Backup/b_Backup.txt"), "b");
  EXPECT_EQ(state_json()["permissions"][share + "/neu_Backup"], "red");
}

// The first change in a teal folder makes the backup folder and writes its copy there
// before the copy is recorded; a change in the same folder made by another process meets
// that folder in between, judged by a state that knows no copy in it. Here a second
// descriptor on the state file's lock stands for the process making the folder, which
// holds the lock until its copy is recorded, and the second change runs beside it. What
// that process leaves at the folder's name when it lets go decides, never the moment the
// second change looked: its folder with its copy recorded counts, so the second copy goes
// in beside the first; a folder it removed again is made anew; a folder of the user's or
// a link at the name never counts.
TEST_F(Backups, ABackupFolderAnotherProcessIsMakingCountsOnceItsCopyIsRecorded) {
  const std::string share = at("S");
  const std::string root = share + "/T_Backup";
  const std::string first_copy = root + "/a_Backup.txt";
  const std::string taken = "Backup-Ordner erstellen: " + root +
                            " existiert bereits und ist kein Backup-Ordner. Benenne den Ordner um oder verschiebe ihn, "
                            "dann erneut versuchen. Grund: ";
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // what stands at the name while the other process holds the lock
    std::function<void()> done;       // what it leaves there before it lets go
    bool counts;
    const char* reason = "";          // why it does not
  };
  const auto record_first_copy = [&] {
    make_file(first_copy, "a");
    write_state(state_with(share, {{share + "/T", "teal"}}, {{"backups", {{share + "/T/a.txt", first_copy}}}}));
  };
  const Case cases[] = {
      {"its own folder, its copy recorded", [&] { fs::create_directory(root); }, record_first_copy, true},
      {"its own folder, removed again when its copy failed", [&] { fs::create_directory(root); },
       [&] { fs::remove(root); }, true},
      {"a folder of the user's", [&] { make_file(root + "/privat.txt", "PRIVAT"); }, [] {}, false,
       "er enthaelt Eintraege, die Tarvo nicht angelegt hat"},
      {"a link to a folder outside", [&] { make_link(at("aussen"), root); }, [] {}, false,
       "an dieser Stelle steht ein symbolischer Link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(share);
    fs::remove_all(at("aussen"));
    fs::create_directories(at("aussen"));
    make_file(share + "/T/a.txt", "a");
    make_file(share + "/T/b.txt", "b");
    write_state(state_with(share, {{share + "/T", "teal"}}));
    const core::StateSnapshot judged = core::cached_state_snapshot().value();

    std::optional<platform::ExclusiveFileLock> other(
        platform::ExclusiveFileLock::acquire(app_dir() + "/tarvo-state.lock").value());
    c.meanwhile();
    ::testing::internal::CaptureStderr();
    std::optional<Result<std::optional<std::string>>> second;
    std::thread change([&] { second.emplace(make_backup_copy(share + "/T/b.txt", judged)); });
    c.done();
    other.reset();
    change.join();
    ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(second);
    if (c.counts) {
      ASSERT_OK(*second);
      EXPECT_EQ(second->value().value_or("<none>"), root + "/b_Backup.txt");
      EXPECT_EQ(read_text(root + "/b_Backup.txt"), "b");
      EXPECT_EQ(state_json()["backups"][share + "/T/b.txt"], root + "/b_Backup.txt");
      continue;
    }
    ASSERT_FALSE(second->ok());
    EXPECT_EQ(second->error(), taken + c.reason + ".");
    EXPECT_FALSE(fs::exists(root + "/b_Backup.txt"));
    EXPECT_TRUE(fs::is_empty(at("aussen")));
    EXPECT_FALSE(state_json().contains("backups"));
  }
}

// The first change in a teal folder makes the backup folder, and its server ends while it
// writes the copy there (killed, or ended by its client as it quits): the folder holds
// only the copy's scratch file, and nothing records it. That is this system's own
// leftover, not a folder of the user's: the next change, in any process, clears it and
// makes its copy there. A copy one folder level down leaves a folder of folders.
TEST_F(Backups, ABackupFolderWhoseMakerDiedIsTakenByTheNextChange) {
  const std::string share = at("S");
  const std::string root = share + "/T_Backup";
  const struct {
    const char* name;
    int signal;
    const char* file;  // below T
    const char* copy;  // below T_Backup
  } cases[] = {
      {"killed", SIGKILL, "a.txt", "a_Backup.txt"},
      {"ended by its client", SIGTERM, "a.txt", "a_Backup.txt"},
      {"killed, a folder down", SIGKILL, "unter/b.txt", "unter_Backup/b_Backup.txt"},
  };
  const auto leftovers = [&] {
    std::vector<std::string> scratch;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().filename().string().starts_with(".tarvo-write-")) scratch.push_back(entry.path().string());
    }
    return scratch;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(share);
    const std::string file = share + "/T/" + c.file;
    const std::string copy = root + "/" + c.copy;
    make_file(file, "Original");
    write_state(state_with(share, {{share + "/T", "teal"}}));
    const core::StateSnapshot judged = core::cached_state_snapshot().value();

    // Stopped once the copy's scratch file exists, before a byte of it is written.
    testing::end_child_at([&](std::string_view op, const std::string& path) { return op == "scratch_write" && path == copy; },
                          [&] { (void)make_backup_copy(file, judged); }, c.signal);
    ASSERT_EQ(leftovers().size(), 1u);
    EXPECT_FALSE(state_json().contains("backups"));

    std::string log;
    auto next = backup(file, &log);
    ASSERT_OK(next);
    EXPECT_EQ(next->value_or("<none>"), copy);
    EXPECT_EQ(read_text(copy), "Original");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(state_json()["backups"][file], copy);
    EXPECT_NE(log.find("[TARVO BACKUP] Backup folder registered: " + root), std::string::npos) << log;
  }
}

// A backup folder that nothing records is taken over only where a maker of this user's
// could have left it: the user's own, nobody else able to write in it (its mode bits, its
// group, the sticky bit excusing nothing) or to swap it for their own (the folders above
// it), and holding nothing but dead scratch files and `_Backup` levels holding only those.
// Anywhere else it is refused with the reason, and nothing in it, of anyone's, is
// removed. The user here is this process's; another user is uid 65534, whose group has a
// member besides the user.
TEST_F(Backups, AnUnrecordedBackupFolderIsTakenOverOnlyWhereItIsTheUsersAlone) {
  const std::string share = at("S");
  const std::string root = share + "/T_Backup";
  const std::string scratch = ".tarvo-write-0123456789abcdef";
  const std::string taken = "Backup-Ordner erstellen: " + root +
                            " existiert bereits und ist kein Backup-Ordner. Benenne den Ordner um oder verschiebe ihn, "
                            "dann erneut versuchen. Grund: ";
  const unsigned me = ::geteuid();
  platform::set_group_members_for_testing([me](unsigned gid) {
    return std::optional<std::vector<unsigned>>(gid == 65534 ? std::vector<unsigned>{65534} : std::vector<unsigned>{me});
  });
  const auto give = [](const std::string& path, unsigned uid, unsigned gid) {
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;  // T_Backup made, then this
    std::string reason;             // empty: taken over
    bool as_root = false;           // gives an entry to another user
  };
  const Case cases[] = {
      {"another user's, empty, open to all", [&] {
         give(root, 65534, 65534);
         fs::permissions(root, fs::perms(0777));
       }, "er gehoert einem anderen Benutzer (uid 65534)", true},
      {"another user's, empty, 0755", [&] { give(root, 65534, 65534); }, "er gehoert einem anderen Benutzer (uid 65534)",
       true},
      {"another user's, holding only a dead scratch file", [&] {
         make_file(root + "/" + scratch, "x");
         give(root + "/" + scratch, 65534, 65534);
         give(root, 65534, 65534);
       }, "er gehoert einem anderen Benutzer (uid 65534)", true},
      {"the user's, writable by a group with another member", [&] {
         give(root, me, 65534);
         fs::permissions(root, fs::perms(0775));
       }, "er ist fuer seine Gruppe (gid 65534) beschreibbar, zu der noch andere Benutzer gehoeren (Modus 0775)", true},
      {"the user's, open to all with the sticky bit", [&] { fs::permissions(root, fs::perms(01777)); },
       "er ist fuer alle Benutzer beschreibbar (Modus 1777)"},
      {"the user's, below a folder everyone can write", [&] { fs::permissions(share, fs::perms(0777)); },
       "der Ordner " + share + " darueber ist fuer alle Benutzer beschreibbar (Modus 0777), so koennte ein anderer "
       "Benutzer ihn gegen seinen eigenen austauschen"},
      {"the user's, below a folder everyone can write with the sticky bit",
       [&] { fs::permissions(share, fs::perms(01777)); }, ""},
      {"the user's, holding empty folders of its own", [&] {
         fs::create_directories(root + "/2024/jan");
         fs::create_directories(root + "/2024/feb");
       }, "er enthaelt Eintraege, die Tarvo nicht angelegt hat"},
      {"the user's, an empty folder of its own beside a dead scratch file", [&] {
         make_file(root + "/unter_Backup/" + scratch, "x");
         fs::create_directories(root + "/unter_Backup/leer");
       }, "er enthaelt Eintraege, die Tarvo nicht angelegt hat"},
      {"the user's, empty", [] {}, ""},
      {"the user's, holding only dead scratch files and levels of them", [&] {
         make_file(root + "/" + scratch, "x");
         make_file(root + "/unter_Backup/" + scratch, "x");
       }, ""},
  };
  const auto entries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      found.push_back(fmt::format("{} {} {:o}", entry.path().string(), st.st_uid, st.st_mode & 07777));
    }
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_root && me != 0) continue;
    fs::remove_all(share);
    make_file(share + "/T/a.txt", "Original");
    fs::permissions(share + "/T", fs::perms(0700));
    fs::create_directory(root);
    fs::permissions(root, fs::perms(0755));
    c.arrange();
    write_state(state_with(share, {{share + "/T", "teal"}}));
    struct stat root_before {};
    ASSERT_EQ(::stat(root.c_str(), &root_before), 0);
    const std::vector<std::string> before = entries();

    auto result = backup(share + "/T/a.txt");
    if (c.reason.empty()) {
      ASSERT_OK(result);
      EXPECT_EQ(result->value_or("<none>"), root + "/a_Backup.txt");
      EXPECT_EQ(read_text(root + "/a_Backup.txt"), "Original");
      EXPECT_EQ(state_json()["backups"][share + "/T/a.txt"], root + "/a_Backup.txt");
      // Taken as made here: no more open than the share it stands for.
      EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms(0700));
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), taken + c.reason + ".");
    EXPECT_EQ(entries(), before);
    struct stat root_after {};
    ASSERT_EQ(::stat(root.c_str(), &root_after), 0);
    EXPECT_EQ(root_after.st_uid, root_before.st_uid);
    EXPECT_EQ(root_after.st_mode, root_before.st_mode);
    EXPECT_FALSE(state_json().contains("backups"));
  }
  platform::set_group_members_for_testing(nullptr);

  // A recorded backup folder that another user's now stands in the place of Tarvo's: no
  // copy goes into it.
  if (me != 0) return;
  fs::remove_all(share);
  make_file(share + "/T/a.txt", "Original");
  make_file(share + "/T/b.txt", "B");
  write_state(state_with(share, {{share + "/T", "teal"}}));
  ASSERT_OK(backup(share + "/T/a.txt"));
  give(root, 65534, 65534);
  auto swapped = backup(share + "/T/b.txt");
  ASSERT_FALSE(swapped.ok());
  EXPECT_EQ(swapped.error(), "Backup-Ordner erstellen: " + root +
                                 ": der Ordner gehoert einem anderen Benutzer (uid 65534); Tarvo legt dort keine Kopie ab.");
  EXPECT_FALSE(fs::exists(root + "/b_Backup.txt"));
}

// The backup folder and each of its levels are no more open than the folder of the share
// each stands for, so no copy is reachable by a user the original's folders keep out;
// nobody but the owner may write in them, since the copies are the user's records.
TEST_F(Backups, ABackupFolderIsNoMoreOpenThanTheFolderItStandsFor) {
  const std::string share = at("S");
  const mode_t umask_was = ::umask(022);
  const struct {
    unsigned share_mode, inner_mode;  // T, T/unter
    unsigned root_mode, level_mode;   // T_Backup, T_Backup/unter_Backup
  } cases[] = {
      {0700, 0700, 0700, 0700},
      {0755, 0755, 0755, 0755},
      {0750, 0700, 0750, 0700},
      {0755, 0700, 0755, 0700},
      {0700, 0755, 0700, 0755},  // the level is reached only through the closed root
      {0777, 0775, 0755, 0755},  // the share's write for others is not the copies'
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{:o} {:o}", c.share_mode, c.inner_mode));
    fs::remove_all(share);
    make_file(share + "/T/unter/a.txt", "Original");
    fs::permissions(share + "/T/unter", fs::perms(c.inner_mode));
    fs::permissions(share + "/T", fs::perms(c.share_mode));
    write_state(state_with(share, {{share + "/T", "teal"}}));
    ASSERT_OK(backup(share + "/T/unter/a.txt"));
    EXPECT_EQ(read_text(share + "/T_Backup/unter_Backup/a_Backup.txt"), "Original");
    EXPECT_EQ(fs::status(share + "/T_Backup").permissions() & fs::perms::all, fs::perms(c.root_mode));
    EXPECT_EQ(fs::status(share + "/T_Backup/unter_Backup").permissions() & fs::perms::all, fs::perms(c.level_mode));
  }
  ::umask(umask_was);
}

// A copy another process has just written and recorded is a copy like any earlier one,
// though the state this change was judged with knows nothing of it yet: it is replaced,
// not refused as a file of the user's.
TEST_F(Backups, ACopyAnotherProcessHasJustRecordedIsReplacedLikeAnyEarlierCopy) {
  const auto [share, file, copy, judged] = one_teal_file();
  make_file(copy, "Original");
  write_state(state_with(share, {{file, "teal"}, {copy, "teal"}}, {{"backups", {{file, copy}}}}));
  make_file(file, "vom anderen Prozess geaendert");

  ::testing::internal::CaptureStderr();
  auto result = make_backup_copy(file, judged);
  ::testing::internal::GetCapturedStderr();
  ASSERT_OK(result);
  EXPECT_EQ(result->value_or("<none>"), copy);
  EXPECT_EQ(read_text(copy), "vom anderen Prozess geaendert");
}

// Two changes of one teal file at once, the other one in another process: each writes
// its copy and records it, and the copy left at the name must be the one the last record
// names, or the restore refuses it as replaced. The other process is let go just as this
// change puts its copy in place; it may not wait for the state file's lock, so it
// records its copy only where that moment leaves the lock free.
TEST_F(Backups, OfTwoCopiesOfOneFileAtOnceTheOneInPlaceIsTheOneRecordedLast) {
  const auto [share, file, copy, judged] = one_teal_file();

  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) ::_exit(2);
    core::set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
    const char answer = make_backup_copy(file, judged).ok() ? '1' : '0';
    ::_exit(::write(done[1], &answer, 1) == 1 ? 0 : 3);
  }
  char answered = 0;
  platform::set_io_fault_for_testing([&](std::string_view op, const std::string& path) {
    if (op == "scratch_rename" && path == copy && answered == 0) {
      if (::write(go[1], "g", 1) != 1 || ::read(done[0], &answered, 1) != 1) answered = '?';
    }
    return false;
  });
  ::testing::internal::CaptureStderr();
  auto mine = make_backup_copy(file, judged);
  ::testing::internal::GetCapturedStderr();
  platform::set_io_fault_for_testing(nullptr);
  int status = 0;
  ::waitpid(other, &status, 0);
  for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);

  ASSERT_OK(mine);
  EXPECT_TRUE(answered == '0' || answered == '1') << answered;
  struct stat placed {};
  ASSERT_EQ(::stat(copy.c_str(), &placed), 0);
  EXPECT_EQ(state_json()["backup_marks"][copy]["inode"], static_cast<uint64_t>(placed.st_ino));
  make_file(file, "KI");
  ::testing::internal::CaptureStdout();
  auto restored = restore_from_backup(file);
  ::testing::internal::GetCapturedStdout();
  EXPECT_OK(restored);
  EXPECT_EQ(read_text(file), "Original");
}

// The records follow a move or rename: the copy stays a recorded copy (red for the AI)
// under its new name, its original's key and its mark move along, and a sibling whose
// name merely begins with the same text keeps its own.
TEST_F(Backups, RecordsFollowAMovedFolderExactly) {
  const std::string share = at("S");
  make_file(share + "/K/a.txt", "a");
  make_file(share + "/Ka/b.txt", "b");
  make_file(share + "/k/c.txt", "c");
  write_state(state_with(share, {{share, "green"}, {share + "/K/a.txt", "teal"}, {share + "/Ka/b.txt", "teal"},
                                 {share + "/k/c.txt", "teal"}}));
  for (const char* file : {"/K/a.txt", "/Ka/b.txt", "/k/c.txt"}) ASSERT_OK(backup(share + file)) << file;
  const Json before = state_json();

  Json after = state_json();
  ASSERT_TRUE(core::carry_backups(after, share + "/K", share + "/L", share + "/K", share + "/L"));
  fs::rename(share + "/K", share + "/L");
  ASSERT_OK(core::write_state_file(state_path(), after));
  EXPECT_EQ(after["backups"], Json({{share + "/L/a.txt", share + "/L/a_Backup.txt"},
                                    {share + "/Ka/b.txt", share + "/Ka/b_Backup.txt"},
                                    {share + "/k/c.txt", share + "/k/c_Backup.txt"}}));
  EXPECT_EQ(after["backup_marks"][share + "/L/a_Backup.txt"], before["backup_marks"][share + "/K/a_Backup.txt"]);
  EXPECT_FALSE(after["backup_marks"].contains(share + "/K/a_Backup.txt"));
  EXPECT_EQ(after["backup_marks"][share + "/k/c_Backup.txt"], before["backup_marks"][share + "/k/c_Backup.txt"]);
  EXPECT_TRUE(core::is_backup_file(share + "/L/a_Backup.txt", *core::cached_state_snapshot()));

  // The restore finds the moved copy under the moved original, and it still matches.
  auto restored = restore_from_backup(share + "/L/a.txt");
  EXPECT_OK(restored);
}

// A move through the real tool, spelled through a link to the share: the records are
// carried by the real paths as well.
TEST_F(Backups, AMoveSpelledThroughALinkCarriesTheRecordsToo) {
  const std::string share = at("S");
  make_file(share + "/K/a.txt", "a");
  make_link(share, share + "/L");
  write_state(state_with(share, {{share, "green"}, {share + "/K/a.txt", "teal"}}));
  ASSERT_OK(backup(share + "/K/a.txt"));
  core::reset_state_for_testing();
  const std::string moved = testing::outcome_text(handle_move_file(mcp::build_call_record(
      {{"name", "move_file"}, {"arguments", {{"path", share + "/L/K"}, {"destination", share + "/M"}}}})));
  ASSERT_EQ(moved, "Verschoben → " + share + "/M");
  Json after = state_json();
  EXPECT_EQ(after["backups"], Json({{share + "/M/a.txt", share + "/M/a_Backup.txt"}}));
  EXPECT_TRUE(core::is_backup_file(share + "/M/a_Backup.txt", *core::cached_state_snapshot()));
}

// The records are kept where the judge looks: a backup asked for through a link, and a
// move into a folder that is a link (spelled with "//" as well), record the place the
// files really lie at, so the copy there is red for the AI and the restore finds it.
TEST_F(Backups, RecordsNameThePlaceTheFilesReallyLieAt) {
  const std::string share = at("S");
  make_file(share + "/echt/b.txt", "b");
  make_file(share + "/K/a.txt", "a");
  make_link(share + "/echt", share + "/verweis");
  write_state(state_with(share, {{share, "green"}, {share + "/echt/b.txt", "teal"}, {share + "/K/a.txt", "teal"}}));
  ASSERT_OK(backup(share + "/verweis//b.txt"));
  ASSERT_OK(backup(share + "/K/a.txt"));
  core::reset_state_for_testing();
  const std::string moved = testing::outcome_text(handle_move_file(mcp::build_call_record(
      {{"name", "move_file"}, {"arguments", {{"path", share + "/K"}, {"destination", share + "/verweis//M"}}}})));
  ASSERT_EQ(moved, "Verschoben → " + share + "/verweis//M");
  const Json after = state_json();
  EXPECT_EQ(after["backups"], Json({{share + "/echt/b.txt", share + "/echt/b_Backup.txt"},
                                    {share + "/echt/M/a.txt", share + "/echt/M/a_Backup.txt"}}));
  EXPECT_TRUE(after["backup_marks"].contains(share + "/echt/M/a_Backup.txt"));
  auto snapshot = core::cached_state_snapshot();
  ASSERT_OK(snapshot);
  for (const char* copy : {"/echt/b_Backup.txt", "/echt/M/a_Backup.txt"}) {
    EXPECT_EQ(core::resolve_permission(share + copy, *snapshot).text(), "red") << copy;
  }
  EXPECT_OK(restore_from_backup(share + "/echt/M/a.txt"));
  EXPECT_OK(restore_from_backup(share + "/echt/b.txt"));
}

}  // namespace
}  // namespace tarvo::tools_change
