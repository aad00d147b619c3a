#include "platform/environment.h"
#include "platform/system_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/utf8.h"

namespace tarvo::platform {
namespace {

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
  if (auto appdata = env_text("APPDATA"); appdata && !appdata->empty()) return appdata;
  if (auto xdg = absolute_env("XDG_DATA_HOME")) return xdg;
  return home_subdir(".local/share");
}

std::optional<std::string> user_config_dir() {
  if (auto xdg = absolute_env("XDG_CONFIG_HOME")) return xdg;
  return home_subdir(".config");
}

Result<std::string> own_executable_path() {
  std::string out(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", out.data(), out.size());
  if (n < 0) return system_error(errno);
  if (static_cast<size_t>(n) >= out.size()) return system_error(ENAMETOOLONG);
  out.resize(static_cast<size_t>(n));
  return out;
}

uint32_t own_process_id() { return static_cast<uint32_t>(::getpid()); }

}  // namespace tarvo::platform
