// Whole-file tasks: what read_file refuses to read, and paths that a system call would cut
// short at a NUL byte.
#include "platform/files.h"

#include "platform/dir_walk.h"
#include "platform/real_path.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

namespace tarvo::platform {
namespace {

class FilesTest : public testing::AppDataTest {};

TEST_F(FilesTest, ReadFileRefusesWhatIsNoRegularFile) {
  std::string fifo = root() + "/pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto from_fifo = read_file(fifo);  // returns at once instead of waiting for a writer
  ASSERT_FALSE(from_fifo.ok());
  EXPECT_EQ(from_fifo.error(), "Not a regular file");
  auto from_folder = read_file(root());
  ASSERT_FALSE(from_folder.ok());
  EXPECT_EQ(from_folder.error(), "Is a directory");
  EXPECT_EQ(read_file(root() + "/missing").error(), "No such file or directory");
}


// The error text of a call, or "ok".
template <class T>
std::string outcome(const Result<T>& result) {
  return result.ok() ? "ok" : result.error();
}

// Every call sees the whole text: the part before the NUL byte names a real file or
// folder, which none of them may reach (a level check on "geheim.txt\0.png" must not end
// in reading "geheim.txt").
TEST_F(FilesTest, APathWithANulByteNamesNoFile) {
  const std::string file = root() + "/geheim.txt";
  ASSERT_OK(write_file(file, "geheim"));
  const std::string nul = std::string(1, '\0');
  const std::string nul_file = file + nul + ".png";
  const std::string refused = "file name contained an unexpected NUL byte";
  const std::pair<const char*, std::string> cases[] = {
      {"read", outcome(read_file(nul_file))},
      {"write", outcome(write_file(nul_file, "neu"))},
      {"replace", outcome(replace_file_atomically(nul_file, "neu"))},
      {"rename from", outcome(rename_file(nul_file, root() + "/weg.txt"))},
      {"rename to", outcome(rename_file(root() + "/weg.txt", nul_file))},
      {"remove", outcome(remove_file(nul_file))},
      {"mkdir", outcome(create_directories(root() + nul + "/neu"))},
      {"stat", outcome(query_file_stamp(nul_file))},
      {"real location", outcome(real_location(nul_file))},
      {"list", outcome(list_directory(root() + nul))},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(text, refused) << name;
  EXPECT_FALSE(path_exists(nul_file));
  EXPECT_FALSE(is_directory(root() + nul + "/x"));
  EXPECT_FALSE(file_stamp(nul_file).has_value());
  EXPECT_EQ(outcome(read_file(file)), "ok");
  EXPECT_EQ(*read_file(file), "geheim");
}

}  // namespace
}  // namespace tarvo::platform
