// Writing through what the safe open opened: a whole file is replaced atomically (the
// old content survives every failure, no scratch file stays, the mode is kept), only the
// entry that was judged is replaced, a new file never lands on a name that appeared
// meanwhile, and appending and cutting back work on the descriptor.
#include "platform/opened_writes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;
using testing::file_text;

// What a write that met another writer answers, in the program's own words.
constexpr const char* kMovedWhileWriting =
    "Die Datei wurde waehrend des Schreibens verschoben oder ersetzt (etwa von einem anderen Programm, das sie zur "
    "selben Zeit schreibt); nichts wurde geschrieben";
constexpr const char* kNameTaken =
    "Unter diesem Namen steht bereits ein Eintrag (etwa eine Datei, die ein anderes Programm gerade angelegt hat); er "
    "wird nicht ueberschrieben";

class OpenedWritesTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    dir_ = fs::canonical(make_temp_dir("writes")).string();
  }
  void TearDown() override {
    set_io_fault_for_testing(nullptr);
    AppDataTest::TearDown();
  }
  std::string file(const std::string& name, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
    return path;
  }
  OpenedFile open(const std::string& path, OpenFor access = OpenFor::kReadingAndWriting) {
    auto opened = open_file(path, access);
    EXPECT_OK(opened) << path;
    return std::move(opened).value();
  }
  // Every entry of the folder: a scratch file left behind would show here.
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  std::string dir_;
};

