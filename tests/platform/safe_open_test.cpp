// The safe open on a real tree: where each spelling and link really leads, what cannot be
// opened (magic links, loops, a NUL byte, a FIFO's content), that the descriptor keeps
// the file it judged when the name moves on, that locating opens nothing and the located
// file is the one opened, creation that never follows a link, and a listed file opened in
// its held folder only as it was listed.
#include "platform/safe_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/utf8.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;


class SafeOpenTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    base_ = fs::canonical(make_temp_dir("open")).string();
    fs::create_directories(base_ + "/share/sub");
    fs::create_directories(base_ + "/outside");
    std::ofstream(base_ + "/share/sub/a.txt") << "inside";
    std::ofstream(base_ + "/outside/b.txt") << "outside";
    fs::create_symlink("sub/a.txt", base_ + "/share/rel");
    fs::create_symlink(base_ + "/outside/b.txt", base_ + "/share/abs");
    fs::create_symlink("sub", base_ + "/share/dirlink");
    fs::create_symlink("loop", base_ + "/share/loop");
    fs::create_symlink("/proc/self/fd/0", base_ + "/share/magic");
    fs::create_symlink(base_ + "/outside/nothing.txt", base_ + "/share/dangling");
    ::mkfifo((base_ + "/share/fifo").c_str(), 0600);
  }
  std::string base_;
};

TEST_F(SafeOpenTest, ReportsWhereTheOpenedFileReallyLies) {
  const std::string share = base_ + "/share";
  const struct {
    const char* name;
    std::string path;
    std::string real;  // empty: the error below
    OpenedKind kind;
    std::string error;
  } cases[] = {
      {"plain", share + "/sub/a.txt", share + "/sub/a.txt", OpenedKind::kFile, ""},
      {"empty components", share + "//sub///a.txt", share + "/sub/a.txt", OpenedKind::kFile, ""},
      {"relative link", share + "/rel", share + "/sub/a.txt", OpenedKind::kFile, ""},
      {"absolute link out", share + "/abs", base_ + "/outside/b.txt", OpenedKind::kFile, ""},
      {"through a folder link", share + "/dirlink/a.txt", share + "/sub/a.txt", OpenedKind::kFile, ""},
      {"folder link and back", share + "/dirlink/../rel", share + "/sub/a.txt", OpenedKind::kFile, ""},
      {"folder", share + "/dirlink", share + "/sub", OpenedKind::kDirectory, ""},
      {"FIFO opens without waiting", share + "/fifo", share + "/fifo", OpenedKind::kOther, ""},
      {"loop", share + "/loop", "", OpenedKind::kOther, "Too many levels of symbolic links"},
      // Refused while opening where openat2 exists; otherwise judged by what it reaches,
      // which is never inside the share.
      {"magic link", share + "/magic", "", OpenedKind::kOther, "Too many levels of symbolic links"},
      {"dangling", share + "/dangling", "", OpenedKind::kOther, "No such file or directory"},
      {"NUL byte", share + "/rel" + std::string(1, '\0') + ".txt", "", OpenedKind::kOther,
       "file name contained an unexpected NUL byte"},
      {"empty", "", "", OpenedKind::kOther, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Locating finds the same place, or fails the same way, without opening the file.
    auto located = locate_file(c.path);
    EXPECT_EQ(located.ok(), !c.real.empty());
    if (located.ok()) {
      EXPECT_EQ(located->real_path(), c.real);
      auto reopened = open_located(*located, OpenFor::kReading);
      ASSERT_OK(reopened);
      EXPECT_EQ(reopened->real_path(), c.real);
      EXPECT_EQ(reopened->kind(), c.kind);
    } else if (std::string(c.name) != "magic link") {
      EXPECT_EQ(located.error(), c.error);
    }
    auto opened = open_file(c.path, OpenFor::kReading);
    if (c.real.empty()) {
      ASSERT_FALSE(opened.ok()) << opened->real_path();
      if (std::string(c.name) == "magic link") {
        EXPECT_TRUE(opened.error() == c.error || opened.error().starts_with("the opened file")) << opened.error();
      } else {
        EXPECT_EQ(opened.error(), c.error);
      }
      continue;
    }
    ASSERT_OK(opened);
    EXPECT_EQ(opened->real_path(), c.real);
    EXPECT_EQ(opened->kind(), c.kind);
  }
}

TEST_F(SafeOpenTest, ReadsWhatWasOpenedEvenWhenTheNameMovesOn) {
  const std::string link = base_ + "/share/flip";
  fs::create_symlink(base_ + "/share/sub/a.txt", link);
  auto opened = open_file(link, OpenFor::kReading);
  ASSERT_OK(opened);
  fs::remove(link);
  fs::create_symlink(base_ + "/outside/b.txt", link);
  auto bytes = read_opened_file(*opened);
  ASSERT_OK(bytes);
  EXPECT_EQ(*bytes, "inside");
  // The descriptor's own path reaches the same file, for libraries that take paths.
  std::ifstream again(opened->descriptor_path());
  std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "inside");

  auto fifo = open_file(base_ + "/share/fifo", OpenFor::kReading);
  ASSERT_OK(fifo);
  EXPECT_EQ(read_opened_file(*fifo).error(), "Not a regular file");
  auto folder = open_file(base_ + "/share/sub", OpenFor::kReading);
  ASSERT_OK(folder);
  EXPECT_EQ(read_opened_file(*folder).error(), "Is a directory");
  EXPECT_EQ(open_file(base_ + "/share/sub", OpenFor::kReadingAndWriting).error(), "Is a directory");
}

