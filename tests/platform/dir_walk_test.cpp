// list_directory: entry kinds with and without links, and the folder's identity, which is
// the same whichever name (or link) the folder is opened by.
#include "platform/dir_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/app_data_fixture.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

class DirWalkTest : public testing::AppDataTest {};

TEST_F(DirWalkTest, KindsAndIdentity) {
  const std::string base = fs::canonical(make_temp_dir("walk")).string();
  fs::create_directories(base + "/dir/sub");
  std::ofstream(base + "/dir/file.txt") << "x";
  fs::create_symlink("sub", base + "/dir/to-sub");
  fs::create_symlink("file.txt", base + "/dir/to-file");
  fs::create_symlink("nothing", base + "/dir/broken");
  fs::create_symlink("loop", base + "/dir/loop");

  Result<DirListing> listing = list_directory(base + "/dir");
  ASSERT_TRUE(listing.ok()) << listing.error();
  std::map<std::string, std::pair<bool, EntryKind>> kinds;
  for (const DirEntry& e : listing->entries) kinds[e.name] = {e.is_link, e.kind};
  const std::map<std::string, std::pair<bool, EntryKind>> expected = {
      {"sub", {false, EntryKind::kDirectory}},     {"file.txt", {false, EntryKind::kFile}},
      {"to-sub", {true, EntryKind::kDirectory}},   {"to-file", {true, EntryKind::kFile}},
      {"broken", {true, EntryKind::kMissing}},     {"loop", {true, EntryKind::kMissing}},
  };
  EXPECT_EQ(kinds, expected);

  Result<DirListing> sub = list_directory(base + "/dir/sub");
  Result<DirListing> via_link = list_directory(base + "/dir/to-sub");
  ASSERT_TRUE(sub.ok() && via_link.ok());
  EXPECT_EQ(sub->identity, via_link->identity);
  EXPECT_NE(sub->identity, listing->identity);
  EXPECT_TRUE(sub->entries.empty());
}

TEST_F(DirWalkTest, NoFolder) {
  const std::string base = make_temp_dir("walk");
  std::ofstream(base + "/file.txt") << "x";
  Result<DirListing> file = list_directory(base + "/file.txt");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(), "Not a directory");
  Result<DirListing> missing = list_directory(base + "/none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace tarvo::platform
