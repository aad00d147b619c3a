// A folder marked private: under the usual umask 022 every writer of the platform makes
// what it creates there the owner's alone, while the same writers outside keep the usual
// modes; and the repair of a folder made before with wider modes, which never changes
// anything through a link.
#include "platform/private_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/kept_file.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "platform/shared_log.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

// The permission bits of what the path names itself (a link as the link), or -1.
int mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

class PrivateFolderTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    saved_umask_ = ::umask(022);
    base_ = make_temp_dir("private");
    private_ = base_ + "/studio.velmar.zub";
    open_ = base_ + "/offen";
    fs::create_directories(open_);
    mark_private_folder(private_);
  }
  void TearDown() override {
    ::umask(saved_umask_);
    AppDataTest::TearDown();
  }

  void make(const std::string& path, int mode) {
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
  }

  mode_t saved_umask_ = 0;
  std::string base_, private_, open_;
};

struct Writer {
  const char* name;
  std::function<bool(const std::string& folder)> write;  // writes "<folder>/<name>"
  int private_mode;
  int usual_mode;
};

// Each writer makes a file named after itself in the folder it is given.
TEST_F(PrivateFolderTest, EveryWriterMakesFilesThereTheOwnersAlone) {
  const Writer writers[] = {
      {"write_file", [](const std::string& d) { return write_file(d + "/write_file", "x").ok(); }, 0600, 0644},
      {"replace_file_atomically",
       [](const std::string& d) { return replace_file_atomically(d + "/replace_file_atomically", "x").ok(); }, 0600,
       0644},
      {"check_appendable", [](const std::string& d) { return check_appendable(d + "/check_appendable").ok(); }, 0600,
       0644},
      {"create_file_if_missing",
       [](const std::string& d) { return create_file_if_missing(d + "/create_file_if_missing").ok(); }, 0600, 0644},
      {"append_line", [](const std::string& d) { return append_line(d + "/append_line", "x").ok(); }, 0600, 0644},
      {"lock file", [](const std::string& d) { return ExclusiveFileLock::acquire(d + "/lock file").ok(); }, 0600,
       0644},
      {"kept file",
       [](const std::string& d) {
         KeptFile kept;
         return kept.open_and_read(d + "/kept file").ok();
       },
       0600, 0644},
      {"made executable",
       [](const std::string& d) {
         if (!write_file(d + "/made executable", "x").ok()) return false;
         auto opened = open_file(d + "/made executable", OpenFor::kReading);
         return opened.ok() && set_opened_file_mode(*opened, 0755).ok();
       },
       0700, 0755},
      {"folders", [](const std::string& d) { return create_directories(d + "/folders/below").ok(); }, 0700, 0755},
  };
  ASSERT_OK(create_directories(private_));
  EXPECT_EQ(mode_of(private_), 0700);
  for (const Writer& w : writers) {
    ASSERT_TRUE(w.write(private_)) << w.name;
    ASSERT_TRUE(w.write(open_)) << w.name;
    EXPECT_EQ(mode_of(private_ + "/" + w.name), w.private_mode) << w.name;
    EXPECT_EQ(mode_of(open_ + "/" + w.name), w.usual_mode) << w.name;
  }
  EXPECT_EQ(mode_of(private_ + "/folders/below"), 0700);
}

// The folder and the path of a file are often spelled differently ("//", "/./", a
// relative APPDATA); a folder made with its parents gets 0700 only from the marked one down.
TEST_F(PrivateFolderTest, SpellingsOfThePathAndFoldersAboveIt) {
  const std::string deeper = base_ + "/neu/studio.velmar.zub";
  mark_private_folder(deeper + "/");
  ASSERT_OK(create_directories(base_ + "//neu/./studio.velmar.zub/sub"));
  EXPECT_EQ(mode_of(base_ + "/neu"), 0755);
  EXPECT_EQ(mode_of(deeper), 0700);
  EXPECT_EQ(mode_of(deeper + "/sub"), 0700);
  ASSERT_OK(write_file(base_ + "/neu//studio.velmar.zub/./a.json", "x"));
  EXPECT_EQ(mode_of(deeper + "/a.json"), 0600);

  const std::string cwd = fs::current_path().string();
  fs::current_path(base_);
  mark_private_folder("relativ/studio.velmar.zub");
  const bool made = create_directories("relativ/studio.velmar.zub").ok() &&
                    write_file(base_ + "/relativ/studio.velmar.zub/b.json", "x").ok();
  fs::current_path(cwd);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(base_ + "/relativ/studio.velmar.zub"), 0700);
  EXPECT_EQ(mode_of(base_ + "/relativ/studio.velmar.zub/b.json"), 0600);

  // A name that merely begins like the folder is not in it.
  ASSERT_OK(write_file(base_ + "/neu/studio.velmar.zub-key.txt", "x"));
  EXPECT_EQ(mode_of(base_ + "/neu/studio.velmar.zub-key.txt"), 0644);
  EXPECT_FALSE(lies_in_private_folder(base_ + "/neu/studio.velmar.zub-key.txt"));
  EXPECT_TRUE(lies_in_private_folder(deeper));
}