TEST_F(SafeOpenTest, ATextIsCheckedForUtf8PieceByPieceAsItIsRead) {
  const size_t piece = kOpenedTextPiece;
  const std::string euro = "\xE2\x82\xAC", emoji = "\xF0\x9F\x98\x80";
  // `at` bytes of ASCII, then `tail`: the pieces end at multiples of `piece`.
  struct Case {
    const char* name;
    size_t at;
    std::string tail;
    bool well_formed;
  };
  const std::vector<Case> cases = {
      {"empty", 0, "", true},
      {"ascii across two pieces", piece + 10, "", true},
      {"a character ending a piece", piece - 3, euro, true},
      // Cut by the piece's end after one, two and three of its bytes: checked with the next.
      {"a 3-byte character cut after 1", piece - 1, euro + "x", true},
      {"a 3-byte character cut after 2", piece - 2, euro + "x", true},
      {"a 4-byte character cut after 3", piece - 3, emoji + "x", true},
      {"a 4-byte character cut after 1, at the end of two pieces", 2 * piece - 1, emoji, true},
      {"a character cut by the file's end", piece - 1, euro.substr(0, 2), false},
      {"a lead byte ending the file right at a piece", piece - 1, "\xE2", false},
      {"a stray continuation byte opening a piece", piece, "\x80x", false},
      {"a bad byte in the piece's last three", piece - 2, "\xFF" "ab", false},
      {"a surrogate across the cut", piece - 1, "\xED\xA0\x80", false},
      {"an overlong form in the first piece, more after it", 5, std::string("\xC0\xAF") + std::string(piece, 'y'),
       false},
      {"a bad byte deep in the second piece", piece + 100, "\xFE", false},
      {"NUL bytes are well-formed", piece - 1, std::string("\0\0", 2) + euro, true},
  };
  for (const Case& c : cases) {
    const std::string bytes = std::string(c.at, 'a') + c.tail;
    const std::string path = base_ + "/share/piece.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    auto opened = open_file(path, OpenFor::kReading);
    ASSERT_TRUE(opened.ok()) << c.name;
    auto text = read_opened_text(*opened);
    ASSERT_TRUE(text.ok()) << c.name;
    EXPECT_TRUE(text->bytes == bytes) << c.name;
    EXPECT_EQ(text->well_formed_utf8, c.well_formed) << c.name;
    EXPECT_EQ(c.well_formed, is_valid_utf8(bytes)) << c.name << ": the case itself is wrong";
  }
  // The size known at the open is only a first guess: a file that grew since is read to its
  // end, one that shrank is cut, as read_opened_file does.
  const std::string changing = base_ + "/share/changing.txt";
  for (const auto& [name, first, then] : std::vector<std::tuple<const char*, std::string, std::string>>{
           {"grew by a piece and a cut character", std::string(10, 'a'), std::string(piece + 5, 'b') + "\xE2\x82\xAC"},
           {"grew by a bad byte", std::string(10, 'a'), std::string(piece, 'b') + "\xFF"},
           {"shrank", std::string(piece + 10, 'a'), "z"}}) {
    std::ofstream(changing, std::ios::binary | std::ios::trunc) << first;
    auto opened = open_file(changing, OpenFor::kReading);
    ASSERT_TRUE(opened.ok()) << name;
    std::ofstream(changing, std::ios::binary | std::ios::trunc) << then;
    auto text = read_opened_text(*opened);
    ASSERT_TRUE(text.ok()) << name;
    EXPECT_TRUE(text->bytes == then) << name;
    EXPECT_TRUE(text->bytes == read_opened_file(*opened).value()) << name;
    EXPECT_EQ(text->well_formed_utf8, is_valid_utf8(then)) << name;
  }
  auto fifo = open_file(base_ + "/share/fifo", OpenFor::kReading);
  ASSERT_TRUE(fifo.ok());
  EXPECT_EQ(read_opened_text(*fifo).error(), "Not a regular file");
  auto folder = open_file(base_ + "/share/sub", OpenFor::kReading);
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(read_opened_text(*folder).error(), "Is a directory");
}

