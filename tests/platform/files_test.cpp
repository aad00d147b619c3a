// Whole-file tasks: what read_file refuses to read.
#include "platform/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/app_data_fixture.h"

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

}  // namespace
}  // namespace tarvo::platform
