// The stored social media accounts: one SocialConnector per account in the array
// "social_connectors" of tarvo-state.json, identified by its provider and account_id.
// How a record is read and written, the list's load, save and insert-or-replace, the
// platforms' display names, and the page commands on the list. The client secret and the
// three tokens are stored sealed (core/sealing.h) and opened when read; no page row
// carries any of them. An element that does not read as a record is never dropped: every
// save writes it back unchanged after the records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::accounts {

struct SocialConnector {
  std::string provider;  // the platform word as the relay returned it ("instagram", ...)
  std::string account_id;
  std::optional<std::string> account;  // display name
  std::string client_id;
  std::optional<std::string> client_secret;  // open in memory, sealed in the file
  std::optional<std::string> access_token;   // open in memory, sealed in the file
  std::optional<std::string> refresh_token;  // open in memory, sealed in the file
  std::optional<int64_t> token_expiry;       // Unix seconds
  std::optional<std::string> ig_user_id;
  std::optional<std::string> page_id;
  std::optional<std::string> page_token;  // open in memory, sealed in the file
  bool enabled = true;
  std::optional<std::string> org_id;
  std::optional<std::string> org_name;
  bool operator==(const SocialConnector&) const = default;
};

// Reads one JSON value as a record, its secrets opened. Other members are ignored.
// Errors: "kein Objekt"; "Feld provider fehlt"; "Feld {} hat den falschen Typ" (a number
// where a text belongs, null in account_id, client_id or enabled, a token_expiry that is
// a fraction or outside the signed 64-bit range).
Result<SocialConnector> read_social_connector(const core::Json& value);

// The record as stored: all fourteen members, absent values as null, secrets sealed.
core::Json stored_social_connector(const SocialConnector& record);

// The state file's list: the records that read, in file order, and the elements that do
// not read (kept for the next save).
struct SocialList {
  std::vector<SocialConnector> records;
  std::vector<core::Json> unreadable;
};

// Loads the list. A missing state file, or one without an array "social_connectors",
// gives an empty list. Errors: state_file_path's; the system's read text; the JSON
// reader's text; "oberste Ebene ist kein JSON-Objekt" (a damaged file is never read as
// empty).
Result<SocialList> load_social_connectors();

// Writes `list.records` (sealed) followed by `list.unreadable` as "social_connectors";
// every other member is taken from the file as it is now. A missing state file is
// created. Errors: state_file_path's; the read or JSON error of the file (nothing is
// written); the system's write text.
Result<void> save_social_connectors(const SocialList& list);

// Loads, replaces the first record with the same provider and account_id (exact) or
// appends the record, and saves. Errors: the load's or the save's.
Result<void> upsert_social_connector(const SocialConnector& record);

// "Instagram", "Facebook", "Threads", "TikTok", "LinkedIn", "Reddit" for the exact
// platform word; "Verbunden" for any other.
std::string social_provider_display_name(std::string_view provider);

// Page command get_social_connectors: one row {provider, account_id, account, connected,
// expired, renewable, enabled, org_id, org_name} per record, in file order.
Result<core::Json> get_social_connectors();

// Page command disconnect_social: removes every record of the provider whose account_id
// equals `account_id` (all of the provider's when it is missing or empty), then saves,
// also when nothing was removed.
Result<void> disconnect_social(const std::string& provider, const std::optional<std::string>& account_id);

// Page command set_social_enabled. Error: "{display name}: Konto nicht gefunden." (nothing
// written), the load's or the save's.
Result<void> set_social_enabled(const std::string& provider, const std::string& account_id, bool enabled);

// Page command linkedin_add_org: a copy of the LinkedIn profile record `account_id` as the
// organisation page's own record "org:{org_id}", "{org_name} (Unternehmensseite)",
// switched on. Error: "LinkedIn-Profil nicht gefunden – bitte zuerst anmelden.", the
// load's or the upsert's.
Result<void> linkedin_add_org(const std::string& account_id, const std::string& org_id, const std::string& org_name);

}  // namespace tarvo::accounts
