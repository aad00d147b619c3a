// What the changing tools make from a user's file is no more open than that file: a teal
// backup, an orange copy (made by a write, an append or prepare_for_editing), copy_file's
// copy and a file or folder moved across file systems each get their original's mode
// (an orange or copy_file copy also its owner's write bit, so a read-only original's copy
// can still be changed) and, where the file system keeps them, its ACL's named users only
// as far as the original grants them. Where the test runs as root, another local user is
// also asked to read each copy: they read none that they cannot read at the original.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/backup_hook.h"
#include "platform/disk_changes.h"
#include "tests/support/effective_user.h"
#include "tests/support/posix_acl.h"
#include "tests/tools_change/item_fixture.h"
#include "tools_change/copy_and_create.h"
#include "tools_change/move_file.h"
#include "tools_change/prepare_for_editing.h"
#include "tools_change/registration.h"
#include "tools_change/write_file.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;
constexpr unsigned kNamedUser = 12345;

int cross_device(std::string_view op, const std::string&) { return op == "rename" ? EXDEV : 0; }

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Whether the effective user may open `path` for reading.
bool readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A user named in an ACL gets what its entry and the mask allow; no entry is nothing.
int named_rights(const std::string& path) { return std::max(testing::effective_acl_perms(path, kNamedUser), 0); }

class CopyModesTest : public testing::ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    register_change_tools();
    // The share's own folder lets others pass, as a home folder does; each row's folder
    // then decides.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  }
  void TearDown() override {
    platform::set_disk_fault_for_testing(nullptr);
    core::install_backup_before_change(nullptr);
    ItemTest::TearDown();
  }
  // Another local user may read the copy only where they may read the original.
  void expect_no_more_readable(const std::string& copy, const std::string& original) {
    if (::geteuid() != 0) return;
    bool copy_read = false;
    bool original_read = false;
    testing::as_effective_user(kOtherUser, [&] {
      copy_read = readable(copy);
      original_read = readable(original);
    });
    EXPECT_TRUE(!copy_read || original_read) << copy;
  }
};

TEST_F(CopyModesTest, ACopyIsNoMoreOpenThanItsOriginal) {
  struct Original {
    const char* name;
    unsigned folder;   // the mode of the folder it lies in
    unsigned mode;
    const char* acl;   // its access ACL, or nullptr
  };
  const Original originals[] = {
      {"0600 in a 0700 folder", 0700, 0600, nullptr},
      {"0600 in a 0755 folder", 0755, 0600, nullptr},
      {"0640", 0755, 0640, nullptr},
      {"0644", 0755, 0644, nullptr},
      {"read-only 0400", 0755, 0400, nullptr},
      {"read-only 0444", 0755, 0444, nullptr},
      // The named user may write by their entry, but the mask lets them only read.
      {"0640 with a named user under a read mask", 0755, 0640, "u::rw,u:12345:rw,g::r,m::r,o::-"},
  };
  struct Operation {
    const char* name;
    const char* level;      // the original's own level
    const char* copy_name;  // what the copy of o.txt is called
    bool changed;           // a copy meant to be changed: its owner may write it
    std::function<std::string(CopyModesTest&, const std::string&)> run;
  };
  const auto write = [](const char* mode) {
    return [mode](CopyModesTest&, const std::string& path) {
      return run(handle_write_file, "write_file", {{"path", path}, {"content", "neu"}, {"mode", mode}});
    };
  };
  const Operation operations[] = {
      {"teal backup", "teal", "o_Backup.txt", false, write("overwrite")},
      {"orange copy by a write", "orange", "o_Kopie.txt", true, write("overwrite")},
      {"orange copy by an append", "orange", "o_Kopie.txt", true, write("append")},
      {"orange copy by prepare_for_editing", "orange", "o_Kopie.txt", true,
       [](CopyModesTest&, const std::string& path) {
         return run(handle_prepare_for_editing, "prepare_for_editing", {{"path", path}});
       }},
      {"copy_file", "orange", "o_Kopie.txt", true,
       [](CopyModesTest&, const std::string& path) { return run(handle_copy_file, "copy_file", {{"path", path}}); }},
      {"a move across file systems", "green", "o_weg.txt", false,
       [](CopyModesTest&, const std::string& path) {
         platform::set_disk_fault_for_testing(cross_device);
         const std::string to = fs::path(path).parent_path().string() + "/o_weg.txt";
         std::string answer = run(handle_move_file, "move_file", {{"path", path}, {"destination", to}});
         platform::set_disk_fault_for_testing(nullptr);
         return answer;
       }},
  };
  int n = 0;
  for (const Original& original : originals) {
    for (const Operation& op : operations) {
      SCOPED_TRACE(fmt::format("{} × {}", original.name, op.name));
      const std::string folder = fmt::format("{}/f{}", dir_, n++);
      fs::create_directory(folder);
      ASSERT_EQ(::chmod(folder.c_str(), original.folder), 0);
      const std::string path = put(folder.substr(dir_.size() + 1) + "/o.txt", "geheim\n");
      ASSERT_EQ(::chmod(path.c_str(), original.mode), 0);
      if (original.acl && testing::set_acl(path, original.acl) == ENOTSUP) continue;
      const unsigned mode = mode_of(path);
      const int named = named_rights(path);
      levels({{dir_, "green"}, {path, op.level}});

      const std::string answer = op.run(*this, path);
      const std::string copy = folder + "/" + op.copy_name;
      ASSERT_TRUE(fs::exists(copy)) << answer;
      // The original's bits, with the owner's write bit for a copy meant to be changed:
      // nobody else gains anything.
      EXPECT_EQ(mode_of(copy), (mode | (op.changed ? 0200 : 0)) & 0777) << fmt::format("{:o}", mode_of(copy));
      EXPECT_EQ(named_rights(copy), named);
      // The moved file is gone from its old name; the others are compared with it.
      if (fs::exists(path)) expect_no_more_readable(copy, path);
      if (op.changed) {
        // The next change of the orange original writes the copy, whatever the original allows.
        EXPECT_EQ(run(handle_write_file, "write_file", {{"path", path}, {"content", "weiter"}}),
                  "✅ (6 B)\nKopie: " + copy);
        EXPECT_EQ(testing::file_text(copy), "weiter");
      }
    }
  }
}