TEST_F(OpenedWritesTest, ReplacesWholeAndKeepsTheMode) {
  const struct {
    const char* name;
    fs::perms mode;
  } cases[] = {{"ordinary", fs::perms(0644)}, {"private", fs::perms(0600)}, {"group", fs::perms(0640)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(std::string(c.name) + ".txt", "old content that is longer", c.mode);
    const auto before = fs::status(path).permissions();
    OpenedFile opened = open(path);
    ASSERT_OK(replace_opened_file_atomically(opened, "new"));
    EXPECT_EQ(file_text(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), before);
    // The descriptor still holds the content it was opened on: the file was replaced, not
    // rewritten in place.
    EXPECT_EQ(*read_opened_file(opened), "old content that is longer");
  }
  EXPECT_EQ(entries(), 3u);
}

TEST_F(OpenedWritesTest, AFailedReplaceLeavesTheOldContentAndNoScratchFile) {
  const std::string path = file("a.txt", "precious");
  OpenedFile opened = open(path);
  set_io_fault_for_testing([](std::string_view op, const std::string&) { return op == "replace"; });
  Result<void> written = replace_opened_file_atomically(opened, "new");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "simulated I/O failure");
  set_io_fault_for_testing(nullptr);
  EXPECT_EQ(file_text(path), "precious");

  // A folder we may not write into: the scratch file cannot be made, the file stays.
  fs::permissions(dir_, fs::perms(0555));
  if (::access(dir_.c_str(), W_OK) != 0) {
    written = replace_opened_file_atomically(opened, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Permission denied");
    EXPECT_EQ(file_text(path), "precious");
  }
  fs::permissions(dir_, fs::perms(0755));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OpenedWritesTest, OnlyTheJudgedEntryIsReplaced) {
  const std::string moved_away = dir_ + "/moved.txt";
  const std::string other = file("other.txt", "other");
  const struct {
    const char* name;
    void (*change)(const std::string& path, const std::string& moved, const std::string& other);
  } cases[] = {
      {"renamed meanwhile", [](const std::string& p, const std::string& m, const std::string&) { fs::rename(p, m); }},
      {"another file put under the name",
       [](const std::string& p, const std::string&, const std::string& o) {
         fs::remove(p);
         fs::copy_file(o, p);
       }},
      {"a link put under the name",
       [](const std::string& p, const std::string& m, const std::string& o) { fs::rename(p, m); fs::create_symlink(o, p); }},
      // Two writers that opened the file at once: the first one's content stays.
      {"another writer replaced it first",
       [](const std::string& p, const std::string&, const std::string&) {
         auto first = open_file(p, OpenFor::kReadingAndWriting);
         ASSERT_TRUE(first.ok());
         ASSERT_TRUE(replace_opened_file_atomically(*first, "first writer").ok());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file("t.txt", "judged");
    OpenedFile opened = open(path);
    c.change(path, moved_away, other);
    Result<void> written = replace_opened_file_atomically(opened, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), kMovedWhileWriting);
    EXPECT_NE(file_text(path), "new");
    EXPECT_EQ(file_text(other), "other");
    fs::remove(path);
    fs::remove(moved_away);
  }
}

TEST_F(OpenedWritesTest, ReplacesTheFileALinkLeadsTo) {
  const std::string real = file("real.txt", "old");
  fs::create_symlink("real.txt", dir_ + "/link.txt");
  OpenedFile opened = open(dir_ + "/link.txt");
  ASSERT_OK(replace_opened_file_atomically(opened, "new"));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.txt"));
  EXPECT_EQ(file_text(real), "new");
}

TEST_F(OpenedWritesTest, CreatesOnlyWhereNothingIsYet) {
  OpenedFile folder = open(dir_, OpenFor::kReading);
  ASSERT_OK(create_file_atomically_in(folder, "neu.txt", "hallo"));
  EXPECT_EQ(file_text(dir_ + "/neu.txt"), "hallo");

  const std::string outside = make_temp_dir("outside") + "/target.txt";
  fs::create_symlink(outside, dir_ + "/dangling.txt");
  const struct {
    const char* name;
    const char* leaf;
    const char* error;
  } cases[] = {
      {"existing file", "neu.txt", kNameTaken},
      {"dangling link", "dangling.txt", kNameTaken},
      {"climbing name", "..", "Invalid argument"},
      {"name with a slash", "a/b", "Invalid argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<void> made = create_file_atomically_in(folder, c.leaf, "boese");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), c.error);
  }
  EXPECT_EQ(file_text(dir_ + "/neu.txt"), "hallo");
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(entries(), 2u);

  // Another writer makes the same new file while this one's scratch file is written: its
  // file stays, and this one is refused in the program's own words.
  set_io_fault_for_testing([&](std::string_view op, const std::string& path) {
    if (op == "scratch_rename" && path.ends_with("/zugleich.txt")) std::ofstream(path) << "anderer Schreiber";
    return false;
  });
  Result<void> late = create_file_atomically_in(folder, "zugleich.txt", "spaeter");
  set_io_fault_for_testing(nullptr);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), kNameTaken);
  EXPECT_EQ(late.error_kind(), ErrorKind::kExists);
  EXPECT_EQ(file_text(dir_ + "/zugleich.txt"), "anderer Schreiber");
  fs::remove(dir_ + "/zugleich.txt");
  EXPECT_EQ(entries(), 2u);

  // A copy that may hold secrets is the owner's alone, whatever the umask lets through.
  ASSERT_OK(create_file_atomically_in(folder, "kopie.txt", "geheim", /*owner_only=*/true));
  EXPECT_EQ(fs::status(dir_ + "/kopie.txt").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OpenedWritesTest, AppendsAndCutsBack) {
  const std::string path = file("log.txt", "12345");
  OpenedFile opened = open(path);
  ASSERT_OK(append_to_opened_file(opened, "678"));
  EXPECT_EQ(file_text(path), "12345678");
  ASSERT_OK(set_opened_file_length(opened, 5));
  EXPECT_EQ(file_text(path), "12345");

  OpenedFile read_only = open(path, OpenFor::kReading);
  EXPECT_EQ(append_to_opened_file(read_only, "x").error(), "Bad file descriptor");
  OpenedFile folder = open(dir_, OpenFor::kReading);
  EXPECT_EQ(append_to_opened_file(folder, "x").error(), "Not a regular file");
  EXPECT_EQ(replace_opened_file_atomically(folder, "x").error(), "Not a regular file");
}

TEST_F(OpenedWritesTest, ScratchFilesLeftByAKilledWriterGoAtTheNextWrite) {
  // Only what is ours by name, a regular file (never a link, never what it leads to, never
  // a folder) and untouched for more than an hour; a write running now keeps its own.
  const std::string ours = ".tarvo-write-0123456789abcdef";
  const std::string outside = make_temp_dir("outside") + "/ziel.txt";
  std::ofstream(outside) << "DRAUSSEN";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  auto aged = [&](const std::string& name) {
    const std::string path = dir_ + "/" + name;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 7200, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
  };
  struct Case {
    const char* name;
    std::string entry;
    std::function<void(const std::string&)> make;
    bool removed;
  };
  const Case cases[] = {
      {"an old scratch file", ours, [&](const std::string& n) { file(n, "halb"); aged(n); }, true},
      {"a scratch file of now", ".tarvo-write-00000000000000aa", [&](const std::string& n) { file(n, "laeuft"); }, false},
      {"a link by our name", ".tarvo-write-00000000000000bb",
       [&](const std::string& n) { fs::create_symlink(outside, dir_ + "/" + n); aged(n); }, false},
      {"a folder by our name", ".tarvo-write-00000000000000cc",
       [&](const std::string& n) { fs::create_directory(dir_ + "/" + n); fs::last_write_time(dir_ + "/" + n, old); },
       false},
      {"upper-case digits", ".tarvo-write-00000000000000DD", [&](const std::string& n) { file(n, "x"); aged(n); }, false},
      {"one digit more", ".tarvo-write-00000000000000eee", [&](const std::string& n) { file(n, "x"); aged(n); }, false},
      {"the user's own file", "tarvo-write-00000000000000ff", [&](const std::string& n) { file(n, "x"); aged(n); },
       false},
  };
  for (const Case& c : cases) c.make(c.entry);
  const std::string target = file("a.txt", "alt");
  // Either writer clears the folder it writes in.
  ASSERT_OK(replace_opened_file_atomically(open(target), "neu"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(fs::symlink_status(dir_ + "/" + c.entry)), !c.removed);
  }
  EXPECT_EQ(file_text(outside), "DRAUSSEN");
  file(ours, "halb");
  aged(ours);
  ASSERT_OK(create_file_atomically_in(open(dir_, OpenFor::kReading), "b.txt", "b"));
  EXPECT_FALSE(fs::exists(dir_ + "/" + ours));
}

}  // namespace
}  // namespace tarvo::platform
