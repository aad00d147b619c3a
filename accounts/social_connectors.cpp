#include "accounts/social_connectors.h"

#include <fmt/format.h>

#include <climits>

#include "accounts/cloud_connectors.h"
#include "accounts/internal/state_edit.h"
#include "core/sealing.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using std::optional;
using std::string;

enum class Missing { kRequired, kEmpty, kAbsent };

// Reads a text member: null reads as absent only where absence is allowed (kAbsent).
Result<void> read_text(const Json& value, const char* key, Missing missing, optional<string>& into) {
  const Json* member = core::json_member(value, key);
  if (!member) {
    if (missing == Missing::kRequired) return Error(fmt::format("Feld {} fehlt", key));
    if (missing == Missing::kEmpty) into = string();
    return {};
  }
  if (member->is_null() && missing == Missing::kAbsent) return {};
  if (member->is_null() && missing == Missing::kRequired) return Error(fmt::format("Feld {} fehlt", key));
  if (!member->is_string()) return Error(fmt::format("Feld {} hat den falschen Typ", key));
  into = member->get<string>();
  return {};
}

optional<string> opened(optional<string> value) {
  if (value) value = core::unseal_secret(*value);
  return value;
}

Json nullable(const optional<string>& value) { return value ? Json(*value) : Json(nullptr); }
Json sealed(const optional<string>& value) { return value ? Json(core::seal_secret(*value)) : Json(nullptr); }

// The list stored: the records, then the elements that did not read, as they were.
Json stored_list(const SocialList& list) {
  Json out = Json::array();
  for (const SocialConnector& record : list.records) out.push_back(stored_social_connector(record));
  for (const Json& kept : list.unreadable) out.push_back(kept);
  return out;
}

SocialList list_of(const Json& state) {
  SocialList list;
  const Json* array = core::json_array(state, "social_connectors");
  if (!array) return list;
  for (const Json& element : *array) {
    auto record = read_social_connector(element);
    if (record) list.records.push_back(std::move(*record));
    else list.unreadable.push_back(element);
  }
  return list;
}

bool matches(const SocialConnector& record, const string& provider, const string& account_id) {
  return record.provider == provider && record.account_id == account_id;
}

}  // namespace

Result<SocialConnector> read_social_connector(const Json& value) {
  if (!value.is_object()) return Error("kein Objekt");
  SocialConnector record;
  optional<string> provider, account_id, client_id;
  struct TextMember {
    const char* key;
    Missing missing;
    optional<string>* into;
  };
  const TextMember texts[] = {
      {"provider", Missing::kRequired, &provider},     {"account_id", Missing::kEmpty, &account_id},
      {"account", Missing::kAbsent, &record.account},  {"client_id", Missing::kEmpty, &client_id},
      {"client_secret", Missing::kAbsent, &record.client_secret},
      {"access_token", Missing::kAbsent, &record.access_token},
      {"refresh_token", Missing::kAbsent, &record.refresh_token},
      {"ig_user_id", Missing::kAbsent, &record.ig_user_id},
      {"page_id", Missing::kAbsent, &record.page_id},  {"page_token", Missing::kAbsent, &record.page_token},
      {"org_id", Missing::kAbsent, &record.org_id},    {"org_name", Missing::kAbsent, &record.org_name},
  };
  for (const TextMember& text : texts) {
    if (auto read = read_text(value, text.key, text.missing, *text.into); !read) return Error(read.error());
  }
  record.provider = *provider;
  record.account_id = *account_id;
  record.client_id = *client_id;
  if (const Json* expiry = core::json_member(value, "token_expiry"); expiry && !expiry->is_null()) {
    const bool fits = expiry->is_number_integer() &&
                      !(expiry->is_number_unsigned() && expiry->get<uint64_t>() > uint64_t(INT64_MAX));
    if (!fits) return Error("Feld token_expiry hat den falschen Typ");
    record.token_expiry = expiry->get<int64_t>();
  }
  if (const Json* enabled = core::json_member(value, "enabled")) {
    if (!enabled->is_boolean()) return Error("Feld enabled hat den falschen Typ");
    record.enabled = enabled->get<bool>();
  }
  record.client_secret = opened(std::move(record.client_secret));
  record.access_token = opened(std::move(record.access_token));
  record.refresh_token = opened(std::move(record.refresh_token));
  record.page_token = opened(std::move(record.page_token));
  return record;
}