// A folder moved across file systems is copied entry by entry: each folder and file
// keeps its rights, a read-only folder and a folder's sticky bit included, once everything
// is in it.
TEST_F(CopyModesTest, AFolderMovedAcrossFileSystemsKeepsEveryEntrysRights) {
  const std::vector<std::pair<std::string, unsigned>> entries = {
      {"Ordner/a.txt", 0600}, {"Ordner/b.txt", 0644},  {"Ordner/Eng/c.txt", 0640},
      {"Ordner/Eng", 0700},   {"Ordner/Nur/d.txt", 0444}, {"Ordner/Nur", 0555},
      // Others may put files in, but remove only their own.
      {"Ordner/Tausch/e.txt", 0644}, {"Ordner/Tausch", 01777}, {"Ordner", 0750},
  };
  for (const auto& [relative, mode] : entries) {
    if (relative.ends_with(".txt")) put(relative, "geheim");
  }
  for (const auto& [relative, mode] : entries) ASSERT_EQ(::chmod((dir_ + "/" + relative).c_str(), mode), 0);
  const bool with_acl = testing::set_acl(dir_ + "/Ordner/a.txt", "u::rw,u:12345:rw,g::-,m::r,o::-") == 0;
  std::vector<unsigned> before;
  for (const auto& entry : entries) before.push_back(mode_of(dir_ + "/" + entry.first));
  levels({{dir_, "green"}});
  platform::set_disk_fault_for_testing(cross_device);

  EXPECT_EQ(run(handle_move_file, "move_file", {{"path", dir_ + "/Ordner"}, {"destination", dir_ + "/Ziel/Ordner"}}),
            "Verschoben → " + dir_ + "/Ziel/Ordner");
  EXPECT_FALSE(fs::exists(dir_ + "/Ordner"));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(mode_of(dir_ + "/Ziel/" + entries[i].first), before[i]) << entries[i].first;
  }
  if (with_acl) {
    EXPECT_EQ(named_rights(dir_ + "/Ziel/Ordner/a.txt"), 4);
  }
  EXPECT_EQ(testing::file_text(dir_ + "/Ziel/Ordner/Nur/d.txt"), "geheim");
}

}  // namespace
}  // namespace tarvo::tools_change
