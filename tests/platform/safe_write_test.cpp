// Writing below an opened folder: each name is one level that is never followed when it
// is a link, folders are created on the way, and a replaced file keeps its mode while a
// link at its name is replaced, not written through; what killed writes left is cleared
// only from a folder that holds nothing else.
#include "platform/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

class SafeWriteTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    base_ = fs::canonical(make_temp_dir("write")).string();
    fs::create_directories(base_ + "/share/sub");
    fs::create_directories(base_ + "/outside");
    std::ofstream(base_ + "/share/file.txt") << "inside";
    std::ofstream(base_ + "/outside/b.txt") << "outside";
    fs::create_symlink(base_ + "/outside", base_ + "/share/dirlink");
    fs::create_symlink(base_ + "/outside/b.txt", base_ + "/share/filelink");
    auto share = open_file(base_ + "/share", OpenFor::kReading);
    ASSERT_OK(share);
    share_.emplace(std::move(share).value());
  }
  void TearDown() override {
    set_io_fault_for_testing(nullptr);
    AppDataTest::TearDown();
  }
  std::string base_;
  std::optional<OpenedFile> share_;
};

TEST_F(SafeWriteTest, OpensAndCreatesOneLevelAtATimeNeverThroughALink) {
  auto file = open_entry_in(*share_, "file.txt", OpenFor::kReading);
  ASSERT_OK(file);
  EXPECT_EQ(file->real_path(), base_ + "/share/file.txt");

  struct Case {
    std::vector<std::string> names;
    const char* error;  // nullptr: opened
  };
  const Case cases[] = {
      {{}, nullptr},
      {{"sub"}, nullptr},
      {{"neu", "tiefer"}, nullptr},  // created on the way
      {{"dirlink"}, "Too many levels of symbolic links"},
      {{"dirlink", "x"}, "Too many levels of symbolic links"},
      {{"file.txt"}, "Not a directory"},
      {{".."}, "Invalid argument"},
      {{"a/b"}, "Invalid argument"},
      {{""}, "Invalid argument"},
  };
  for (const Case& c : cases) {
    auto folder = make_folders_in(*share_, c.names);
    std::string joined = base_ + "/share";
    for (const auto& name : c.names) joined += "/" + name;
    if (c.error == nullptr) {
      ASSERT_OK(folder) << joined;
      EXPECT_EQ(folder->real_path(), joined);
      EXPECT_EQ(folder->kind(), OpenedKind::kDirectory);
    } else {
      ASSERT_FALSE(folder.ok()) << joined;
      EXPECT_EQ(folder.error(), c.error) << joined;
    }
  }
  EXPECT_FALSE(fs::exists(base_ + "/outside/x"));
  auto link = open_entry_in(*share_, "filelink", OpenFor::kReading);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error(), "Too many levels of symbolic links");
}

TEST_F(SafeWriteTest, ReplacesByRenameKeepingTheModeAndNeverFollowingALink) {
  ::chmod((base_ + "/share/file.txt").c_str(), 0600);
  auto written = replace_file_in(*share_, "file.txt", "neu");
  ASSERT_OK(written);
  EXPECT_EQ(testing::file_text(base_ + "/share/file.txt"), "neu");
  // The identity answered is the file now under the name.
  struct stat now {};
  ASSERT_EQ(::stat((base_ + "/share/file.txt").c_str(), &now), 0);
  EXPECT_EQ(*written, (FileIdentity{static_cast<uint64_t>(now.st_dev), static_cast<uint64_t>(now.st_ino)}));
  EXPECT_EQ(fs::status(base_ + "/share/file.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_OK(replace_file_in(*share_, "filelink", "ersetzt"));
  EXPECT_FALSE(fs::is_symlink(base_ + "/share/filelink"));
  EXPECT_EQ(testing::file_text(base_ + "/share/filelink"), "ersetzt");
  EXPECT_EQ(testing::file_text(base_ + "/outside/b.txt"), "outside");

  ASSERT_OK(replace_file_in(*share_, "frisch.txt", ""));
  EXPECT_EQ(testing::file_text(base_ + "/share/frisch.txt"), "");

  auto folder = replace_file_in(*share_, "sub", "x");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory");

  set_io_fault_for_testing([](std::string_view op, const std::string&) { return op == "replace"; });
  auto failed = replace_file_in(*share_, "file.txt", "kaputt");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(testing::file_text(base_ + "/share/file.txt"), "neu");
  // No scratch file stays behind after any of the above.
  for (const auto& entry : fs::directory_iterator(base_ + "/share")) {
    EXPECT_EQ(entry.path().filename().string().find(".tarvo-"), std::string::npos) << entry.path();
  }
}

// A staged file is known (its identity) before it touches the name: until it is put in
// place the old file stays the very same file, and whatever ends the staging leaves no
// scratch file behind.
TEST_F(SafeWriteTest, AStagedFileTakesTheNameOnlyWhenPutInPlace) {
  const std::string file = base_ + "/share/file.txt";
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // between staging and the end
    bool place;                       // else the staged file is dropped
    const char* error;                // nullptr: placed, or dropped
    StagedName rule = StagedName::kReplaces;
  };
  const Case cases[] = {
      {"put in place", [] {}, true, nullptr},
      // Staged for a new name, it never replaces what has the name.
      {"only new, while a file has the name", [] {}, true,
       "Unter diesem Namen steht bereits ein Eintrag (etwa eine Datei, die ein anderes Programm gerade angelegt hat); "
       "er wird nicht ueberschrieben",
       StagedName::kNewOnly},
      {"dropped", [] {}, false, nullptr},
      {"the rename fails", [] {
         set_io_fault_for_testing([](std::string_view op, const std::string&) { return op == "scratch_rename"; });
       }, true, "simulated I/O failure"},
      // Nothing the name holds by then is replaced but a file or link.
      {"a folder put at the name meanwhile", [&] {
         fs::remove(file);
         fs::create_directory(file);
       }, true, "Is a directory"},
  };
  const auto identity_at = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  };
  const auto scratch_files = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(base_ + "/share")) {
      count += entry.path().filename().string().starts_with(".tarvo-") ? 1 : 0;
    }
    return count;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    std::ofstream(file) << "alt";
    ::chmod(file.c_str(), 0640);
    const FileIdentity old = identity_at(file);

    std::optional<StagedFile> staged;
    {
      // The folder it was staged in may close before the staged file ends.
      auto folder = open_file(base_ + "/share", OpenFor::kReading);
      ASSERT_OK(folder);
      auto made = stage_file_in(*folder, "file.txt", "neu", c.rule);
      ASSERT_OK(made);
      staged.emplace(std::move(made).value());
    }
    EXPECT_EQ(testing::file_text(file), "alt");
    EXPECT_EQ(identity_at(file), old);
    EXPECT_NE(staged->identity(), old);
    EXPECT_EQ(scratch_files(), 1);

    c.meanwhile();
    if (c.place) {
      auto placed = staged->put_in_place();
      set_io_fault_for_testing(nullptr);
      if (c.error == nullptr) {
        ASSERT_OK(placed);
        EXPECT_EQ(*placed, staged->identity());
        EXPECT_EQ(identity_at(file), staged->identity());
        EXPECT_EQ(testing::file_text(file), "neu");
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        auto again = staged->put_in_place();
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error(), "Invalid argument");
      } else {
        ASSERT_FALSE(placed.ok());
        EXPECT_EQ(placed.error(), c.error);
      }
    }
    staged.reset();
    if (!c.place || (c.error != nullptr && fs::is_regular_file(file))) {
      EXPECT_EQ(testing::file_text(file), "alt");
      EXPECT_EQ(identity_at(file), old);
    }
    EXPECT_EQ(scratch_files(), 0);
  }
}

