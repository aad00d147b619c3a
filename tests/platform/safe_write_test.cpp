// Writing below an opened folder: each name is one level that is never followed when it
// is a link, folders are created on the way, and a replaced file keeps its mode while a
// link at its name is replaced, not written through.
#include "platform/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace tarvo::platform
