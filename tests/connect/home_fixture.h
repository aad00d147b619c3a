// A temporary HOME for the tests of the AI clients' files: HOME points at a fresh folder
// (links resolved), the configuration folder at HOME/.config, over the app-data folder of
// AppDataTest; HOME is put back afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/app_data_fixture.h"

namespace tarvo::testing {

// Writes `bytes` to `path`, creating its folders.
inline void put_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class HomeTest : public AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    const char* home = std::getenv("HOME");
    had_home_ = home != nullptr;
    if (had_home_) saved_home_ = home;
    home_ = std::filesystem::canonical(make_temp_dir("home")).string();
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
  }
  void TearDown() override {
    if (had_home_) setenv("HOME", saved_home_.c_str(), 1); else unsetenv("HOME");
    AppDataTest::TearDown();
  }
  std::string home_;

 private:
  std::string saved_home_;
  bool had_home_ = false;
};

}  // namespace tarvo::testing