Json stored_social_connector(const SocialConnector& record) {
  return Json{{"provider", record.provider},
              {"account_id", record.account_id},
              {"account", nullable(record.account)},
              {"client_id", record.client_id},
              {"client_secret", sealed(record.client_secret)},
              {"access_token", sealed(record.access_token)},
              {"refresh_token", sealed(record.refresh_token)},
              {"token_expiry", record.token_expiry ? Json(*record.token_expiry) : Json(nullptr)},
              {"ig_user_id", nullable(record.ig_user_id)},
              {"page_id", nullable(record.page_id)},
              {"page_token", sealed(record.page_token)},
              {"enabled", record.enabled},
              {"org_id", nullable(record.org_id)},
              {"org_name", nullable(record.org_name)}};
}

Result<SocialList> load_social_connectors() {
  auto state = internal::read_state_tree();
  if (!state) return Error(state.error());
  if (!*state || (*state)->is_null()) return SocialList();
  // The same refusal as every write of such a file.
  if (!(*state)->is_object()) return Error("oberste Ebene ist kein JSON-Objekt");
  return list_of(**state);
}

Result<void> save_social_connectors(const SocialList& list) {
  Json stored = stored_list(list);
  return internal::edit_state([&](Json& state) -> Result<void> {
    state["social_connectors"] = stored;
    return {};
  });
}

Result<void> upsert_social_connector(const SocialConnector& record) {
  auto list = load_social_connectors();
  if (!list) return Error(list.error());
  bool replaced = false;
  for (SocialConnector& stored : list->records) {
    if (matches(stored, record.provider, record.account_id)) {
      stored = record;
      replaced = true;
      break;
    }
  }
  if (!replaced) list->records.push_back(record);
  return save_social_connectors(*list);
}

string social_provider_display_name(std::string_view provider) {
  constexpr std::pair<std::string_view, const char*> kNames[] = {
      {"instagram", "Instagram"}, {"facebook", "Facebook"}, {"threads", "Threads"},
      {"tiktok", "TikTok"},       {"linkedin", "LinkedIn"}, {"reddit", "Reddit"}};
  for (const auto& [word, name] : kNames) {
    if (word == provider) return name;
  }
  return "Verbunden";
}

Result<Json> get_social_connectors() {
  auto list = load_social_connectors();
  if (!list) return Error(list.error());
  const int64_t now = unix_now();
  Json rows = Json::array();
  for (const SocialConnector& record : list->records) {
    const bool meta = record.provider == "instagram" || record.provider == "facebook" || record.provider == "threads";
    rows.push_back(Json{{"provider", record.provider},
                        {"account_id", record.account_id},
                        {"account", record.account.value_or("")},
                        {"connected", record.access_token.has_value()},
                        {"expired", record.token_expiry && now >= *record.token_expiry},
                        {"renewable", record.refresh_token || (meta && record.access_token)},
                        {"enabled", record.enabled},
                        {"org_id", record.org_id.value_or("")},
                        {"org_name", record.org_name.value_or("")}});
  }
  return rows;
}

Result<void> disconnect_social(const string& provider, const optional<string>& account_id) {
  auto list = load_social_connectors();
  if (!list) return Error(list.error());
  const bool one_account = account_id && !account_id->empty();
  std::erase_if(list->records, [&](const SocialConnector& record) {
    return record.provider == provider && (!one_account || record.account_id == *account_id);
  });
  return save_social_connectors(*list);
}

Result<void> set_social_enabled(const string& provider, const string& account_id, bool enabled) {
  auto list = load_social_connectors();
  if (!list) return Error(list.error());
  for (SocialConnector& record : list->records) {
    if (matches(record, provider, account_id)) {
      record.enabled = enabled;
      return save_social_connectors(*list);
    }
  }
  return Error(fmt::format("{}: Konto nicht gefunden.", social_provider_display_name(provider)));
}

Result<void> linkedin_add_org(const string& account_id, const string& org_id, const string& org_name) {
  auto list = load_social_connectors();
  if (!list) return Error(list.error());
  for (const SocialConnector& record : list->records) {
    if (!matches(record, "linkedin", account_id)) continue;
    SocialConnector page = record;
    page.account_id = fmt::format("org:{}", org_id);
    page.account = fmt::format("{} (Unternehmensseite)", org_name);
    page.org_id = org_id;
    page.org_name = org_name;
    page.enabled = true;
    return upsert_social_connector(page);
  }
  return Error("LinkedIn-Profil nicht gefunden – bitte zuerst anmelden.");
}

}  // namespace tarvo::accounts
