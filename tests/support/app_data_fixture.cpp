/*
 * Gives each test its own app-data and configuration folders by pointing two environment variables
 * at fresh temporary ones, then puts the old values back and deletes the folders. The environment
 * belongs to the whole process, so two of these fixtures cannot be active in it at once.
 */
#include "tests/support/app_data_fixture.h"

#include "core/app_paths.h"
#include "platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvo::testing {
namespace fs = std::filesystem;

namespace {
// mkdtemp writes the chosen name over the X's in place, so it needs the string's own mutable
// buffer.
std::string new_temp_dir(const std::string& tag) {
  std::string tmpl = (fs::temp_directory_path() / ("tarvo-" + tag + "-XXXXXX")).string();
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  return made;
}

// The flag tells an unset variable from one set to an empty text; restore_env needs it to unset
// the former again.
void save_env(const char* name, std::string& value, bool& had) {
  const char* v = std::getenv(name);
  had = v != nullptr;
  if (had) value = v;
}

void restore_env(const char* name, const std::string& value, bool had) {
  if (had) setenv(name, value.c_str(), 1); else unsetenv(name);
}
}  // namespace

void AppDataTest::SetUp() {
  save_env("APPDATA", saved_appdata_, had_appdata_);
  save_env("XDG_CONFIG_HOME", saved_xdg_config_, had_xdg_config_);
  root_ = new_temp_dir("appdata");
  config_dir_ = new_temp_dir("config");
  app_dir_ = root_ + "/studio.velmar.zub";
  // As the program makes it: the user's alone, so a start finds nothing to put right.
  fs::create_directories(app_dir_);
  // Replaces the mode instead of adding to it, so the result is 0700 under whatever umask.
  fs::permissions(app_dir_, fs::perms::owner_all);
  setenv("APPDATA", root_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config_dir_.c_str(), 1);
}

void AppDataTest::TearDown() {
  restore_env("APPDATA", saved_appdata_, had_appdata_);
  restore_env("XDG_CONFIG_HOME", saved_xdg_config_, had_xdg_config_);
  // With an error code, remove_all reports a failed cleanup here instead of throwing, and the
  // remaining folders still get their turn.
  std::error_code ec;
  fs::remove_all(root_, ec);
  fs::remove_all(config_dir_, ec);
  for (const auto& d : extra_dirs_) fs::remove_all(d, ec);
}

std::string AppDataTest::make_temp_dir(const std::string& tag) {
  extra_dirs_.push_back(new_temp_dir(tag));
  return extra_dirs_.back();
}

std::string AppDataTest::refuse_app_dir() const {
  const std::string stuck = app_dir_ + "/webview";
  fs::create_directory_symlink(root_, stuck);
  // The fault hits just the rename of this link and is lifted before the query, so the refusal
  // returned is the one the preparation left behind.
  platform::set_io_fault_for_testing(
      [stuck](std::string_view op, const std::string& path) { return op == "rename" && path == stuck; });
  core::prepare_app_data_folder();
  platform::set_io_fault_for_testing(nullptr);
  auto dir = core::app_data_dir();
  return dir ? std::string() : dir.error();
}

void AppDataTest::write_state(const core::Json& state) const {
  write_app_file("tarvo-state.json", core::to_pretty_json(state));
}

// Replaces an existing file; a subfolder in the name must exist already, as the stream creates
// none.
void AppDataTest::write_app_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(app_dir_ + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tarvo::testing
