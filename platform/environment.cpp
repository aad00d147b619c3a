#include "platform/environment.h"

#include <cstdlib>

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

}  // namespace tarvo::platform
