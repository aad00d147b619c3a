#include "accounts/settings.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "core/app_paths.h"
#include "core/json.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace tarvo::accounts {
namespace {

struct Setting {
  std::string_view name;
  std::string_view fallback;
  bool host;
};

constexpr Setting kSettings[] = {
    {"google_client_id", "", false},
    {"google_client_secret", "", false},
    {"dropbox_app_key", "", false},
    {"onedrive_client_id", "", false},
    {"google_accounts_host", "https://accounts.google.com", true},
    {"google_oauth_host", "https://oauth2.googleapis.com", true},
    {"google_api_host", "https://www.googleapis.com", true},
    {"dropbox_www_host", "https://www.dropbox.com", true},
    {"dropbox_api_host", "https://api.dropboxapi.com", true},
    {"microsoft_login_host", "https://login.microsoftonline.com", true},
    {"graph_host", "https://graph.microsoft.com", true},
    {"dropbox_redirect_port", "7432", false},
};

std::string env_name(std::string_view name) {
  std::string out = "TARVO_";
  for (char c : name) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

// The member of tarvo-settings.json, when the file exists, is JSON and holds a text.
std::optional<std::string> file_setting(std::string_view name) {
  auto path = core::app_data_file("tarvo-settings.json");
  if (!path) return std::nullopt;
  auto text = platform::read_file(*path);
  if (!text) return std::nullopt;
  auto tree = core::parse_json(*text);
  if (!tree) return std::nullopt;
  if (const std::string* value = core::json_text(*tree, name)) return *value;
  return std::nullopt;
}

}  // namespace

std::string account_setting(std::string_view name) {
  for (const Setting& setting : kSettings) {
    if (setting.name != name) continue;
    std::string value;
    if (auto from_env = platform::env_text(env_name(name).c_str()); from_env && !from_env->empty()) {
      value = *from_env;
    } else if (auto from_file = file_setting(name)) {
      value = *from_file;
    } else {
      value = setting.fallback;
    }
    if (setting.host) {
      while (!value.empty() && value.back() == '/') value.pop_back();
    }
    return value;
  }
  return {};
}

Result<std::string> required_client_setting(std::string_view name, std::string_view provider) {
  std::string value = account_setting(name);
  if (!value.empty()) return value;
  return Error(fmt::format("Keine Anmeldedaten für {} eingerichtet: Einstellung {} fehlt (Umgebungsvariable {} oder "
                           "tarvo-settings.json im App-Datenordner).",
                           provider, name, env_name(name)));
}

}  // namespace tarvo::accounts
