// real_location on a real tree: links of every kind (relative, absolute, dangling,
// chained, looping), ".." after a link, and paths whose tail does not exist yet.
#include "platform/real_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

class RealPathTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    base_ = fs::canonical(make_temp_dir("real")).string();
    fs::create_directories(base_ + "/share/sub");
    fs::create_directories(base_ + "/outside");
    std::ofstream(base_ + "/share/sub/a.txt") << "a";
    fs::create_symlink("sub", base_ + "/share/rel");
    fs::create_symlink(base_ + "/outside", base_ + "/share/abs");
    fs::create_symlink(base_ + "/outside/new.txt", base_ + "/share/dangling");
    fs::create_symlink("rel", base_ + "/share/chain");
    fs::create_symlink("self", base_ + "/share/self");
  }
  std::string base_;
};

TEST_F(RealPathTest, ResolvesEveryLink) {
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {base_ + "/share/sub/a.txt", base_ + "/share/sub/a.txt"},
      {base_ + "/share/./sub//a.txt", base_ + "/share/sub/a.txt"},
      {base_ + "/share/rel/a.txt", base_ + "/share/sub/a.txt"},
      {base_ + "/share/chain/a.txt", base_ + "/share/sub/a.txt"},
      {base_ + "/share/abs/x.txt", base_ + "/outside/x.txt"},
      // ".." goes back from where the link led, as the system does.
      {base_ + "/share/abs/../secret", base_ + "/secret"},
      {base_ + "/share/rel/../sub/a.txt", base_ + "/share/sub/a.txt"},
      // A dangling link leads to where a write through it would create its file.
      {base_ + "/share/dangling", base_ + "/outside/new.txt"},
      // From the first missing component on, the rest is text.
      {base_ + "/share/new/deeper/x.txt", base_ + "/share/new/deeper/x.txt"},
      {base_ + "/share/new/../../outside/y", base_ + "/outside/y"},
      {base_ + "/share/sub/a.txt/x", base_ + "/share/sub/a.txt/x"},
      {"/", "/"},
      {"/..", "/"},
  };
  for (const auto& c : cases) {
    Result<std::string> real = real_location(c.path);
    ASSERT_OK(real) << c.path;
    EXPECT_EQ(*real, c.expected) << c.path;
  }
}

TEST_F(RealPathTest, RelativePathsCountFromTheWorkingFolder) {
  const fs::path saved = fs::current_path();
  fs::current_path(base_ + "/share");
  Result<std::string> real = real_location("rel/a.txt");
  fs::current_path(saved);
  ASSERT_OK(real);
  EXPECT_EQ(*real, base_ + "/share/sub/a.txt");
}

TEST_F(RealPathTest, Failures) {
  Result<std::string> looping = real_location(base_ + "/share/self/x");
  ASSERT_FALSE(looping.ok());
  EXPECT_EQ(looping.error(), "Too many levels of symbolic links");
  Result<std::string> empty = real_location("");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "No such file or directory");
}

}  // namespace
}  // namespace tarvo::platform
