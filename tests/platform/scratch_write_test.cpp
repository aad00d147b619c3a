// The one whole-file writer behind its public forms (a path, a path kept private, a name
// below an opened folder, staged there first, an opened file, a new name in an opened
// folder): the mode, ACL and owner a replaced file keeps, a link at the name never written
// through, and a fault at each step of the scratch file leaving the old content whole and
// no scratch file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "platform/safe_write.h"
#include "platform/system_error.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/posix_acl.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;
using testing::file_text;

using Writer = std::function<Result<void>(const std::string& folder, const std::string& name, std::string_view bytes)>;

OpenedFile opened(const std::string& path, OpenFor access = OpenFor::kReadingAndWriting) {
  auto file = open_file(path, access);
  EXPECT_OK(file) << path;
  return std::move(file).value();
}

struct Form {
  const char* name;
  Writer write;
  bool keeps_mode;  // a replaced file keeps mode and owner (else: private, or never replaces)
  bool replaces;    // writes over an existing file (else: only a new name)
};

const Form kForms[] = {
    {"path",
     [](const std::string& folder, const std::string& name, std::string_view bytes) {
       return replace_file_atomically(folder + "/" + name, bytes);
     },
     true, true},
    {"private path",
     [](const std::string& folder, const std::string& name, std::string_view bytes) {
       return replace_private_file(folder + "/" + name, bytes);
     },
     false, true},
    {"below an opened folder",
     [](const std::string& folder, const std::string& name, std::string_view bytes) -> Result<void> {
       auto written = replace_file_in(opened(folder, OpenFor::kReading), name, bytes);
       if (!written) return written.failure();
       return {};
     },
     true, true},
    {"staged below an opened folder, then put in place",
     [](const std::string& folder, const std::string& name, std::string_view bytes) -> Result<void> {
       auto staged = stage_file_in(opened(folder, OpenFor::kReading), name, bytes);
       if (!staged) return staged.failure();
       auto placed = staged->put_in_place();
       if (!placed) return placed.failure();
       return {};
     },
     true, true},
    {"opened file",
     [](const std::string& folder, const std::string& name, std::string_view bytes) {
       return replace_opened_file_atomically(opened(folder + "/" + name), bytes);
     },
     true, true},
    {"new in an opened folder",
     [](const std::string& folder, const std::string& name, std::string_view bytes) {
       return create_file_atomically_in(opened(folder, OpenFor::kReading), name, bytes);
     },
     false, false},
};

class ScratchWriteTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    dir_ = fs::canonical(make_temp_dir("writer")).string();
  }
  void TearDown() override {
    set_io_fault_for_testing(nullptr);
    AppDataTest::TearDown();
  }
  std::string put(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
    return path;
  }
  struct stat status(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::lstat((dir_ + "/" + name).c_str(), &st), 0) << name;
    return st;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

mode_t umask_now() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST_F(ScratchWriteTest, AReplacedFileKeepsItsModeAndOwner) {
  // Tests run as root in the build container; elsewhere the owner rows show that a file
  // of ours stays ours.
  const bool root = ::geteuid() == 0;
  const uid_t uid = root ? 4242 : ::geteuid();
  const gid_t gid = root ? 4343 : ::getegid();
  for (const Form& form : kForms) {
    if (!form.replaces) continue;
    for (mode_t mode : {0600, 0640, 0755, 0604}) {
      SCOPED_TRACE(std::string(form.name) + " " + std::to_string(mode));
      const std::string path = put("f.txt", "old content", mode);
      ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
      ASSERT_OK(form.write(dir_, "f.txt", "new"));
      EXPECT_EQ(file_text(path), "new");
      const struct stat now = status("f.txt");
      if (form.keeps_mode) {
        EXPECT_EQ(now.st_mode & 07777, mode);
        EXPECT_EQ(now.st_uid, uid);
        EXPECT_EQ(now.st_gid, gid);
      } else {
        // A private file is 0600 and ours, whatever it replaced.
        EXPECT_EQ(now.st_mode & 07777, 0600u & ~umask_now());
        EXPECT_EQ(now.st_uid, ::geteuid());
      }
      fs::remove(path);
    }
  }
}

