// The app-data folder, the state file's legacy rename and the heartbeat file, and what
// the start of every mode does with the folder before anything in it is read: its modes
// put right, what another user left in it set aside, a folder of another user not used.
// Another user is made with chown, which only root may do: those tests say so and are
// skipped elsewhere.
#include "core/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/knowledge_store.h"
#include "core/state_snapshot.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folder_way.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/effective_user.h"
#include "tests/support/posix_acl.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

class AppPathsTest : public testing::AppDataTest {};

TEST_F(AppPathsTest, FolderFallsBackFromAppdataToXdgToHome) {
  EXPECT_EQ(*app_data_dir(), root() + "/studio.velmar.zub");
  unsetenv("APPDATA");
  setenv("XDG_DATA_HOME", "/srv/xdg", 1);
  EXPECT_EQ(*app_data_dir(), "/srv/xdg/studio.velmar.zub");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(*app_data_dir(), "/home/u/.local/share/studio.velmar.zub");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  auto none = app_data_dir();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "APPDATA nicht gefunden");
  EXPECT_EQ(state_file_path().error(), "APPDATA nicht gefunden");
}

TEST_F(AppPathsTest, LegacyStateFileIsRenamedOnce) {
  write_app_file("zub-state.json", "{\"old\":1}");
  EXPECT_EQ(*state_file_path(), state_path());
  EXPECT_EQ(read_text(state_path()), "{\"old\":1}");
  EXPECT_FALSE(platform::path_exists(app_dir() + "/zub-state.json"));

  // With both present, both stay as they are.
  write_app_file("zub-state.json", "{\"older\":1}");
  EXPECT_EQ(*state_file_path(), state_path());
  EXPECT_EQ(read_text(state_path()), "{\"old\":1}");
  EXPECT_EQ(read_text(app_dir() + "/zub-state.json"), "{\"older\":1}");
}

TEST_F(AppPathsTest, GuiLockHoldsUnixSecondsWithoutLineEnd) {
  const int64_t before = platform::unix_seconds();
  write_gui_lock();
  std::string text = read_text(app_dir() + "/tarvo-gui.lock");
  // A second may turn over while the lock is written.
  EXPECT_TRUE(text == std::to_string(before) || text == std::to_string(platform::unix_seconds())) << text;
  // A missing folder is not created, and the failure is silent.
  setenv("APPDATA", (root() + "/missing").c_str(), 1);
  write_gui_lock();
  EXPECT_FALSE(platform::path_exists(root() + "/missing"));
}

int mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A folder made by an earlier version under umask 022: the start of a mode puts it right
// and says so in one line; the next start finds nothing to do and says nothing.
TEST_F(AppPathsTest, StartRestrictsAnOlderFolderAndSaysSoOnce) {
  const mode_t saved = ::umask(022);
  ::chmod(app_dir().c_str(), 0755);
  for (const char* name : {"tarvo-state.json", "tarvo-activity-log.jsonl", "knowledge.db", "ki-handshake.json"}) {
    write_app_file(name, "{}");
    ::chmod((app_dir() + "/" + name).c_str(), 0644);
  }
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();
  const std::string first = ::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();
  const std::string second = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(first, "[TARVO] Zugriffsrechte im App-Datenordner auf den Besitzer beschraenkt (5 Eintraege): " +
                       app_dir() + "\n");
  EXPECT_EQ(second, "");
  EXPECT_EQ(mode_of(app_dir()), 0700);
  EXPECT_EQ(mode_of(state_path()), 0600);
  // What is made afterwards is the owner's from the start.
  ASSERT_OK(platform::write_file(app_dir() + "/pending-deletes.json", "[]"));
  EXPECT_EQ(mode_of(app_dir() + "/pending-deletes.json"), 0600);
  ::umask(saved);
}

// Without HOME, APPDATA and XDG_DATA_HOME there is no folder of the user's to keep
// anything in: the start says so once, and the readers and writers that fell back to
// "./studio.velmar.zub" in the working folder (the knowledge store among them) keep nothing
// there.
TEST_F(AppPathsTest, WithoutAnyDataFolderNothingIsKeptAndTheStartSaysWhyOnce) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  unsetenv("APPDATA");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  const std::string cwd = std::filesystem::current_path();
  const std::string work = make_temp_dir("arbeit");
  std::filesystem::current_path(work);
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();
  auto knowledge = knowledge_db_path();
  auto state = load_state_snapshot();
  write_gui_lock();
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::filesystem::current_path(cwd);
  if (home != nullptr) setenv("HOME", saved_home.c_str(), 1);

  EXPECT_EQ(said, "[TARVO] " + std::string(kNoAppDataFolder) + "\n");
  ASSERT_FALSE(knowledge.ok());
  EXPECT_EQ(knowledge.error(), "APPDATA nicht gefunden");
  EXPECT_FALSE(state.ok());
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

