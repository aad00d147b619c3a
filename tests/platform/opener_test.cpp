// The system's opener as the pages' bridge uses it: xdg-open gets the target as its one
// argument, and how it ended reaches the caller (a stand-in xdg-open on PATH plays the
// desktop's, which says with its exit code whether a program took the target).
#include "platform/opener.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarvo-opener-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    fs::create_directory(root_ / "bin");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", ((root_ / "bin").string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A stand-in xdg-open that notes its arguments, one a line, and then runs `then`.
  void stand_in(const std::string& then) {
    std::ofstream(root_ / "bin" / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                              << (root_ / "asked.txt").string() << "'; done\n"
                                              << then << "\n";
    fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
  }

  std::string asked() const {
    std::ifstream in(root_ / "asked.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
  std::string old_path_;
};

TEST_F(OpenerTest, TheCallerHearsWhetherAProgramTookTheTarget) {
  const auto limit = std::chrono::milliseconds(static_cast<long>(testing::patience(30) * 1000));
  struct Case {
    const char* then;
    const char* error;  // "" when the target counts as opened
  };
  const Case cases[] = {
      {"exit 0", ""},
      // xdg-open's own codes: no program found for the target, and the program failed.
      {"exit 3", "Oeffnen fehlgeschlagen: xdg-open endete mit Code 3"},
      {"exit 4", "Oeffnen fehlgeschlagen: xdg-open endete mit Code 4"},
      {"kill -9 $$", "Oeffnen fehlgeschlagen: xdg-open endete durch Signal 9"},
  };
  const std::string target = "https://tarvo.example.org/a b?$(touch x)&c='d'";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.then);
    fs::remove(root_ / "asked.txt");
    stand_in(c.then);
    auto opened = open_with_system_answered(target, limit);
    if (*c.error == '\0') {
      EXPECT_OK(opened);
    } else {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error(), c.error);
    }
    EXPECT_EQ(asked(), target + "\n");
  }
}

TEST_F(OpenerTest, AnOpenerThatKeepsItsProgramInTheForegroundCountsAsOpened) {
  // It runs until the test lets it go: the limit passes first, whatever the machine's speed.
  const fs::path gate = root_ / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  stand_in("read line < '" + gate.string() + "'; touch '" + (root_ / "ended").string() + "'; exit 4");
  EXPECT_OK(open_with_system_answered("https://tarvo.example.org", std::chrono::milliseconds(50)));
  std::ofstream(gate) << "go\n";
  EXPECT_TRUE(testing::comes_within(10, [&] { return fs::exists(root_ / "ended"); }));
}

TEST_F(OpenerTest, NoOpenerOnThePathIsSaid) {
  ::setenv("PATH", (root_ / "bin").c_str(), 1);
  for (bool answered : {false, true}) {
    SCOPED_TRACE(answered);
    auto opened = answered ? open_with_system_answered("https://tarvo.example.org", std::chrono::seconds(1))
                           : open_with_system("https://tarvo.example.org");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "Oeffnen fehlgeschlagen: No such file or directory");
  }
}

}  // namespace
}  // namespace tarvo::platform
