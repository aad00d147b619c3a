// A copy is no more open than its original: the writers give it the original's mode bits
// (and its owner the write bit for a copy meant to be changed) before a byte of content
// is in it, a named user of the original's ACL comes along only as far as its mask let
// them, a folder's default ACL opens no copy, and the owning group's rights never pass to
// another group.
#include "platform/copy_rights.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/opened_writes.h"
#include "platform/safe_write.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/effective_user.h"
#include "tests/support/posix_acl.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kNamedUser = 12345;
constexpr unsigned kFolderUser = 12346;

class CopyRightsTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    dir_ = fs::canonical(make_temp_dir("rechte")).string();
  }
  void TearDown() override {
    set_io_fault_for_testing(nullptr);
    AppDataTest::TearDown();
  }
  std::string put(const std::string& name, unsigned mode) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "geheim";
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  OpenedFile opened(const std::string& path) {
    Result<OpenedFile> file = open_file(path, OpenFor::kReading);
    EXPECT_TRUE(file.ok()) << path;
    return std::move(file).value();
  }
  static struct stat status(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
  std::string dir_;
};

TEST_F(CopyRightsTest, ACopyHasItsOriginalsModeBeforeItHoldsAnything) {
  const struct {
    unsigned original;
    CopyUse use;
    unsigned copy;
  } cases[] = {
      {0600, CopyUse::kKept, 0600},    {0640, CopyUse::kKept, 0640},    {0644, CopyUse::kKept, 0644},
      {0400, CopyUse::kKept, 0400},    {0444, CopyUse::kKept, 0444},    {0750, CopyUse::kKept, 0750},
      // The owner may change a copy meant for it, even of a read-only original.
      {0400, CopyUse::kChanged, 0600}, {0444, CopyUse::kChanged, 0644}, {0640, CopyUse::kChanged, 0640},
      // Set-id and sticky bits are no rights a copy needs.
      {04755, CopyUse::kKept, 0755},   {02750, CopyUse::kKept, 0750},
  };
  auto folder = opened(dir_);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{:o} {}", c.original, c.use == CopyUse::kKept ? "kept" : "changed"));
    const std::string original = put(fmt::format("o{}.txt", n), c.original);
    const std::string copy = fmt::format("k{}.txt", n++);
    const CopyRights rights = copy_rights_of(opened(original), c.use);
    // The scratch file already has the copy's mode when its content is written.
    std::optional<unsigned> while_written;
    set_io_fault_for_testing([&](std::string_view op, const std::string&) {
      if (op == "scratch_write") {
        for (const auto& entry : fs::directory_iterator(dir_)) {
          if (entry.path().filename().string().starts_with(".tarvo-write-"))
            while_written = status(entry.path().string()).st_mode & 07777;
        }
      }
      return false;
    });
    // A replaced file's wider mode is not kept: the copy takes its original's.
    put(copy, 0666);
    ASSERT_OK(replace_file_in(folder, copy, "geheim", &rights));
    set_io_fault_for_testing(nullptr);
    EXPECT_EQ(while_written, c.copy);
    EXPECT_EQ(status(dir_ + "/" + copy).st_mode & 07777, c.copy);
  }
}

TEST_F(CopyRightsTest, ANamedUserGetsNoMoreThanTheOriginalGrantsAndAFoldersDefaultOpensNothing) {
  // The originals lie in a folder of their own, made before the copies' folder gets a
  // default ACL that every new entry in it would take.
  fs::create_directory(dir_ + "/quelle");
  if (testing::set_acl(dir_, "u::rwx,g::rx,o::rx,u:" + std::to_string(kFolderUser) + ":rwx", true) == ENOTSUP)
    GTEST_SKIP() << "this file system keeps no ACLs";
  const struct {
    const char* name;
    const char* acl;  // nullptr: mode bits only
    CopyUse use;
  } cases[] = {
      {"a named user under a narrower mask", "u::rw,u:12345:rw,g::r,m::r,o::-", CopyUse::kKept},
      {"a named user and a named group", "u::r,u:12345:r,g::-,g:12345:rw,m::rw,o::-", CopyUse::kChanged},
      {"no ACL of its own", nullptr, CopyUse::kKept},
  };
  auto folder = opened(dir_);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = put(fmt::format("quelle/o{}.txt", n), 0600);
    if (c.acl) {
      ASSERT_EQ(testing::set_acl(original, c.acl), 0);
    }
    const std::string copy = fmt::format("{}/k{}.txt", dir_, n++);
    const CopyRights rights = copy_rights_of(opened(original), c.use);
    ASSERT_OK(create_file_atomically_in(folder, fs::path(copy).filename().string(), "geheim", rights));
    EXPECT_EQ(testing::effective_acl_perms(copy, kNamedUser), testing::effective_acl_perms(original, kNamedUser));
    // The folder's default ACL names this user for every new entry; a copy takes its
    // original's rights instead.
    EXPECT_EQ(testing::effective_acl_perms(copy, kFolderUser), -1);
    const unsigned owner_bits = (status(original).st_mode & 0700) | (c.use == CopyUse::kChanged ? 0200 : 0);
    EXPECT_EQ(status(copy).st_mode & 0777, owner_bits | (status(original).st_mode & 077));
  }
}

TEST_F(CopyRightsTest, AnotherGroupGetsNoneOfTheOwningGroupsRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // The user's file lies in the group root, which that user is not in: its copy is theirs
  // and their group's, and that group must not read what only root's group could.
  const std::string original = put("o.txt", 0640);
  ASSERT_EQ(::chown(original.c_str(), kNamedUser, 0), 0);
  ASSERT_EQ(::chown(dir_.c_str(), kNamedUser, kNamedUser), 0);
  const CopyRights rights = copy_rights_of(opened(original), CopyUse::kKept);
  testing::as_effective_user(kNamedUser, [&] {
    auto folder = opened(dir_);
    ASSERT_OK(replace_file_in(folder, "k.txt", "geheim", &rights));
  });
  const struct stat copy = status(dir_ + "/k.txt");
  EXPECT_EQ(copy.st_uid, kNamedUser);
  EXPECT_EQ(copy.st_gid, kNamedUser);
  EXPECT_EQ(copy.st_mode & 0777, 0600u);

  // Root keeps owner and group, so the same people have the same rights.
  ASSERT_OK(replace_file_in(opened(dir_), "r.txt", "geheim", &rights));
  const struct stat kept = status(dir_ + "/r.txt");
  EXPECT_EQ(kept.st_uid, kNamedUser);
  EXPECT_EQ(kept.st_gid, 0u);
  EXPECT_EQ(kept.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace tarvo::platform