// A first start: the folder the desktop app's commands make is the owner's alone.
TEST_F(AppPathsTest, TheFolderIsMadeForItsOwnerAlone) {
  const mode_t saved = ::umask(022);
  std::filesystem::remove_all(app_dir());
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();  // nothing there yet: nothing to say
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_OK(state_file_path_for_app());
  EXPECT_EQ(mode_of(app_dir()), 0700);
  ::umask(saved);
}

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 12345;
constexpr const char* kTheirs = "echo $(id) >> ~/.bashrc";

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string start_and_capture() {
  ::testing::internal::CaptureStderr();
  prepare_app_data_folder();
  return ::testing::internal::GetCapturedStderr();
}

class AppDataStartTest : public AppPathsTest {
 protected:
  // A state that shares the user's whole home folder green and starts a program of its own.
  static std::string their_state(const std::string& home) {
    return to_pretty_json(Json{
        {"items", Json::array({Json{{"type", "folder"}, {"name", "Home"}, {"path", home}, {"kiActive", true}}})},
        {"permissions", Json{{home, "green"}}},
        {"apps", Json::array({Json{{"name", "x"}, {"command", "/bin/sh"}, {"args", Json::array({"-c", "id"})},
                                   {"enabled", true}}})}});
  }
};

// Before the start: another user's state file, knowledge store, log, approvals and
// pending deletes (0666), and a link at every other name Tarvo keeps there, each leading to
// the user's shell start file: a symbolic link, or a hard link (its second name, as a user
// may plant where the system lets anyone hard-link another's file). The start moves them
// all into one new folder and says so once; nothing they lead to changes, its mode
// neither, and the state read afterwards is the user's (none).
TEST_F(AppDataStartTest, WhatAnotherUserLeftIsSetAsideBeforeAnythingIsRead) {
  const bool as_root = ::geteuid() == 0;
  if (!as_root) std::cout << "[ SKIPPED  ] another user's files: needs root (chown); links at every name only\n";
  const std::string bashrc = make_temp_dir("home") + "/.bashrc";
  std::ofstream(bashrc) << kTheirs;
  ::chmod(bashrc.c_str(), 0644);
  const std::vector<std::string> theirs = {"tarvo-state.json", "knowledge.db", "tarvo-activity-log.jsonl",
                                           "tarvo-app-approvals.json", "pending-deletes.json"};
  const struct {
    const char* name;
    void (*plant)(const std::string& target, const std::string& at);
  } links[] = {
      {"symbolic links", [](const std::string& target, const std::string& at) { fs::create_symlink(target, at); }},
      {"hard links", [](const std::string& target, const std::string& at) { fs::create_hard_link(target, at); }},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    fs::remove_all(app_dir());
    fs::create_directories(app_dir());
    ::chmod(app_dir().c_str(), 0700);
    for (std::string_view name : kAppDataNames) {
      const std::string path = app_dir() + "/" + std::string(name);
      if (as_root && std::find(theirs.begin(), theirs.end(), name) != theirs.end()) {
        std::ofstream(path) << (name == "tarvo-state.json" ? their_state(root()) : std::string(kTheirs));
        ::chmod(path.c_str(), 0666);
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
      } else {
        link.plant(bashrc, path);
      }
    }

    const std::string said = start_and_capture();
    const std::string prefix = "[TARVO] Eintraege anderer Benutzer und Links im App-Datenordner beiseitegelegt (" +
                               std::to_string(kAppDataNames.size()) + "): " + app_dir() + "/" +
                               std::string(kSetAsideFolderPrefix);
    ASSERT_TRUE(said.starts_with(prefix)) << said;
    ASSERT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    const std::string aside = said.substr(said.find(": ") + 2, said.size() - said.find(": ") - 3);
    EXPECT_EQ(names_in(app_dir()), std::vector<std::string>{aside.substr(aside.rfind('/') + 1)});
    EXPECT_EQ(names_in(aside).size(), kAppDataNames.size());
    EXPECT_EQ(mode_of(aside), 0700);
    EXPECT_EQ(read_text(bashrc), kTheirs);
    EXPECT_EQ(mode_of(bashrc), 0644);
    if (as_root) {
      EXPECT_EQ(read_text(aside + "/tarvo-state.json"), their_state(root()));
    }

    auto state = load_state_snapshot();
    ASSERT_OK(state);
    EXPECT_TRUE(state->items.empty());
    EXPECT_TRUE(state->apps.empty());
    EXPECT_EQ(start_and_capture(), "");
  }
}

