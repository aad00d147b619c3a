// The desktop commands of the team policy: show the policy in force, name its source,
// fetch it afresh, and write a policy document (the administrator's page). None of them
// fails as a call: every failure is an answer with `success` false or an `error` text,
// which the pages show. Reading, fetching and caching the policy are
// team_policy_fetch.h's; the state file is written through the atomic writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/team_policy.h"

namespace tarvo::desktop {

inline constexpr const char* kPolicyUnreachable = "Policy konnte nicht geladen werden (Quelle nicht erreichbar)";

// What the pages show about the team policy.
struct TeamPolicyInfo {
  bool active = false;  // a policy source is set
  std::string source;
  std::string team_name;
  uint64_t cache_age_days = 0;
  std::optional<core::TeamPolicy> policy;  // none: it could not be had, and `error` says so
  std::string error;
};
// Not active: {"active": false} alone. With a policy: {"active", "cache_age_days",
// "policy" (every member of the record, none as null), "source", "team_name"}. Without:
// {"active", "error", "policy": null, "source", "team_name"}.
void to_json(core::Json& out, const TeamPolicyInfo& info);

// The answer of a policy command that changes something.
struct CommandOutcome {
  bool success = false;
  std::string error;                     // only when !success
  std::optional<std::string> team_name;  // reload_team_policy on success
};
// {"success": true} (with "team_name" when set) or {"error", "success": false}.
void to_json(core::Json& out, const CommandOutcome& outcome);

// Every member of the record `policy` under its own name; none as null, ManagedApp
// elements as {"args", "command", "description", "env", "name"}.
core::Json team_policy_to_json(const core::TeamPolicy& policy);

// Not active when the state file cannot be located, does not exist, cannot be read, is
// not JSON, or its "policy_source" is missing, not a text or empty. Otherwise the
// policy in force (effective_team_policy: it may fetch and cache), or the error "Policy
// konnte nicht geladen werden (Quelle nicht erreichbar)". cache_age_days: whole days
// since "policy_cache_time" as stored after the policy was taken (so a fetch made just
// now counts 0); 0 when that is missing, not decimal Unix seconds, in the future, or the
// clock reads before 1970.
TeamPolicyInfo get_team_policy_info();

// Sets "policy_source" to `source` as given, "policy_cache" to "" and "policy_cache_time"
// to "0" in one write, so the next look at the policy fetches from the new source.
// Failures: the error of state_file_path; "state nicht gefunden" (nothing created); the
// reader's or the system's text of a read, JSON or write error.
CommandOutcome set_policy_source(const std::string& source);

// Fetches the policy from the state's "policy_source" now (fetch_team_policy stores it
// as the cache) and answers its team_name. Failures: as set_policy_source for the state
// file; "Keine Policy-Quelle konfiguriert"; "Policy konnte nicht geladen werden".
CommandOutcome reload_team_policy();

// Creates the parent folder of `path` (with every missing folder above it) when the path
// has one, then replaces the file at `path` with `content` atomically, so an MCP server
// reading the policy meanwhile sees the old or the new document, never half of one.
// Nothing else is checked. Failure: the system's text.
CommandOutcome write_team_policy(const std::string& path, const std::string& content);

}  // namespace tarvo::desktop