// A named user keeps exactly what the replaced file granted them; a user that the folder's
// default ACL names for new entries gains nothing on a file that did not name them.
TEST_F(ScratchWriteTest, AReplacedFileKeepsItsAclAndTakesNoneFromItsFolder) {
  if (testing::set_acl(dir_, "u::rwx,g::rx,o::rx,u:12346:rwx", true) == ENOTSUP)
    GTEST_SKIP() << "this file system keeps no ACLs";
  for (const Form& form : kForms) {
    if (!form.keeps_mode) continue;
    SCOPED_TRACE(form.name);
    const std::string with_acl = put("mit.txt", "alt", 0640);
    ASSERT_EQ(testing::set_acl(with_acl, "u::rw,u:12345:rw,g::r,m::r,o::-"), 0);
    const std::string without = put("ohne.txt", "alt", 0640);
    ASSERT_EQ(testing::set_acl(without, "u::rw,g::r,o::-"), 0);
    ASSERT_OK(form.write(dir_, "mit.txt", "neu"));
    ASSERT_OK(form.write(dir_, "ohne.txt", "neu"));
    EXPECT_EQ(testing::effective_acl_perms(with_acl, 12345), 4);
    EXPECT_EQ(status("mit.txt").st_mode & 07777, 0640u);
    EXPECT_EQ(testing::effective_acl_perms(without, 12346), -1);
    EXPECT_EQ(status("ohne.txt").st_mode & 07777, 0640u);
    fs::remove(with_acl);
    fs::remove(without);
  }
}

TEST_F(ScratchWriteTest, ANewFileGetsTheModeOfItsForm) {
  for (const Form& form : kForms) {
    if (std::string(form.name) == "opened file") continue;  // only ever an existing file
    SCOPED_TRACE(form.name);
    ASSERT_OK(form.write(dir_, "neu.txt", "neu"));
    EXPECT_EQ(file_text(dir_ + "/neu.txt"), "neu");
    const mode_t want = (std::string(form.name) == "private path" ? 0600 : 0644) & ~umask_now();
    EXPECT_EQ(status("neu.txt").st_mode & 07777, want);
    fs::remove(dir_ + "/neu.txt");
  }
}

TEST_F(ScratchWriteTest, ALinkAtTheNameIsNeverWrittenThrough) {
  const std::string outside = fs::canonical(make_temp_dir("draussen")).string();
  for (const Form& form : kForms) {
    if (std::string(form.name) == "opened file") continue;  // it writes what was opened and judged
    SCOPED_TRACE(form.name);
    std::ofstream(outside + "/geheim.txt", std::ios::trunc) << "GEHEIM";
    fs::create_symlink(outside + "/geheim.txt", dir_ + "/ziel.txt");
    Result<void> written = form.write(dir_, "ziel.txt", "neu");
    EXPECT_EQ(file_text(outside + "/geheim.txt"), "GEHEIM");
    if (form.replaces) {
      // The link itself is replaced by the new file.
      ASSERT_OK(written);
      EXPECT_FALSE(fs::is_symlink(dir_ + "/ziel.txt"));
      EXPECT_EQ(file_text(dir_ + "/ziel.txt"), "neu");
    } else {
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error(), name_taken_error().message);
      EXPECT_EQ(written.error_kind(), ErrorKind::kExists);
      EXPECT_TRUE(fs::is_symlink(dir_ + "/ziel.txt"));
    }
    fs::remove(dir_ + "/ziel.txt");
  }
}

TEST_F(ScratchWriteTest, AFaultAtEachStepLeavesTheOriginalAndNoScratchFile) {
  const std::string steps[] = {"scratch_create", "scratch_write", "scratch_mode", "scratch_sync", "scratch_rename"};
  for (const Form& form : kForms) {
    for (const std::string& step : steps) {
      if (step == "scratch_mode" && !form.keeps_mode) continue;  // such a form sets no kept mode
      SCOPED_TRACE(std::string(form.name) + " at " + step);
      if (form.replaces) put("f.txt", "old content", 0640);
      const std::vector<std::string> before = names();
      std::string asked;
      set_io_fault_for_testing([&](std::string_view op, const std::string& path) {
        if (op == step) asked = path;
        return op == step;
      });
      Result<void> written = form.write(dir_, "f.txt", std::string(100000, 'n'));
      set_io_fault_for_testing(nullptr);
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error(), "simulated I/O failure");
      EXPECT_EQ(asked, dir_ + "/f.txt");
      EXPECT_EQ(names(), before);
      if (form.replaces) {
        EXPECT_EQ(file_text(dir_ + "/f.txt"), "old content");
        EXPECT_EQ(status("f.txt").st_mode & 07777, 0640u);
        fs::remove(dir_ + "/f.txt");
      }
    }
  }
}

}  // namespace
}  // namespace tarvo::platform