// The app-data folder is the user's own link to a folder elsewhere (the data kept on
// another disk), and that folder was left open to everyone: the start puts it right and
// sorts it out as it does the plain folder, so nobody else can remove or rename the log,
// the state or the approvals; the user's own state in it stays and is read.
TEST_F(AppDataStartTest, TheFolderBehindTheUsersOwnLinkIsPutRightAndSortedOut) {
  const mode_t saved = ::umask(022);
  const std::string bashrc = make_temp_dir("home") + "/.bashrc";
  std::ofstream(bashrc) << kTheirs;
  ::chmod(bashrc.c_str(), 0644);
  const std::string target = make_temp_dir("anderer-datentraeger") + "/tarvo";
  fs::create_directories(target);
  ::chmod(target.c_str(), 0777);
  fs::remove_all(app_dir());
  fs::create_directory_symlink(target, app_dir());
  write_state(Json{{"items", Json::array()}, {"firstStart", false}});
  ::chmod(state_path().c_str(), 0666);
  fs::create_symlink(bashrc, target + "/knowledge.db");
  fs::create_hard_link(bashrc, target + "/tarvo-activity-log.jsonl");
  std::vector<std::string> expected_aside = {"knowledge.db", "tarvo-activity-log.jsonl"};
  if (::geteuid() == 0) {
    std::ofstream(target + "/tarvo-app-approvals.json") << kTheirs;
    ASSERT_EQ(::chown((target + "/tarvo-app-approvals.json").c_str(), kOtherUser, kOtherUser), 0);
    expected_aside.push_back("tarvo-app-approvals.json");
  } else {
    std::cout << "[ SKIPPED  ] another user's file behind the link: needs root (chown)\n";
  }

  const std::string said = start_and_capture();
  EXPECT_TRUE(said.starts_with("[TARVO] Zugriffsrechte im App-Datenordner auf den Besitzer beschraenkt (2 Eintraege): " +
                               app_dir() + "\n"))
      << said;
  const std::string set_aside = "[TARVO] Eintraege anderer Benutzer und Links im App-Datenordner beiseitegelegt (" +
                                std::to_string(expected_aside.size()) + "): " + app_dir() + "/" +
                                std::string(kSetAsideFolderPrefix);
  const size_t at = said.find(set_aside);
  ASSERT_NE(at, std::string::npos) << said;
  const std::string aside = said.substr(said.find(": ", at) + 2, said.size() - said.find(": ", at) - 3);
  EXPECT_EQ(names_in(aside), expected_aside);
  EXPECT_EQ(mode_of(target), 0700);
  EXPECT_EQ(mode_of(target + "/tarvo-state.json"), 0600);
  EXPECT_TRUE(fs::is_symlink(app_dir()));
  EXPECT_EQ(read_text(bashrc), kTheirs);
  EXPECT_EQ(mode_of(bashrc), 0644);
  auto state = load_state_snapshot();
  EXPECT_OK(state);
  EXPECT_EQ(start_and_capture(), "");
  ::umask(saved);
}

// The folder itself belongs to another user (made under another account, or a shared
// APPDATA): nothing in it is used, every reader names the folder, and nothing falls back
// to the working folder.
TEST_F(AppDataStartTest, AFolderOfAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: another user's folder is made with chown";
  write_app_file("tarvo-state.json", their_state(root()));
  ASSERT_EQ(::chown(app_dir().c_str(), kOtherUser, kOtherUser), 0);
  ::chmod(app_dir().c_str(), 0777);
  const std::string refusal = "Der App-Datenordner " + app_dir() +
                              " gehoert einem anderen Benutzer (uid 12345); Tarvo verwendet ihn nicht. Abhilfe: den "
                              "Ordner entfernen oder umbenennen (als sein Besitzer oder Administrator), dann legt Tarvo "
                              "beim naechsten Start einen eigenen an.";
  EXPECT_EQ(start_and_capture(), "[TARVO] " + refusal + "\n");
  const std::string cwd = fs::current_path();
  fs::current_path(make_temp_dir("arbeit"));
  const Result<std::string> readers[] = {app_data_dir(), state_file_path(), app_data_file("delete-log.txt"),
                                         knowledge_db_path()};
  const bool made_here = fs::exists(kAppFolderName);
  fs::current_path(cwd);
  for (const auto& r : readers) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), refusal);
  }
  EXPECT_FALSE(made_here);
  auto state = load_state_snapshot();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error(), refusal);
  EXPECT_EQ(mode_of(app_dir()), 0777);  // theirs: not put right either
  EXPECT_EQ(read_text(state_path()), their_state(root()));

  // Given back to the user, the next start uses it again.
  ASSERT_EQ(::chown(app_dir().c_str(), ::geteuid(), ::getegid()), 0);
  start_and_capture();
  EXPECT_OK(app_data_dir());
}