// A file written again after someone widened its mode is the owner's alone once more.
TEST_F(PrivateFolderTest, AReplacedFileKeepsNoWiderMode) {
  ASSERT_OK(create_directories(private_));
  make(private_ + "/tarvo-state.json", 0644);
  make(open_ + "/tarvo-state.json", 0640);
  ASSERT_OK(replace_file_atomically(private_ + "/tarvo-state.json", "{}"));
  ASSERT_OK(replace_file_atomically(open_ + "/tarvo-state.json", "{}"));
  EXPECT_EQ(mode_of(private_ + "/tarvo-state.json"), 0600);
  EXPECT_EQ(mode_of(open_ + "/tarvo-state.json"), 0640);
}

TEST_F(PrivateFolderTest, RepairTakesGroupAndOthersAwayOnlyFromOwnEntriesNotThroughLinks) {
  fs::create_directories(private_ + "/webview/data");
  ::chmod(private_.c_str(), 0755);
  ::chmod((private_ + "/webview").c_str(), 0755);
  make(private_ + "/tarvo-state.json", 0644);
  make(private_ + "/knowledge.db", 0664);
  make(private_ + "/cloudflared", 0755);
  make(private_ + "/schon-privat.json", 0600);
  make(private_ + "/webview/data/tiefer.txt", 0644);
  // Links lead out of the folder: what they lead to is never changed.
  make(open_ + "/ziel.txt", 0644);
  fs::create_directories(open_ + "/ziel-ordner");
  fs::create_symlink(open_ + "/ziel.txt", private_ + "/verweis.txt");
  fs::create_symlink(open_ + "/ziel-ordner", private_ + "/verweis-ordner");
  ASSERT_EQ(::mkfifo((private_ + "/fifo").c_str(), 0644), 0);

  auto changed = restrict_private_folder(private_);
  ASSERT_OK(changed);
  // The folder, the state file, the store, the tunnel client and webview/.
  EXPECT_EQ(*changed, 5u);
  const std::pair<std::string, int> modes[] = {
      {private_, 0700},
      {private_ + "/tarvo-state.json", 0600},
      {private_ + "/knowledge.db", 0600},
      {private_ + "/cloudflared", 0700},  // still runs for its owner
      {private_ + "/schon-privat.json", 0600},
      {private_ + "/webview", 0700},
      {private_ + "/webview/data/tiefer.txt", 0644},  // not visited: webview/ closes it off
      {private_ + "/fifo", 0644},                     // not a file of ours
      {open_ + "/ziel.txt", 0644},
      {open_ + "/ziel-ordner", 0755},
  };
  for (const auto& [path, mode] : modes) EXPECT_EQ(mode_of(path), mode) << path;

  auto again = restrict_private_folder(private_);
  ASSERT_OK(again);
  EXPECT_EQ(*again, 0u);
}

TEST_F(PrivateFolderTest, RepairOfAMissingFolderOrALinkChangesNothing) {
  auto missing = restrict_private_folder(private_);
  ASSERT_OK(missing);
  EXPECT_EQ(*missing, 0u);

  make(open_ + "/tarvo-state.json", 0644);
  fs::create_symlink(open_, private_);
  auto linked = restrict_private_folder(private_);
  ASSERT_OK(linked);
  EXPECT_EQ(*linked, 0u);
  EXPECT_EQ(mode_of(open_), 0755);
  EXPECT_EQ(mode_of(open_ + "/tarvo-state.json"), 0644);
}

}  // namespace
}  // namespace tarvo::platform
