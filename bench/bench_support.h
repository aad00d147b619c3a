// What several benchmarks share: a temporary app-data folder that APPDATA (and the
// configuration folder) point at for the whole run, and a generated state file shaped
// like the pages and servers leave it. Everything is header-only; each benchmark binary
// includes it once.
#pragma once

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.h"
#include "core/state_file.h"

namespace tarvo::bench {

// A fresh folder below the system's temporary folder, with studio.velmar.zub and a
// configuration folder inside; APPDATA and XDG_CONFIG_HOME point there, so nothing of
// the user's own data is read or written, also by child processes started afterwards.
// Removed on destruction.
class TempAppData {
 public:
  explicit TempAppData(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / fmt::format("tarvo-{}-XXXXXX", tag)).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    app_dir_ = root_ + "/studio.velmar.zub";
    std::filesystem::create_directories(app_dir_);
    std::filesystem::create_directories(root_ + "/config");
    ::setenv("APPDATA", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  }
  ~TempAppData() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAppData(const TempAppData&) = delete;
  TempAppData& operator=(const TempAppData&) = delete;

  // APPDATA itself.
  const std::string& root() const { return root_; }
  // $APPDATA/studio.velmar.zub, created.
  const std::string& app_dir() const { return app_dir_; }

  // Writes the state file as the program writes it; its size in bytes.
  size_t write_state(const core::Json& state) const {
    std::string bytes = core::state_file_bytes(state);
    std::ofstream(app_dir_ + "/tarvo-state.json", std::ios::binary | std::ios::trunc) << bytes;
    return bytes.size();
  }

 private:
  std::string root_, app_dir_;
};

// A state as the pages and the servers leave it: folder and file items, projects, one
// level per path, some backups and exclusions, a few apps. {520, 52} gives about 100 KB,
// {10000, 1000} about 2 MB.
inline core::Json make_state(int levels, int items) {
  using core::Json;
  Json state = Json::object();
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    std::string path = fmt::format("/home/user/Documents/Clients/Client-{:04}/Projects/Shared-Folder-{:05}", i % 97, i);
    if (i % 10 == 9) {
      list.push_back({{"type", "project"},
                      {"id", fmt::format("project-{:05}", i)},
                      {"name", fmt::format("Project {}", i)},
                      {"folderPaths", {path, path + "/Sub"}},
                      {"kiActive", true}});
    } else {
      list.push_back({{"type", i % 3 == 0 ? "file" : "folder"},
                      {"name", fmt::format("Shared-Folder-{:05}", i)},
                      {"path", path},
                      {"kiActive", i % 7 != 0}});
    }
  }
  state["items"] = std::move(list);
  const char* kLevels[] = {"red", "yellow", "orange", "teal", "green"};
  Json permissions = Json::object();
  for (int i = 0; i < levels; ++i) {
    permissions[fmt::format(
        "/home/user/Documents/Clients/Client-{:04}/Projects/Shared-Folder-{:05}/Archive/Quarterly-Reports-{:04}/"
        "Section-{:03}/report-{:06}-final-reviewed-version.docx",
        i % 97, i % (items > 0 ? items : 1), 2000 + i % 25, i % 113, i)] = kLevels[i % 5];
  }
  state["permissions"] = std::move(permissions);
  Json backups = Json::object();
  for (int i = 0; i < levels / 20; ++i) {
    backups[fmt::format("/home/user/Documents/file-{:06}.txt", i)] =
        fmt::format("/home/user/Documents/.tarvo-backup/file-{:06}.txt.bak", i);
  }
  state["backups"] = std::move(backups);
  Json excluded = Json::array();
  for (int i = 0; i < items / 20; ++i) excluded.push_back(fmt::format("/home/user/Documents/Private-{:04}/", i));
  state["excluded"] = std::move(excluded);
  state["apps"] = Json::array({{{"name", "mail"}, {"command", "node"}, {"args", {"server.js"}},
                                {"env", {{"MAIL_HOST", "imap.example.com"}}}, {"enabled", true}}});
  state["tarvo_enabled"] = true;
  return state;
}

}  // namespace tarvo::bench