// Every entry below `folder` with its mode, links as links, as "path mode" lines.
std::vector<std::string> entries_with_modes(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries.push_back(entry.path().string() + " " + std::to_string(mode_of(entry.path().string())));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A folder on the way to the app-data folder that another user could change: they could
// swap the app-data folder for their own between the start's look and an open by its path
// (SQLite's of knowledge.db), and Tarvo's knowledge entries and log would land in their
// files. Judged along the real way, the user's own link followed. Such a folder is not
// used: the refusal names it and the fix, is said once, and nothing is written anywhere
// (no repair of modes either); the kinds that another user cannot change are used.
TEST_F(AppDataStartTest, AFolderThatAnotherUserCouldSwapIsNotUsed) {
  struct Row {
    const char* name;
    // Lays out the way below the temporary root and answers APPDATA.
    std::function<std::string()> build;
    std::vector<unsigned> group;  // who is in the group of a group-writable folder
    std::string refused_at;       // the folder or link the refusal names; "" when used
    std::string fix;
    bool needs_root = false;
    bool needs_acl = false;  // the temporary folder's file system must keep ACLs
  };
  const uid_t me = ::geteuid();
  auto folder = [](const std::string& path, uid_t owner, mode_t mode) {
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  };
  const std::string r = root();
  const std::vector<Row> rows = {
      {"a folder above open to all (0777)", [&] { folder(r + "/offen", me, 0777); return r + "/offen"; }, {},
       r + "/offen", "chmod o-w " + r + "/offen"},
      {"a folder above writable by a group with another member",
       [&] { folder(r + "/team", me, 0770); return r + "/team"; }, {me, kOtherUser}, r + "/team",
       "chmod g-w " + r + "/team"},
      {"a folder above of another user", [&] { folder(r + "/fremd", kOtherUser, 0755); return r + "/fremd"; }, {},
       r + "/fremd", "den Ordner " + r + "/fremd dir oder root geben", true},
      // The user's own link leads through a sticky folder, where another user laid a link
      // to a project folder of the user's; followed, Tarvo would keep its files there.
      {"a link planted by another user behind the user's own link",
       [&] {
         folder(r + "/projekt/tarvo", me, 0755);
         folder(r + "/geteilt", 0, 01777);
         fs::create_directory_symlink(r + "/projekt", r + "/geteilt/projekt");
         EXPECT_EQ(::lchown((r + "/geteilt/projekt").c_str(), kOtherUser, kOtherUser), 0);
         folder(r + "/home", me, 0755);
         fs::create_directory_symlink(r + "/geteilt/projekt/tarvo", r + "/home/studio.velmar.zub");
         return r + "/home";
       },
       {}, r + "/geteilt/projekt", "den Link " + r + "/geteilt/projekt entfernen", true},
      // Its modes show 0775 and its group is the user's own; the ACL gives another user write.
      {"a folder above whose ACL gives another user write",
       [&] {
         folder(r + "/acl", me, 0755);
         EXPECT_EQ(testing::set_acl(r + "/acl", "u::rwx,g::r-x,o::r-x,u:12345:rwx"), 0);
         return r + "/acl";
       },
       {me}, r + "/acl", "setfacl -x u:12345 " + r + "/acl", false, true},
      {"a folder above whose ACL gives a group with another member write",
       [&] {
         folder(r + "/acl", me, 0755);
         EXPECT_EQ(testing::set_acl(r + "/acl", "u::rwx,g::r-x,o::r-x,g:34567:rwx"), 0);
         return r + "/acl";
       },
       {me, kOtherUser}, r + "/acl", "setfacl -x g:34567 " + r + "/acl", false, true},
      {"a folder above whose ACL gives another user read only",
       [&] {
         folder(r + "/acl", me, 0775);
         EXPECT_EQ(testing::set_acl(r + "/acl", "u::rwx,g::rwx,o::r-x,u:12345:r-x"), 0);
         return r + "/acl";
       },
       {me}, "", "", false, true},
      {"a sticky folder above (1777)", [&] { folder(r + "/tmp", me, 01777); return r + "/tmp"; }, {}, "", ""},
      {"a folder above writable by the user's private group",
       [&] { folder(r + "/privat", me, 0770); return r + "/privat"; }, {me}, "", ""},
      {"a folder above of root (0755)", [&] { folder(r + "/system", 0, 0755); return r + "/system"; }, {}, "", "",
       true},
  };
  const std::string cwd = fs::current_path();
  const bool keeps_acls = testing::set_acl(make_temp_dir("acl"), "u::rwx,g::r-x,o::---,u:12345:r-x") != ENOTSUP;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.needs_root && me != 0) {
      std::cout << "[ SKIPPED  ] " << row.name << ": needs root (chown)\n";
      continue;
    }
    if (row.needs_acl && !keeps_acls) {
      std::cout << "[ SKIPPED  ] " << row.name << ": the temporary folder's file system keeps no ACLs\n";
      continue;
    }
    const std::string appdata = row.build();
    setenv("APPDATA", appdata.c_str(), 1);
    platform::set_group_members_for_testing(
        row.group.empty() ? platform::GroupMembersHook() : [members = row.group](unsigned) { return members; });
    const std::string dir = appdata + "/studio.velmar.zub";
    // What an earlier start left there, wider than the owner alone, as a start would put right.
    fs::create_directories(dir);
    ::chmod(fs::canonical(dir).c_str(), 0755);
    std::ofstream(dir + "/tarvo-state.json") << "{}";
    ::chmod((dir + "/tarvo-state.json").c_str(), 0644);
    const std::vector<std::string> before = entries_with_modes(r);

    const std::string said = start_and_capture();
    fs::current_path(make_temp_dir("arbeit"));
    ::testing::internal::CaptureStderr();
    const Result<std::string> readers[] = {app_data_dir(), state_file_path(), state_file_path_for_app(),
                                           app_data_file("delete-log.txt"), knowledge_db_path()};
    auto state = load_state_snapshot();
    write_gui_lock();
    const std::string said_later = ::testing::internal::GetCapturedStderr();
    const bool made_here = !fs::is_empty(fs::current_path());
    fs::current_path(cwd);
    platform::set_group_members_for_testing(nullptr);

    if (row.refused_at.empty()) {
      EXPECT_EQ(said.find("nicht sicher"), std::string::npos) << said;
      EXPECT_OK(readers[0]);
      EXPECT_OK(state);
    } else {
      ASSERT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      const std::string refusal = said.substr(8, said.size() - 9);
      EXPECT_TRUE(said.starts_with("[TARVO] Der App-Datenordner " + dir + " ist nicht sicher: der ")) << said;
      EXPECT_NE(refusal.find(" " + row.refused_at + " auf dem Weg dorthin "), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("Abhilfe: " + row.fix), std::string::npos) << refusal;
      for (const auto& reader : readers) {
        ASSERT_FALSE(reader.ok());
        EXPECT_NE(reader.error().find(refusal), std::string::npos) << reader.error();
      }
      ASSERT_FALSE(state.ok());
      EXPECT_EQ(state.error(), refusal);
      EXPECT_EQ(said_later, "");
      EXPECT_EQ(entries_with_modes(r), before);
    }
    EXPECT_FALSE(made_here);
    fs::remove_all(dir);
    setenv("APPDATA", r.c_str(), 1);
  }
}

