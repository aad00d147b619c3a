/*
 * Answers the pages' team policy commands from three members of the state file: the source, the
 * cached policy and its time. Showing and reloading read the tree through read_state_tree and
 * leave fetching to the core functions, while setting a source edits all three members together.
 * Writing a policy document leaves the state alone and works on the given path. Errors of the
 * inner Results end up in CommandOutcome or TeamPolicyInfo, which to_json turns into the pages'
 * answers.
 */
#include "desktop/desktop_commands_policy.h"

#include <charconv>
#include <string_view>

#include "core/app_paths.h"
#include "core/state_file.h"
#include "core/team_policy_fetch.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::desktop {

using core::Json;
using core::ManagedApp;
using core::TeamPolicy;
using core::StateEditTexts;
using core::edit_state_file;
using core::effective_team_policy;
using core::fetch_team_policy;
using core::json_text_or;
using core::parse_json;
using core::state_file_path;

namespace {

constexpr const char* kStateMissing = "state nicht gefunden";
constexpr const char* kNoSource = "Keine Policy-Quelle konfiguriert";
constexpr const char* kNotLoaded = "Policy konnte nicht geladen werden";
constexpr int64_t kSecondsPerDay = 86'400;

CommandOutcome failed(std::string error) { return {false, std::move(error), std::nullopt}; }

// Null keeps "not set by the policy" apart from a set false or 0.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The state tree as the policy commands read it: the text of the failure, or the tree.
Result<Json> read_state_tree() {
  auto path = state_file_path();
  if (!path) return Error(path.error());
  // Tested ahead of the read so that a missing file gets its own text instead of the system's read
  // error.
  if (!platform::path_exists(*path)) return Error(kStateMissing);
  auto bytes = platform::read_file(*path);
  if (!bytes) return Error(bytes.error());
  if (!platform::is_valid_utf8(*bytes)) return Error("kein gültiges UTF-8");
  auto tree = parse_json(*bytes);
  if (!tree) return Error(tree.error());
  return std::move(*tree);
}

// Unix seconds as the cache stores them: an optional "+", then decimal digits only.
std::optional<uint64_t> stored_seconds(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Demanding a digit here turns away "", "+", "++5" and "-5"; "+1700000000" has lost its sign by
  // now and passes.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping short of the end means trailing characters, as in "12abc"; a number too large for 64
  // bits sets the error. Both count as no time at all.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

uint64_t cache_age_days(const Json& state) {
  auto stored = stored_seconds(json_text_or(state, "policy_cache_time"));
  const int64_t now = platform::unix_seconds();
  // With these cases out of the way, the unsigned subtraction below cannot wrap to a huge age.
  if (!stored || now <= 0 || *stored > static_cast<uint64_t>(now)) return 0;
  // Division drops the started day: 86,399 seconds give 0, 172,799 give 1.
  return (static_cast<uint64_t>(now) - *stored) / kSecondsPerDay;
}

}  // namespace

Json team_policy_to_json(const TeamPolicy& policy) {
  Json apps = Json::array();
  for (const ManagedApp& app : policy.apps) {
    apps.push_back({{"name", app.name},
                    {"command", app.command},
                    {"args", app.args},
                    {"env", app.env},
                    {"description", optional_json(app.description)}});
  }
  return Json{{"policy_version", policy.policy_version},
              {"team_name", policy.team_name},
              {"allowed_extensions", policy.allowed_extensions},
              {"blocked_paths", policy.blocked_paths},
              {"max_file_size_mb", optional_json(policy.max_file_size_mb)},
              {"allow_app_proxy", optional_json(policy.allow_app_proxy)},
              {"allow_write", optional_json(policy.allow_write)},
              {"allow_delete", optional_json(policy.allow_delete)},
              {"user_can_add_folders", optional_json(policy.user_can_add_folders)},
              {"user_can_change_permissions", optional_json(policy.user_can_change_permissions)},
              {"apps", std::move(apps)},
              {"allowed_ki", optional_json(policy.allowed_ki)},
              {"admins", policy.admins},
              {"force_activity_log", optional_json(policy.force_activity_log)},
              {"activity_log_lang", optional_json(policy.activity_log_lang)},
              {"app_permissions", policy.app_permissions ? *policy.app_permissions : Json(nullptr)}};
}

// `active` is decided first, then whether a policy is there, so `error` is written only for a
// source whose policy could not be had.
void to_json(Json& out, const TeamPolicyInfo& info) {
  if (!info.active) {
    out = Json{{"active", false}};
    return;
  }
  out = Json{{"active", true}, {"source", info.source}, {"team_name", info.team_name}};
  if (info.policy) {
    out["cache_age_days"] = info.cache_age_days;
    out["policy"] = team_policy_to_json(*info.policy);
  } else {
    out["policy"] = nullptr;
    out["error"] = info.error;
  }
}

void to_json(Json& out, const CommandOutcome& outcome) {
  out = Json{{"success", outcome.success}};
  if (!outcome.success) out["error"] = outcome.error;
  if (outcome.success && outcome.team_name) out["team_name"] = *outcome.team_name;
}

// An unreadable state and an empty source both return the untouched default, so the pages cannot
// tell them apart. Once a source is found, `active` and `source` stay set even if the policy is
// not to be had.
TeamPolicyInfo get_team_policy_info() {
  TeamPolicyInfo info;
  auto state = read_state_tree();
  if (!state) return info;
  info.source = json_text_or(*state, "policy_source");
  if (info.source.empty()) return info;
  info.active = true;

  info.policy = effective_team_policy();
  if (!info.policy) {
    info.error = kPolicyUnreachable;
    return info;
  }
  info.team_name = info.policy->team_name;
  // Read again: taking the policy may have fetched it just now and stored a new time.
  auto after = read_state_tree();
  // If the second read fails, the age comes from the tree read before the policy was taken.
  info.cache_age_days = cache_age_days(after ? *after : *state);
  return info;
}

CommandOutcome set_policy_source(const std::string& source) {
  auto path = state_file_path();
  if (!path) return failed(path.error());
  StateEditTexts texts;
  texts.missing = kStateMissing;
  // The bare placeholder passes on the underlying text without a prefix such as "Lesefehler: ".
  texts.read = texts.parse = texts.write = "{}";
  auto written = edit_state_file(
      *path,
      [&](Json& state) -> Result<void> {
        state["policy_source"] = source;
        state["policy_cache"] = "";
        // Stored as text, since cache_age_days reads this member as text and then parses its
        // digits.
        state["policy_cache_time"] = "0";
        return {};
      },
      texts);
  if (!written) return failed(written.error());
  return {true, "", std::nullopt};
}

CommandOutcome reload_team_policy() {
  auto state = read_state_tree();
  if (!state) return failed(state.error());
  std::string source = json_text_or(*state, "policy_source");
  if (source.empty()) return failed(kNoSource);
  // Fetches directly instead of asking effective_team_policy, which may answer without a fetch.
  // Whatever the reason for a failure, the page gets the one fixed text.
  auto policy = fetch_team_policy(source);
  if (!policy) return failed(kNotLoaded);
  return {true, "", policy->team_name};
}

CommandOutcome write_team_policy(const std::string& path, const std::string& content) {
  // "/srv/team/policy.json" asks for "/srv/team". "policy.json" has no slash and "/policy.json"
  // has it at 0, so neither has a folder to create.
  if (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    if (auto made = platform::create_directories(path.substr(0, slash)); !made) return failed(made.error());
  }
  // Comes after the folders, which must exist for the file to be placed there; if this step fails,
  // folders just made remain.
  if (auto written = platform::replace_file_atomically(path, content); !written) return failed(written.error());
  return {true, "", std::nullopt};
}

}  // namespace tarvo::desktop
