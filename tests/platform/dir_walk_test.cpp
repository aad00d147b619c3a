// list_directory: entry kinds with and without links, and the folder's identity, which is
// the same whichever name (or link) the folder is opened by; held folders: a subfolder is
// opened relative to its parent, never through a link swapped in after the listing.
#include "platform/dir_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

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
  ASSERT_OK(listing);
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

TEST_F(DirWalkTest, HeldSubfoldersAreOpenedAsListed) {
  const std::string base = fs::canonical(make_temp_dir("walk")).string();
  fs::create_directories(base + "/share/a");
  fs::create_directories(base + "/share/b");
  fs::create_directories(base + "/outside");
  std::ofstream(base + "/outside/secret.txt") << "x";
  fs::create_symlink("a", base + "/share/to-a");

  Result<HeldFolder> share = hold_folder(base + "/share/to-a/..");
  ASSERT_OK(share);
  EXPECT_EQ(share->real_path(), base + "/share");
  Result<DirListing> listing = list_held(*share);
  ASSERT_OK(listing);
  EXPECT_EQ(listing->identity, share->identity());
  std::map<std::string, DirEntry> entries;
  for (const DirEntry& e : listing->entries) entries[e.name] = e;
  ASSERT_EQ(entries.size(), 3u);

  // A folder: named below its parent. A link: followed, named where the kernel finds it.
  Result<HeldFolder> a = hold_subfolder(*share, entries["a"]);
  ASSERT_OK(a);
  EXPECT_EQ(a->real_path(), base + "/share/a");
  Result<HeldFolder> via_link = hold_subfolder(*share, entries["to-a"]);
  ASSERT_OK(via_link);
  EXPECT_EQ(via_link->real_path(), base + "/share/a");
  EXPECT_EQ(via_link->identity(), a->identity());

  // "b" listed as a folder, then swapped for a link that leads out: not entered.
  fs::remove(base + "/share/b");
  fs::create_symlink(base + "/outside", base + "/share/b");
  Result<HeldFolder> b = hold_subfolder(*share, entries["b"]);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), "Not a directory");  // what the kernel says of a link opened as no link

  // Moving the held folder away does not move the walk: it lists what it holds.
  fs::rename(base + "/share/a", base + "/a-moved");
  fs::create_symlink(base + "/outside", base + "/share/a");
  Result<DirListing> still = list_held(*a);
  ASSERT_OK(still);
  EXPECT_TRUE(still->entries.empty());

  DirEntry bad;
  bad.name = "..";
  EXPECT_EQ(hold_subfolder(*share, bad).error(), "Invalid argument");
  EXPECT_EQ(hold_folder(base + "/outside/secret.txt").error(), "Not a directory");
}

}  // namespace
}  // namespace tarvo::platform