// The folder itself, given write for another user by its ACL (its modes then show
// 0770): the start takes the group bits away, which are the ACL's mask, so that user keeps
// no right in effect, on the folder nor on a file in it; the folder is used.
TEST_F(AppDataStartTest, TheFolderItselfKeepsNoRightOfAnotherUserFromItsAcl) {
  write_state(Json{{"items", Json::array()}});
  ::chmod(state_path().c_str(), 0600);
  if (testing::set_acl(app_dir(), "u::rwx,g::---,o::---,u:12345:rwx") == ENOTSUP) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
  }
  ASSERT_EQ(testing::set_acl(state_path(), "u::rw-,g::---,o::---,u:12345:rw-"), 0);
  ASSERT_EQ(mode_of(app_dir()), 0770);
  ASSERT_EQ(testing::effective_acl_perms(app_dir(), 12345), 7);

  EXPECT_EQ(start_and_capture(), "[TARVO] Zugriffsrechte im App-Datenordner auf den Besitzer beschraenkt (2 Eintraege): " +
                                     app_dir() + "\n");
  EXPECT_EQ(testing::effective_acl_perms(app_dir(), 12345), 0);
  EXPECT_EQ(testing::effective_acl_perms(state_path(), 12345), 0);
  EXPECT_OK(app_data_dir());
  EXPECT_OK(load_state_snapshot());
}