// A writer's open of a FIFO without waiting succeeds only while a reader has it open.
bool fifo_has_a_reader(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST_F(SafeOpenTest, LocatingOpensNothingAndTheLocatedFileIsTheOneOpened) {
  // Through a link, as a shared folder's link to a FIFO elsewhere would be reached.
  const std::string fifo_link = base_ + "/share/zur-fifo";
  fs::create_symlink(base_ + "/share/fifo", fifo_link);
  auto fifo = locate_file(fifo_link);
  ASSERT_OK(fifo);
  EXPECT_EQ(fifo->real_path(), base_ + "/share/fifo");
  EXPECT_FALSE(fifo_has_a_reader(base_ + "/share/fifo"));
  auto opened_fifo = open_located(*fifo, OpenFor::kReading);
  ASSERT_OK(opened_fifo);
  EXPECT_TRUE(fifo_has_a_reader(base_ + "/share/fifo"));

  // The link moves on between locating and opening: the located file is opened.
  const std::string link = base_ + "/share/flip";
  fs::create_symlink(base_ + "/share/sub/a.txt", link);
  auto located = locate_file(link);
  ASSERT_OK(located);
  fs::remove(link);
  fs::create_symlink(base_ + "/outside/b.txt", link);
  auto opened = open_located(*located, OpenFor::kReading);
  ASSERT_OK(opened);
  EXPECT_EQ(opened->real_path(), base_ + "/share/sub/a.txt");
  EXPECT_EQ(*read_opened_file(*opened), "inside");

  // What the file itself refuses comes from the open; a file gone meanwhile is missing.
  auto folder = locate_file(base_ + "/share/sub");
  ASSERT_OK(folder);
  EXPECT_EQ(open_located(*folder, OpenFor::kReadingAndWriting).error(), "Is a directory");
  std::ofstream(base_ + "/share/gone.txt") << "x";
  auto gone = locate_file(base_ + "/share/gone.txt");
  ASSERT_OK(gone);
  fs::remove(base_ + "/share/gone.txt");
  EXPECT_EQ(open_located(*gone, OpenFor::kReading).error(), "No such file or directory");
}

// Between listing and opening, the entry "f.txt" (a regular file when listed) is replaced
// or left: only the file that was listed is ever read; a FIFO put there is not waited for.
TEST_F(SafeOpenTest, OpensAListedFileOnlyAsItWasListed) {
  const std::string dir = base_ + "/share/held";
  const std::string entry = dir + "/f.txt";
  const struct {
    const char* name;
    std::function<void()> swap;
    const char* error;  // nullptr: opened
  } cases[] = {
      {"left as listed", [] {}, nullptr},
      {"renamed over by another file",
       [&] {
         std::ofstream(dir + "/other.txt") << "other";
         fs::rename(dir + "/other.txt", entry);
       },
       "the file was replaced after it was listed"},
      {"replaced by a link to a file outside",
       [&] {
         fs::remove(entry);
         fs::create_symlink(base_ + "/outside/b.txt", entry);
       },
       "Too many levels of symbolic links"},
      {"replaced by a link to itself as listed",  // the same inode, but through a link
       [&] {
         fs::rename(entry, dir + "/moved.txt");
         fs::create_symlink("moved.txt", entry);
       },
       "Too many levels of symbolic links"},
      {"replaced by a FIFO",
       [&] {
         fs::remove(entry);
         ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
       },
       "Not a regular file"},
      {"replaced by a folder",
       [&] {
         fs::remove(entry);
         fs::create_directory(entry);
       },
       "Not a regular file"},
      {"removed", [&] { fs::remove(entry); }, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(entry) << "listed";
    auto held = hold_folder(base_ + "/share/dirlink/../held");  // found through a link: named where it lies
    ASSERT_OK(held);
    EXPECT_EQ(held->real_path(), dir);
    auto listing = list_held(*held);
    ASSERT_OK(listing);
    ASSERT_EQ(listing->entries.size(), 1u);
    c.swap();
    auto opened = open_listed_file(*held, listing->entries[0]);
    if (c.error == nullptr) {
      ASSERT_OK(opened);
      EXPECT_EQ(opened->real_path(), entry);
      EXPECT_EQ(*read_opened_file(*opened), "listed");
    } else {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error(), c.error);
    }
  }
}

// Entries not listed as regular files are never opened: a FIFO gets no reader, a link is
// not followed, a folder not entered.
TEST_F(SafeOpenTest, OpensNoListedEntryButARegularFile) {
  auto held = hold_folder(base_ + "/share");
  ASSERT_OK(held);
  auto listing = list_held(*held);
  ASSERT_OK(listing);
  int refused = 0;
  for (const DirEntry& entry : listing->entries) {
    SCOPED_TRACE(entry.name);
    auto opened = open_listed_file(*held, entry);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "Not a regular file");
    ++refused;
  }
  EXPECT_EQ(refused, 8);  // sub, the six links, the FIFO
  EXPECT_FALSE(fifo_has_a_reader(base_ + "/share/fifo"));

  // A device node where one may be made (as root): listed as something else, never opened.
  if (::mknod((base_ + "/share/sub/null").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0) {
    auto sub = hold_folder(base_ + "/share/sub");
    ASSERT_OK(sub);
    auto entries = list_held(*sub);
    ASSERT_OK(entries);
    for (const DirEntry& entry : entries->entries) {
      if (entry.name != "null") continue;
      EXPECT_EQ(entry.kind, EntryKind::kOther);
      EXPECT_EQ(open_listed_file(*sub, entry).error(), "Not a regular file");
    }
  }
}

}  // namespace
}  // namespace tarvo::platform
