/*
 * Answers from the process's own surroundings: environment variables, /proc/self and one settings
 * file. Folder lookups run through env_text, so an unset variable and one that is not UTF-8 look
 * alike, and each lookup falls through to its next source. Nothing is cached, so a changed
 * variable shows in the next call.
 */
#include "platform/environment.h"
#include "platform/system_error.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::platform {
namespace {

// A relative value counts as unset, so callers go on to their next source.
std::optional<std::string> absolute_env(const char* name) {
  auto v = env_text(name);
  if (v && !v->empty() && (*v)[0] == '/') return v;
  return std::nullopt;
}

std::optional<std::string> home_subdir(const char* sub) {
  auto home = env_text("HOME");
  if (!home || home->empty()) return std::nullopt;
  std::string dir = *home;
  if (dir.back() != '/') dir += '/';
  return dir + sub;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> roaming_data_dir() {
  // Unlike the XDG variables, a relative APPDATA is accepted as it is.
  if (auto appdata = env_text("APPDATA"); appdata && !appdata->empty()) return appdata;
  if (auto xdg = absolute_env("XDG_DATA_HOME")) return xdg;
  return home_subdir(".local/share");
}

std::optional<std::string> user_config_dir() {
  if (auto xdg = absolute_env("XDG_CONFIG_HOME")) return xdg;
  return home_subdir(".config");
}

std::vector<std::pair<std::string, std::string>> folder_variables_beyond_home() {
  // A lone "/" is kept, and an absent folder stays absent.
  auto trimmed = [](std::optional<std::string> dir) {
    while (dir && dir->size() > 1 && dir->back() == '/') dir->pop_back();
    return dir;
  };
  std::vector<std::pair<std::string, std::string>> out;
  // Without HOME the default is absent and equals no folder, so the variable is listed.
  if (auto data = trimmed(roaming_data_dir()); data && data != trimmed(home_subdir(".local/share"))) {
    auto appdata = env_text("APPDATA");
    if (appdata && !appdata->empty()) {
      // The value goes out as set; trimming serves only the comparison.
      out.emplace_back("APPDATA", *appdata);
    } else if (auto xdg = absolute_env("XDG_DATA_HOME")) {
      out.emplace_back("XDG_DATA_HOME", *xdg);
    }
  }
  if (auto config = trimmed(user_config_dir()); config && config != trimmed(home_subdir(".config"))) {
    if (auto xdg = absolute_env("XDG_CONFIG_HOME")) out.emplace_back("XDG_CONFIG_HOME", *xdg);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> user_download_dir() {
  if (auto xdg = absolute_env("XDG_DOWNLOAD_DIR")) return xdg;
  auto home = env_text("HOME");
  if (auto config = user_config_dir()) {
    if (auto text = read_file(*config + "/user-dirs.dirs")) {
      constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
      size_t start = 0;
      while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        start = end + 1;
        // The size test keeps the key's own opening quote from passing as the closing one, which
        // would make the length below wrap.
        if (line.rfind(kKey, 0) != 0 || line.size() < kKey.size() + 1 || line.back() != '"') continue;
        std::string value(line.substr(kKey.size(), line.size() - kKey.size() - 1));
        // Dropping five characters keeps the slash: with HOME=/home/u, "$HOME/Saved" becomes
        // "/home/u/Saved". Without HOME the "$" stays and the next test rejects the value.
        if (value.rfind("$HOME/", 0) == 0 && home && !home->empty()) value = *home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
      }
    }
  }
  return home_subdir("Downloads");
}

Result<std::vector<std::string>> own_arguments() {
  auto text = read_file("/proc/self/cmdline");
  if (!text) return Error(text.error(), text.error_kind());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    // Empty arguments are kept: "a\0\0b\0" gives "a", "" and "b", and the final NUL adds none.
    arguments.emplace_back(text->substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

Result<std::string> own_executable_path() {
  std::string out(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", out.data(), out.size());
  if (n < 0) return system_error(errno);
  // readlink cuts a long target silently, so a completely filled buffer is treated as too long.
  if (static_cast<size_t>(n) >= out.size()) return system_error(ENAMETOOLONG);
  out.resize(static_cast<size_t>(n));
  return out;
}

uint32_t own_process_id() { return static_cast<uint32_t>(::getpid()); }

}  // namespace tarvo::platform