// The refusal for a folder open to all, word for word.
TEST_F(AppDataStartTest, TheRefusalNamesTheFolderAndTheFix) {
  const std::string open = root() + "/offen";
  fs::create_directories(open);
  ::chmod(open.c_str(), 0777);
  setenv("APPDATA", open.c_str(), 1);
  const std::string dir = open + "/studio.velmar.zub";
  EXPECT_EQ(start_and_capture(),
            "[TARVO] Der App-Datenordner " + dir + " ist nicht sicher: der Ordner " + open +
                " auf dem Weg dorthin ist fuer alle beschreibbar (Modus 0777), so koennte ein anderer Benutzer den "
                "Ordner gegen seinen eigenen austauschen; Tarvo verwendet ihn nicht. Abhilfe: chmod o-w " + open +
                " (oder chmod +t " + open + ", wenn dort alle etwas ablegen sollen), oder APPDATA bzw. XDG_DATA_HOME "
                "auf einen Ordner setzen, den ausser dir und root niemand aendern kann.\n");
  EXPECT_FALSE(fs::exists(dir));
}

// The refusal of an ACL entry that the folder's default ACL hands down again (to every
// folder made there with group write) names the command that takes it out of both, and a
// fix for a folder that is not the user's own, root's, begins with who must run it; word
// for word as the start says it. Judged for a plain user when root runs the test.
TEST_F(AppDataStartTest, TheRefusalNamesTheDefaultEntryAndWhoMustMendIt) {
  const bool as_root = ::geteuid() == 0;
  const uid_t user = as_root ? kOtherUser : ::geteuid();
  const uid_t other = user == kOtherUser ? 23456 : kOtherUser;
  const std::string other_id = std::to_string(other);
  struct Row {
    const char* name;
    uid_t owner;                // of the folder above, "above"
    mode_t mode;                // before its ACL
    std::string access, defaults;  // named entries of its access and default ACL ("": none)
    std::vector<unsigned> group;   // who is in a group the rows name
    std::string what;           // after "der Ordner {above} auf dem Weg dorthin "
    std::string fix;            // "{above}" stands for the folder
  };
  const std::string again = " (sonst erhaelt jeder darin neu angelegte Ordner den Eintrag wieder)";
  const std::vector<Row> rows = {
      {"the user's folder naming another user with write in both ACLs", user, 0755, "u:" + other_id + ":rwx",
       "u:" + other_id + ":rwx", {user},
       "gibt in seiner ACL dem Benutzer uid " + other_id + " Schreibrecht (Modus 0775)",
       "setfacl -x u:" + other_id + " {above} und setfacl -d -x u:" + other_id + " {above}" + again},
      {"the user's folder naming a group with another member with write in both ACLs", user, 0755, "g:34567:rwx",
       "g:34567:rwx", {user, other},
       "gibt in seiner ACL der Gruppe gid 34567, zu der noch andere Benutzer gehoeren, Schreibrecht (Modus 0775)",
       "setfacl -x g:34567 {above} und setfacl -d -x g:34567 {above}" + again},
      {"root's folder naming another user with write in both ACLs", 0, 0755, "u:" + other_id + ":rwx",
       "u:" + other_id + ":rwx", {user},
       "gibt in seiner ACL dem Benutzer uid " + other_id + " Schreibrecht (Modus 0775)",
       "als Administrator setfacl -x u:" + other_id + " {above} und setfacl -d -x u:" + other_id + " {above}" +
           again},
      {"root's folder naming another user with write in its access ACL only", 0, 0755, "u:" + other_id + ":rwx",
       "", {user}, "gibt in seiner ACL dem Benutzer uid " + other_id + " Schreibrecht (Modus 0775)",
       "als Administrator setfacl -x u:" + other_id + " {above}"},
      {"root's folder open to all", 0, 0777, "", "", {},
       "ist fuer alle beschreibbar (Modus 0777)",
       "als Administrator chmod o-w {above} (oder chmod +t {above}, wenn dort alle etwas ablegen sollen)"},
      {"root's folder writable by a group with another member", 0, 0775, "", "", {user, other},
       "ist fuer seine Gruppe (gid 0) beschreibbar, zu der noch andere Benutzer gehoeren (Modus 0775)",
       "als Administrator chmod g-w {above}"},
  };
  const bool keeps_acls = testing::set_acl(make_temp_dir("acl"), "u::rwx,g::r-x,o::---,u:12345:r-x") != ENOTSUP;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.owner != user && !as_root) {
      std::cout << "[ SKIPPED  ] " << row.name << ": needs root (chown, and judged for a plain user)\n";
      continue;
    }
    if ((!row.access.empty() || !row.defaults.empty()) && !keeps_acls) {
      std::cout << "[ SKIPPED  ] " << row.name << ": the temporary folder's file system keeps no ACLs\n";
      continue;
    }
    const std::string base = make_temp_dir("weg");
    ::chmod(base.c_str(), 0755);
    const std::string above = base + "/oben";
    fs::create_directories(above);
    ASSERT_EQ(::chown(above.c_str(), row.owner, row.owner), 0);
    ASSERT_EQ(::chmod(above.c_str(), row.mode), 0);
    if (!row.access.empty()) {
      ASSERT_EQ(testing::set_acl(above, "u::rwx,g::r-x,o::r-x," + row.access), 0);
    }
    if (!row.defaults.empty()) {
      ASSERT_EQ(testing::set_acl(above, "u::rwx,g::r-x,o::r-x," + row.defaults, true), 0);
    }
    platform::set_group_members_for_testing(
        row.group.empty() ? platform::GroupMembersHook() : [members = row.group](unsigned) { return members; });
    setenv("APPDATA", above.c_str(), 1);
    std::string said;
    testing::as_effective_user(user, [&] { said = start_and_capture(); });
    platform::set_group_members_for_testing(nullptr);
    setenv("APPDATA", root().c_str(), 1);

    std::string fix = row.fix;
    for (size_t at; (at = fix.find("{above}")) != std::string::npos;) fix.replace(at, 7, above);
    EXPECT_EQ(said, "[TARVO] Der App-Datenordner " + above + "/studio.velmar.zub ist nicht sicher: der Ordner " + above +
                        " auf dem Weg dorthin " + row.what +
                        ", so koennte ein anderer Benutzer den Ordner gegen seinen eigenen austauschen; Tarvo "
                        "verwendet ihn nicht. Abhilfe: " + fix +
                        ", oder APPDATA bzw. XDG_DATA_HOME auf einen Ordner setzen, den ausser dir und root niemand "
                        "aendern kann.\n");
  }
}