// What a killed writer leaves in a folder is its scratch files, and folders of the names it
// makes holding only those: that much is cleared, and only when it is all there is. A file
// of any other name, a link, a scratch file whose write still runs (its writer holds its
// lock), a folder of another name (the user's own empty "2024/jan") or another user's keeps
// the folder as it is, every leftover included.
TEST_F(SafeWriteTest, ClearsAFolderOnlyOfWhatKilledWritesLeft) {
  const std::string folder = base_ + "/share/reste";
  const std::string scratch = ".tarvo-write-0123456789abcdef";
  const auto put = [&](const std::string& relative) {
    fs::create_directories(fs::path(folder + "/" + relative).parent_path());
    std::ofstream(folder + "/" + relative) << "x";
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool cleared;
    bool as_root = false;  // gives an entry to another user (uid 65534)
  };
  std::optional<Descriptor> running;  // a write in progress: its scratch file, locked
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"scratch files", [&] { put(scratch); put(".tarvo-write-fedcba9876543210"); }, true},
      {"scratch files in folders below", [&] { put("a_Backup/b_Backup/" + scratch); fs::create_directories(folder + "/leer_Backup"); },
       true},
      {"the user's own empty folders", [&] { fs::create_directories(folder + "/2024/jan"); }, false},
      {"an empty folder of the user's beside a maker's", [&] {
         put("a_Backup/" + scratch);
         fs::create_directories(folder + "/a_Backup/leer");
       }, false},
      {"another user's empty folder of a maker's name", [&] {
         fs::create_directories(folder + "/a_Backup");
         ASSERT_EQ(::chown((folder + "/a_Backup").c_str(), 65534, 65534), 0);
       }, false, true},
      {"a file of the user's beside", [&] { put(scratch); put("notiz.txt"); }, false},
      {"a file of the user's further down", [&] { put(scratch); put("a_Backup/notiz.txt"); }, false},
      {"a name that merely looks like one", [&] { put(".tarvo-write-0123"); }, false},
      {"a link of a scratch file's name", [&] {
         fs::create_directories(folder);
         fs::create_symlink(base_ + "/outside/b.txt", folder + "/" + scratch);
       }, false},
      {"a link to a folder", [&] { put(scratch); fs::create_directory_symlink(base_ + "/outside", folder + "/weg"); }, false},
      {"a scratch file still being written", [&] {
         put(scratch);
         running.emplace(::open((folder + "/" + scratch).c_str(), O_RDONLY | O_CLOEXEC));
         ASSERT_EQ(::flock(running->fd(), LOCK_EX | LOCK_NB), 0);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_root && ::geteuid() != 0) continue;
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.arrange();
    std::vector<std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) before.push_back(entry.path().string());
    auto opened = open_file(folder, OpenFor::kReading);
    ASSERT_OK(opened);
    auto cleared = remove_scratch_leftovers_in(*opened, [](std::string_view name) { return name.ends_with("_Backup"); });
    running.reset();
    ASSERT_OK(cleared);
    EXPECT_EQ(*cleared, c.cleared);
    std::vector<std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) after.push_back(entry.path().string());
    if (c.cleared) {
      EXPECT_TRUE(after.empty());
    } else {
      EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(testing::file_text(base_ + "/outside/b.txt"), "outside");
  }
}

}  // namespace
}  // namespace tarvo::platform
