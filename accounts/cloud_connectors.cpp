#include "accounts/cloud_connectors.h"

#include <fmt/format.h>

#include "accounts/cloud_paths.h"
#include "accounts/internal/cloud_providers.h"
#include "accounts/internal/state_edit.h"
#include "core/sealing.h"
#include "platform/clock.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using std::string;

std::optional<CloudProvider> provider_of_stored(std::string_view text) {
  const internal::CloudProviderRow* row = internal::provider_row_of_stored(text);
  if (row == nullptr) return std::nullopt;
  return row->provider;
}

Json optional_text(const std::optional<string>& value) { return value ? Json(*value) : Json(nullptr); }

Json sealed(const std::optional<string>& value) {
  return value ? Json(core::seal_secret(*value)) : Json(nullptr);
}

// A member that is absent or null, or of the wanted kind; anything else fails the record.
template <class Test>
bool absent_or(const Json& entry, std::string_view key, Test test) {
  const Json* member = core::json_member(entry, key);
  return !member || member->is_null() || test(*member);
}

std::optional<string> opened(const Json& entry, std::string_view key) {
  const string* text = core::json_text(entry, key);
  if (!text) return std::nullopt;
  return core::unseal_secret(*text);
}

}  // namespace

std::string_view stored_provider_text(CloudProvider provider) { return internal::provider_row(provider).stored; }

Result<CloudProvider> provider_of_word(std::string_view word) {
  auto row = internal::known_provider(word);
  if (!row) return Error(row.error());
  return (*row)->provider;
}

Result<string> cloud_storage_key(std::string_view word) {
  auto provider = provider_of_word(word);
  if (!provider) return Error(provider.error());
  return string(stored_provider_text(*provider));
}

int64_t unix_now() { return platform::unix_seconds(); }

Result<void> save_cloud_connector(const CloudConnector& connector) {
  const string stored(stored_provider_text(connector.provider));
  Json record = {{"provider", stored},
                 {"client_id", connector.client_id},
                 {"access_token", sealed(connector.access_token)},
                 {"refresh_token", sealed(connector.refresh_token)},
                 {"token_expiry", connector.token_expiry ? Json(*connector.token_expiry) : Json(nullptr)},
                 {"user_email", optional_text(connector.user_email)}};
  return internal::edit_state([&](Json& state) -> Result<void> {
    Json* list = core::json_array(state, "cloud_connectors");
    if (!list) {
      state["cloud_connectors"] = Json::array({record});
      return {};
    }
    for (Json& entry : *list) {
      const string* provider = core::json_text(entry, "provider");
      if (provider && *provider == stored) {
        entry = record;
        return {};
      }
    }
    list->push_back(record);
    return {};
  });
}

std::optional<CloudConnector> find_cloud_connector(const Json& state, CloudProvider provider) {
  const Json* list = core::json_array(state, "cloud_connectors");
  if (!list) return std::nullopt;
  for (const Json& entry : *list) {
    const string* stored = core::json_text(entry, "provider");
    if (!stored || provider_of_stored(*stored) != provider) continue;
    const string* client_id = core::json_text(entry, "client_id");
    auto is_text = [](const Json& v) { return v.is_string(); };
    auto is_integer = [](const Json& v) { return v.is_number_integer(); };
    if (!client_id || !absent_or(entry, "access_token", is_text) || !absent_or(entry, "refresh_token", is_text) ||
        !absent_or(entry, "user_email", is_text) || !absent_or(entry, "token_expiry", is_integer)) {
      continue;
    }
    CloudConnector connector{provider, *client_id, opened(entry, "access_token"), opened(entry, "refresh_token"),
                             std::nullopt, std::nullopt};
    if (const Json* expiry = core::json_member(entry, "token_expiry"); expiry && expiry->is_number_integer()) {
      // An unsigned value beyond the signed range does not fit a record.
      if (expiry->is_number_unsigned() && expiry->get<uint64_t>() > uint64_t(INT64_MAX)) continue;
      connector.token_expiry = expiry->get<int64_t>();
    }
    if (const string* email = core::json_text(entry, "user_email")) connector.user_email = *email;
    return connector;
  }
  return std::nullopt;
}

Json get_cloud_connectors() {
  Json rows = Json::array();
  auto state = internal::read_state_tree();
  if (!state || !*state) return rows;
  const Json* list = core::json_array(**state, "cloud_connectors");
  if (!list) return rows;
  for (const Json& entry : *list) {
    const string* provider = core::json_text(entry, "provider");
    if (!provider) continue;
    Json row = Json::object();
    row["provider"] = *provider;
    row["connected"] = core::json_text(entry, "access_token") != nullptr;
    const string* email = core::json_text(entry, "user_email");
    row["user_email"] = email ? Json(*email) : Json(nullptr);
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<void> disconnect_cloud(const string& provider_word) {
  auto kind = provider_of_word(provider_word);
  if (!kind) return Error(kind.error());
  const std::string_view stored = stored_provider_text(*kind);
  auto done = internal::edit_state(
      [&](Json& state) -> Result<void> {
        if (!state.contains("cloud_connectors")) state["cloud_connectors"] = nullptr;
        if (Json* list = core::json_array(state, "cloud_connectors")) {
          Json kept = Json::array();
          for (Json& entry : *list) {
            const string* provider = core::json_text(entry, "provider");
            if (!provider || *provider != stored) kept.push_back(std::move(entry));
          }
          *list = std::move(kept);
        }
        return {};
      },
      internal::MissingFile::kNothingToDo);
  // The cached Drive ids belong to the account just removed.
  if (done && *kind == CloudProvider::kGoogleDrive) forget_gdrive_ids("gdrive://");
  return done;
}

}  // namespace tarvo::accounts