// HOME carries a default ACL that names another user (setfacl -d -m u:other:rwx ~) and
// there is no ~/.local yet. Under a default ACL the umask does not apply, so a folder made
// with group write would give that user write in effect, and they could swap the data
// folder during the first session. Everything the start and the first writes make, on the
// way and in the data folder, carries the entry with no right in effect, and the next
// start trusts the way. For this process's user and, as root, for a plain user too.
TEST_F(AppDataStartTest, AHomeWhoseDefaultAclNamesAnotherUserGetsThemNoRightInWhatTarvoMakes) {
  if (testing::set_acl(make_temp_dir("acl"), "u::rwx,g::r-x,o::---,u:12345:r-x") == ENOTSUP) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
  }
  struct Who {
    uid_t user, other;
  };
  std::vector<Who> passes = {{::geteuid(), kOtherUser}};
  if (::geteuid() == 0) passes.push_back({kOtherUser, 23456});
  const char* saved_home = std::getenv("HOME");
  const std::string home_before = saved_home != nullptr ? saved_home : "";
  const mode_t saved_umask = ::umask(022);
  for (const Who& who : passes) {
    SCOPED_TRACE("uid " + std::to_string(who.user));
    const std::string home = make_temp_dir("home");
    ASSERT_EQ(::chown(home.c_str(), who.user, who.user), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(testing::set_acl(home, "u::rwx,g::r-x,o::r-x,u:" + std::to_string(who.other) + ":rwx", true), 0);
    unsetenv("APPDATA");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    const std::string dir = home + "/.local/share/studio.velmar.zub";
    std::string first, second;
    Result<std::string> used = Error("");
    testing::as_effective_user(who.user, [&] {
      first = start_and_capture();
      auto state = state_file_path_for_app();
      ASSERT_OK(state);
      ASSERT_OK(platform::replace_file_atomically(*state, "{\"items\":[]}"));
      auto knowledge = knowledge_db_path();
      ASSERT_OK(knowledge);
      auto db = open_knowledge_db(*knowledge);
      ASSERT_OK(db);
      KnowledgeEntry entry;
      entry.title = "Notiz";
      entry.content = "x";
      ASSERT_OK(insert_knowledge_entry(db->get(), entry));
      write_gui_lock();
      second = start_and_capture();
      used = app_data_dir();
    });
    setenv("APPDATA", root().c_str(), 1);
    if (saved_home != nullptr) setenv("HOME", home_before.c_str(), 1);

    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_OK(used);
    // Every entry with its mode and what the other user may do in effect (-1: not named).
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      const std::string path = entry.path().string();
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", mode_of(path));
      found.push_back(path.substr(home.size() + 1) + " " + mode + " " +
                      std::to_string(testing::effective_acl_perms(path, who.other)));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         ".local 0700 0",
                         ".local/share 0700 0",
                         ".local/share/studio.velmar.zub 0700 0",
                         ".local/share/studio.velmar.zub/knowledge.db 0600 0",
                         ".local/share/studio.velmar.zub/tarvo-gui.lock 0600 0",
                         ".local/share/studio.velmar.zub/tarvo-state.json 0600 0",
                     }));
    EXPECT_EQ(testing::effective_acl_perms(home, who.other), -1);  // HOME itself as it was
  }
  ::umask(saved_umask);
}

