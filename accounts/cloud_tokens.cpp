#include "accounts/cloud_tokens.h"

#include <fmt/format.h>

#include <optional>

#include "accounts/cloud_connectors.h"
#include "accounts/internal/oauth_forms.h"
#include "accounts/internal/state_edit.h"
#include "accounts/settings.h"
#include "core/app_paths.h"
#include "platform/files.h"
#include "platform/shared_log.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using std::string;

constexpr int64_t kRefreshMargin = 120;
constexpr const char* kNotConnected = "Nicht verbunden. Bitte zuerst unter Apps → Cloud verbinden.";
constexpr const char* kMicrosoftScope = "Files.ReadWrite offline_access User.Read openid email";

struct RenewalTexts {
  const char* no_refresh;
  const char* transport;
  const char* json;
  const char* refused;
  int64_t lifetime;
};

RenewalTexts texts_of(CloudProvider provider) {
  switch (provider) {
    case CloudProvider::kDropbox:
      return {"Kein Refresh-Token – bitte Dropbox neu verbinden.", "Dropbox Refresh: {}", "Dropbox Refresh JSON: {}",
              "Dropbox Token-Refresh fehlgeschlagen: {}", 14400};
    case CloudProvider::kOneDrive:
      return {"Kein Refresh-Token – bitte OneDrive neu verbinden.", "OneDrive Refresh: {}",
              "OneDrive Refresh JSON: {}", "OneDrive Token-Refresh fehlgeschlagen: {}", 3600};
    case CloudProvider::kGoogleDrive:
      break;
  }
  return {"Kein Refresh-Token – bitte neu verbinden.", "Refresh: {}", "Refresh-Response: {}",
          "Token-Refresh fehlgeschlagen: {}", 3600};
}

// The renewal request of the provider: its token endpoint and fields in order.
Result<std::pair<string, internal::FormFields>> renewal_request(const CloudConnector& connector) {
  const string& refresh = *connector.refresh_token;
  switch (connector.provider) {
    case CloudProvider::kDropbox: {
      auto key = required_client_setting("dropbox_app_key", "Dropbox");
      if (!key) return Error(key.error());
      return std::pair{account_setting("dropbox_api_host") + "/oauth2/token",
                       internal::FormFields{{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"client_id", *key}}};
    }
    case CloudProvider::kOneDrive: {
      auto id = required_client_setting("onedrive_client_id", "OneDrive");
      if (!id) return Error(id.error());
      return std::pair{account_setting("microsoft_login_host") + "/common/oauth2/v2.0/token",
                       internal::FormFields{{"client_id", *id},
                                            {"grant_type", "refresh_token"},
                                            {"refresh_token", refresh},
                                            {"scope", kMicrosoftScope}}};
    }
    case CloudProvider::kGoogleDrive:
      break;
  }
  auto secret = required_client_setting("google_client_secret", "Google");
  if (!secret) return Error(secret.error());
  return std::pair{account_setting("google_oauth_host") + "/token",
                   internal::FormFields{{"client_id", connector.client_id},
                                        {"client_secret", *secret},
                                        {"refresh_token", refresh},
                                        {"grant_type", "refresh_token"}}};
}

Result<void> renew(CloudConnector& connector) {
  const RenewalTexts texts = texts_of(connector.provider);
  if (!connector.refresh_token) return Error(texts.no_refresh);
  auto request = renewal_request(connector);
  if (!request) return Error(request.error());
  auto answer = internal::post_form(request->first, request->second);
  if (!answer) return Error(fmt::format(fmt::runtime(texts.transport), answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format(fmt::runtime(texts.json), body.error()));
  if (const string* error = core::json_text(*body, "error")) {
    return Error(fmt::format(fmt::runtime(texts.refused), *error));
  }
  const string* access = core::json_text(*body, "access_token");
  if (!access) return Error("Kein access_token beim Refresh");
  connector.access_token = *access;
  connector.token_expiry = unix_now() + internal::expires_in_or(*body, texts.lifetime);
  if (connector.provider == CloudProvider::kOneDrive) {
    if (const string* rotated = core::json_text(*body, "refresh_token")) connector.refresh_token = *rotated;
  }
  return {};
}

Result<string> token_of(CloudProvider provider) {
  auto state = internal::read_state_tree();
  if (!state) return Error(state.error());
  if (!*state) return Error(kNotConnected);
  std::optional<CloudConnector> connector = find_cloud_connector(**state, provider);
  if (!connector) return Error(kNotConnected);
  const bool due = !connector->token_expiry || unix_now() + kRefreshMargin >= *connector->token_expiry;
  if (due) {
    if (auto renewed = renew(*connector); !renewed) return Error(renewed.error());
  }
  if (!connector->access_token) return Error("Kein access_token");
  if (auto saved = save_cloud_connector(*connector); !saved) return Error(saved.error());
  return *connector->access_token;
}

}  // namespace

Result<string> cloud_access_token(std::string_view provider_word) {
  auto provider = provider_of_word(provider_word);
  if (!provider) return Error(provider.error());
  if (*provider != CloudProvider::kOneDrive) return token_of(*provider);
  auto lock_path = core::app_data_file("tarvo-state.json.onedrive.lock");
  if (!lock_path) return Error(lock_path.error());
  auto lock = platform::ExclusiveFileLock::acquire(*lock_path);
  if (!lock) {
    // No app-data folder yet: nothing was ever connected.
    auto state_path = core::state_file_path();
    if (state_path && !platform::path_exists(*state_path)) return Error(kNotConnected);
    return Error(lock.error());
  }
  return token_of(*provider);
}

}  // namespace tarvo::accounts
