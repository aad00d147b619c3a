// The team policy document and its strict reader. A company binds an installation to one
// JSON object of rules; this file owns that object's schema (TeamPolicy, ManagedApp) and
// the reading rules that make a document unreadable as a whole. Where the document comes
// from and which policy is in force are team_policy_fetch.h's; what the rules do is
// policy_checks.h's. Only an explicit false restricts: every optional flag that is none
// permits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::core {

// An app that the company supplies (an element of "apps"); only the pages use it.
struct ManagedApp {
  std::string name;                         // missing: ""
  std::string command;                      // missing: ""
  std::vector<std::string> args;            // missing: empty
  std::map<std::string, std::string> env;   // missing: empty
  std::optional<std::string> description;   // missing or null: none
  bool operator==(const ManagedApp&) const = default;
};

// The rules, in the document's key order. "None" (nullopt) is not the same as false or
// empty: it means the document says nothing there.
struct TeamPolicy {
  uint32_t policy_version = 0;
  std::string team_name;
  std::vector<std::string> allowed_extensions;    // empty: every extension allowed
  std::vector<std::string> blocked_paths;
  std::optional<uint64_t> max_file_size_mb;       // none: no limit
  std::optional<bool> allow_app_proxy;
  std::optional<bool> allow_write;
  std::optional<bool> allow_delete;
  std::optional<bool> user_can_add_folders;
  std::optional<bool> user_can_change_permissions;
  std::vector<ManagedApp> apps;
  std::optional<std::vector<std::string>> allowed_ki;  // none or empty: every client
  std::vector<std::string> admins;
  std::optional<bool> force_activity_log;
  std::optional<std::string> activity_log_lang;
  std::optional<Json> app_permissions;            // any value; an object has an effect
  bool operator==(const TeamPolicy&) const = default;
};

// Reads the document exactly as given (nothing trimmed or converted; a byte-order mark
// is not JSON). Unknown keys are ignored. The document is unreadable, and the error names
// the reason, when:
//   - it is not one JSON value with only white space after it (the JSON reader's text,
//     e.g. "trailing characters at line 1 column 9"), or its top level is no object
//     ("invalid type: <found>, expected struct TeamPolicy");
//   - a key stands twice in the policy object or in one element of "apps"
//     ("duplicate field `<key>`"); inside "env" and "app_permissions" the JSON reader's
//     rule applies (the last value counts);
//   - a value has another kind: "`<key>`: invalid type: <found>, expected <kind>", where
//     null counts as another kind for policy_version, team_name, allowed_extensions,
//     blocked_paths, apps, admins and for name, command, args and env of an app, and a
//     whole number must be written without fraction or exponent (10.0 and 1e3 are
//     floating point) and be non-negative;
//   - policy_version exceeds 4,294,967,295: "`policy_version`: invalid value: integer
//     `<n>`, expected u32".
// For every other key null means none.
Result<TeamPolicy> parse_team_policy(std::string_view text);

}  // namespace tarvo::core