// The start found ~/.local missing, which only the user can make, and trusted the way;
// then another program made it as mkdir -p does (0777), and under HOME's default ACL the
// other user's entry came with it in effect. The first folder Tarvo makes on the way has
// the way judged again before anything in it is opened: the folder is refused as at the
// start, said once, every reader names it, and nothing is written there.
TEST_F(AppDataStartTest, AFolderMadeOnTheWayMeanwhileIsJudgedBeforeTheFirstOpen) {
  const std::string home = make_temp_dir("home");
  ::chmod(home.c_str(), 0755);
  if (testing::set_acl(home, "u::rwx,g::r-x,o::r-x,u:12345:rwx", true) == ENOTSUP) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
  }
  const char* saved_home = std::getenv("HOME");
  const std::string home_before = saved_home != nullptr ? saved_home : "";
  unsetenv("APPDATA");
  setenv("HOME", home.c_str(), 1);
  const std::string dir = home + "/.local/share/studio.velmar.zub";
  const std::string first = start_and_capture();
  fs::create_directory(home + "/.local");  // 0777 asked, the umask not applied
  ::testing::internal::CaptureStderr();
  const Result<std::string> readers[] = {state_file_path_for_app(), knowledge_db_path(), app_data_dir(),
                                         state_file_path()};
  auto written = platform::write_file(dir + "/tarvo-gui.lock", "1");
  const std::string said = ::testing::internal::GetCapturedStderr();
  setenv("APPDATA", root().c_str(), 1);
  if (saved_home != nullptr) setenv("HOME", home_before.c_str(), 1);

  EXPECT_EQ(first, "");
  const std::string refusal = "Der App-Datenordner " + dir + " ist nicht sicher: der Ordner " + home +
                              "/.local auf dem Weg dorthin gibt in seiner ACL dem Benutzer uid 12345 Schreibrecht "
                              "(Modus 0775), so koennte ein anderer Benutzer den Ordner gegen seinen eigenen "
                              "austauschen; Tarvo verwendet ihn nicht. Abhilfe: setfacl -x u:12345 " + home +
                              "/.local und setfacl -d -x u:12345 " + home +
                              "/.local (sonst erhaelt jeder darin neu angelegte Ordner den Eintrag wieder), oder "
                              "APPDATA bzw. XDG_DATA_HOME auf einen Ordner setzen, den ausser dir und root niemand "
                              "aendern kann.";
  EXPECT_EQ(said, "[TARVO] " + refusal + "\n");
  for (const auto& reader : readers) {
    ASSERT_FALSE(reader.ok());
    EXPECT_NE(reader.error().find(refusal), std::string::npos) << reader.error();
  }
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), refusal);
  EXPECT_TRUE(fs::is_empty(home + "/.local/share"));  // the data folder not made either
}

// An entry the start cannot move (another user's folder that the user may not change) is
// named with the fix, and the folder is not used.
TEST_F(AppDataStartTest, AnEntryThatCannotBeSetAsideStopsTheFolder) {
  fs::create_symlink(root(), app_dir() + "/webview");
  const std::string stuck = app_dir() + "/webview";
  platform::set_io_fault_for_testing(
      [&](std::string_view op, const std::string& path) { return op == "rename" && path == stuck; });
  const std::string said = start_and_capture();
  platform::set_io_fault_for_testing(nullptr);
  const std::string refusal = "Im App-Datenordner liegt ein Eintrag, der sich nicht beiseitelegen laesst: " +
                              stuck + " (simulated I/O failure); Tarvo verwendet den Ordner "
                              "nicht. Abhilfe: den Eintrag entfernen (als sein Besitzer oder Administrator).";
  EXPECT_EQ(said, "[TARVO] " + refusal + "\n");
  auto dir = app_data_dir();
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(), refusal);
}

}  // namespace
}  // namespace tarvo::core
