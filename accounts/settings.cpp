#include "accounts/settings.h"

#include <fmt/format.h>

#include <string>

#include "core/outside_settings.h"

namespace tarvo::accounts {
namespace {

struct Setting {
  const char* name;
  const char* fallback;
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
    {"dropbox_content_host", "https://content.dropboxapi.com", true},
    {"microsoft_login_host", "https://login.microsoftonline.com", true},
    {"graph_host", "https://graph.microsoft.com", true},
    {"dropbox_redirect_port", "7432", false},
    {"google_drive_web_host", "https://drive.google.com", true},
    {"google_picker_key", "", false},
    {"google_picker_script", "https://apis.google.com/js/api.js", false},
};

std::string env_name(std::string_view name) {
  std::string out = "TARVO_";
  for (char c : name) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

}  // namespace

std::string account_setting(std::string_view name) {
  for (const Setting& setting : kSettings) {
    if (std::string_view(setting.name) != name) continue;
    const std::string env = env_name(name);
    std::string value = core::outside_setting({setting.name, env.c_str(), setting.fallback}).value_or("");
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
