#include "core/policy_checks.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/path_forms.h"
#include "core/social_families.h"
#include "core/team_policy_fetch.h"
#include "core/unicode.h"
#include "platform/files.h"

namespace tarvo::core {
namespace {

constexpr uint64_t kMebibyte = 1'048'576;

std::string with_forward_slashes(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string collapse_slashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

std::string_view trim_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// The path as a file system would walk it, before links: one separator between
// components (collapsed first, so that "a//.." climbs out of "a"), "." and ".." folded.
std::string normal_spelling(std::string_view path) {
  return normalize_path(collapse_slashes(with_forward_slashes(path)));
}

// Every spelling the path may stand for, as given first; duplicates left out.
std::vector<std::string> spellings(std::string_view path) {
  std::vector<std::string> out{std::string(path)};
  for (std::string form : {normal_spelling(path), normal_spelling(uri_to_path(path))}) {
    if (std::find(out.begin(), out.end(), form) == out.end()) out.push_back(std::move(form));
  }
  return out;
}

std::optional<std::string> blocked_entry(const TeamPolicy& policy, std::string_view path) {
  if (path.empty() || policy.blocked_paths.empty()) return std::nullopt;
  const std::string given = to_lower(with_forward_slashes(path));
  std::vector<std::string> normal;
  for (const std::string& form : spellings(path)) normal.push_back(to_lower(form));

  for (const std::string& entry : policy.blocked_paths) {
    std::string pattern = to_lower(with_forward_slashes(entry));
    std::erase(pattern, '*');
    const std::string plain(trim_slashes(pattern));
    // An entry of nothing but "*" and slashes is skipped, since an empty pattern would be found in
    // every path.
    if (plain.empty()) continue;
    if (given.find(plain) != std::string::npos) return entry;
    const std::string folded(trim_slashes(collapse_slashes(to_nfc(plain))));
    if (folded.empty()) continue;
    for (const std::string& form : normal) {
      if (form.find(folded) != std::string::npos) return entry;
    }
  }
  return std::nullopt;
}

// The extension of the last component, lower-cased; none for "..", for no "." and for a
// leading-only "."; "" for a trailing ".".
std::optional<std::string> extension_of(std::string_view path) {
  size_t separator = path.find_last_of("/\\");
  std::string_view component = separator == std::string_view::npos ? path : path.substr(separator + 1);
  if (component == "..") return std::nullopt;
  size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return to_lower(component.substr(dot + 1));
}

// Gives the first extension that is not on the list, or none when nothing is refused. Each
// spelling is tested: "a%2Eexe" shows no extension as written, but its decoded form gives "exe".
// List entries count with or without leading dots and in any case, so ".PDF" allows "pdf". A
// spelling without an extension is passed over.
std::optional<std::string> refused_extension(const TeamPolicy& policy, std::string_view path) {
  if (policy.allowed_extensions.empty()) return std::nullopt;
  std::vector<std::string> allowed;
  for (const std::string& entry : policy.allowed_extensions) {
    std::string_view bare = entry;
    while (bare.starts_with('.')) bare.remove_prefix(1);
    allowed.push_back(to_lower(bare));
  }
  for (const std::string& form : spellings(path)) {
    auto extension = extension_of(form);
    if (!extension || extension->empty()) continue;
    if (std::find(allowed.begin(), allowed.end(), *extension) == allowed.end()) return extension;
  }
  return std::nullopt;
}

// Measures what is on disk now, under the path as written and as decoded, since either may be the
// file's name. A target for which file_stamp gives nothing is passed over.
bool exceeds_size(uint64_t max_mb, std::string_view path) {
  std::vector<std::string> targets{std::string(path)};
  if (std::string decoded = uri_to_path(path); decoded != targets.front()) targets.push_back(std::move(decoded));
  for (const std::string& target : targets) {
    auto stamp = platform::file_stamp(target);
    // The division drops the remainder: with a limit of 10, a file of 10.5 MiB counts as 10 and
    // passes, and 11 MiB is refused.
    if (stamp && stamp->size / kMebibyte > max_mb) return true;
  }
  return false;
}

bool is_false(const std::optional<bool>& flag) { return flag.has_value() && !*flag; }

}  // namespace

RpcFailure policy_refusal_text(std::string_view reason) {
  return RpcFailure{code_value(RpcCode::kPolicyRefused),
                    fmt::format("[POLICY] Keine Berechtigung durch deine Firma. {} Wende dich an deinen "
                                "IT-Administrator.",
                                reason)};
}

std::optional<RpcFailure> check_policy_rules(const TeamPolicy& policy, std::string_view path,
                                             std::string_view operation) {
  const bool writes = operation == "write" || operation == "create";
  if (writes && is_false(policy.allow_write)) return policy_refusal_text("Schreibzugriff ist deaktiviert.");
  if (operation == "delete" && is_false(policy.allow_delete)) return policy_refusal_text("Loeschen ist deaktiviert.");
  if (operation == "app_proxy" && is_false(policy.allow_app_proxy)) {
    return policy_refusal_text("App-Proxy ist von deiner Firma deaktiviert.");
  }

  if (auto entry = blocked_entry(policy, path)) {
    return policy_refusal_text(fmt::format("Pfad ist gesperrt durch Firmen-Policy: {}", *entry));
  }

  if (path.empty()) return std::nullopt;
  if (writes) {
    if (auto extension = refused_extension(policy, path)) {
      return policy_refusal_text(fmt::format("Dateityp '.{}' ist von deiner Firma nicht erlaubt.", *extension));
    }
  }

  if (policy.max_file_size_mb && exceeds_size(*policy.max_file_size_mb, path)) {
    return policy_refusal_text(
        fmt::format("Datei ueberschreitet das erlaubte Maximum von {} MB.", *policy.max_file_size_mb));
  }
  return std::nullopt;
}

std::optional<RpcFailure> check_team_policy(std::string_view path, std::string_view operation) {
  auto policy = effective_team_policy();
  if (!policy) return std::nullopt;
  return check_policy_rules(*policy, path, operation);
}

std::optional<RpcFailure> check_team_policy(const std::vector<std::string>& paths, std::string_view operation) {
  // The policy is asked for once, so that all paths of one call are judged by the same one.
  return check_team_policy(effective_team_policy(), paths, operation);
}

std::optional<RpcFailure> check_team_policy(const std::optional<TeamPolicy>& policy,
                                            const std::vector<std::string>& paths, std::string_view operation) {
  if (!policy) return std::nullopt;
  // Without paths the rules run once on an empty one, so that the operation switches still apply.
  if (paths.empty()) return check_policy_rules(*policy, "", operation);
  for (const std::string& path : paths) {
    if (auto refusal = check_policy_rules(*policy, path, operation)) return refusal;
  }
  return std::nullopt;
}

bool is_ki_allowed(const std::optional<TeamPolicy>& policy, std::string_view ki_id) {
  if (!policy || !policy->allowed_ki || policy->allowed_ki->empty()) return true;
  const auto& allowed = *policy->allowed_ki;
  // Ids are compared exactly, case included. Once the list has entries, an empty id is refused
  // whatever they are.
  return !ki_id.empty() && std::find(allowed.begin(), allowed.end(), ki_id) != allowed.end();
}

// The policy comes before the user: if it holds {"Mail": {"send": false}}, then "send" of "mail"
// is off whatever the user chose. Where it has no value for the tool, the user's switches decide,
// and where those do not list the app, the default below.
bool app_tool_switch(const std::optional<TeamPolicy>& policy, const std::optional<Json>& user_switches,
                     std::string_view app, std::string_view tool) {
  const std::string app_key = to_lower(app);
  if (policy && policy->app_permissions && policy->app_permissions->is_object()) {
    // Members come in byte order of their names; every matching one is asked in turn.
    for (const auto& [name, tools] : policy->app_permissions->items()) {
      if (to_lower(name) != app_key || !tools.is_object()) continue;
      if (auto allowed = json_bool(tools, tool)) return *allowed;
    }
  }
  // An app the user has no switches for yet is off: the server starts a newly added app
  // within seconds, before the page has stored its first switches. A social bridge is
  // switched on by its account and keeps its tools until the page writes its map; a name
  // that merely begins "social_" is an app of the user's like any other.
  const bool without_switches = is_social_bridge_name(app_key);
  if (!user_switches || !user_switches->is_object()) return without_switches;
  for (const auto& [name, tools] : user_switches->items()) {
    if (to_lower(name) != app_key) continue;
    // The first matching app decides; a tool without a stored value counts as on.
    return json_bool(tools, tool).value_or(true);
  }
  return without_switches;
}

bool policy_forces_activity_log() { return forces_activity_log(effective_team_policy()); }

bool forces_activity_log(const std::optional<TeamPolicy>& policy) {
  return policy && policy->force_activity_log == true;
}

}  // namespace tarvo::core
