// A temporary app-data folder for tests: APPDATA points at a fresh folder, the user's
// configuration folder (where the sealing key lives) at another, and both are removed
// afterwards. write_state() puts a state file there from a JSON literal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"

namespace tarvo::testing {

// A file's bytes, or "<missing>" when it cannot be opened.
std::string file_text(const std::string& path);

class AppDataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // $APPDATA/studio.velmar.zub, created with mode 0700 as the program makes it.
  const std::string& app_dir() const { return app_dir_; }
  // The temporary root (APPDATA itself).
  const std::string& root() const { return root_; }
  std::string state_path() const { return app_dir_ + "/tarvo-state.json"; }

  // Writes the state file pretty-printed, as the program writes it.
  void write_state(const core::Json& state) const;
  // Writes any file below the app-data folder.
  void write_app_file(const std::string& name, const std::string& bytes) const;
  // Reads a file, or "<missing>" (file_text for the fixture's tests).
  static std::string read_text(const std::string& path) { return file_text(path); }
  // A fresh temporary folder removed at TearDown.
  std::string make_temp_dir(const std::string& tag);
  // Makes this process's start refuse the app-data folder, as it does when an entry there
  // cannot be set aside (a link at "webview" whose move fails), and returns the refusal
  // that core::app_data_dir gives from then on.
  std::string refuse_app_dir() const;

 private:
  std::string root_, app_dir_, config_dir_;
  std::string saved_appdata_, saved_xdg_config_;
  bool had_appdata_ = false, had_xdg_config_ = false;
  std::vector<std::string> extra_dirs_;
};

}  // namespace tarvo::testing
