// The team policy applied at the moment an AI client acts: may this operation touch this
// path, is this app tool switched on, may this AI client connect, is the activity log
// forced. Each public check asks effective_team_policy (team_policy_fetch.h) afresh, and
// with no policy in force every check permits. A refusal is a value (RpcFailure with code
// -32005) that the caller hands on; the MCP layer turns it into the JSON-RPC error.
// Paths are judged in every spelling they may stand for (as given, percent-decoded,
// lexically normalised), so "..", "%2e" or "\" cannot walk around a blocked path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/rpc_failure.h"
#include "core/team_policy.h"

namespace tarvo::core {

// {-32005, "[POLICY] Keine Berechtigung durch deine Firma. <reason> Wende dich an deinen
// IT-Administrator."} with the reason inserted unchanged.
RpcFailure policy_refusal_text(std::string_view reason);

// The rules of `policy` for one operation ("write", "create", "delete" or "app_proxy")
// on one path, in this order; the first refusal is the answer, nothing means go ahead:
//   1. flags: "write"/"create" with allow_write false: "Schreibzugriff ist deaktiviert.";
//      "delete" with allow_delete false: "Loeschen ist deaktiviert."; "app_proxy" with
//      allow_app_proxy false: "App-Proxy ist von deiner Firma deaktiviert.".
//   2. blocked paths (every operation, non-empty path): an entry, with "\" as "/", lower
//      case, its "*" removed and its outer "/" trimmed, that occurs anywhere in the path
//      (a plain substring test, no regard to component boundaries): "Pfad ist gesperrt
//      durch Firmen-Policy: <entry as written>". The path is tried as given (only "\" as
//      "/" and lower case) and in its normal forms: repeated separators collapsed, "." and
//      ".." folded, NFC, lower case, both of the path and of its percent-decoded form
//      (core::uri_to_path). Entries that end up empty block nothing.
//   3. extensions ("write"/"create"): an empty path goes ahead here, without the size
//      rule. With allowed_extensions not empty, the lower-cased text after the last "."
//      of the last component ("/" and "\" both separate; none for "..", for a component
//      without "." and for one whose only "." leads, "" for a trailing ".") must be one
//      of the entries without their leading "." in lower case, unless it is none or "":
//      "Dateityp '.<ext>' ist von deiner Firma nicht erlaubt.". Every spelling of the
//      path above is judged.
//   4. size (every operation, non-empty path, max_file_size_mb present): the file that
//      stands at the path now (links followed; the path as given and percent-decoded),
//      in whole MiB rounded down, must not exceed the limit: "Datei ueberschreitet das
//      erlaubte Maximum von <max_file_size_mb> MB.". Unreadable metadata passes.
// `path` is the path as the tool will act on it: callers pass every real target (the
// destination of a move or copy, the new name of a rename) in its own call.
std::optional<RpcFailure> check_policy_rules(const TeamPolicy& policy, std::string_view path,
                                             std::string_view operation);

// check_policy_rules under the policy in force; nothing when there is none.
std::optional<RpcFailure> check_team_policy(std::string_view path, std::string_view operation);

// The same for every path of one operation, under one reading of the policy: the first
// refusal in the order of `paths`. An empty list is judged as the empty path (flags only).
std::optional<RpcFailure> check_team_policy(const std::vector<std::string>& paths, std::string_view operation);

// The same under `policy`, the policy a request already evaluated (none permits all).
std::optional<RpcFailure> check_team_policy(const std::optional<TeamPolicy>& policy,
                                            const std::vector<std::string>& paths, std::string_view operation);

// Whether an AI client may use the server under `policy`: true without a policy, with
// allowed_ki none or empty, or when `ki_id` equals an entry exactly (case counts). An
// empty id (a server started without "--ki=") is in no list, so a policy that names its
// clients cannot be side-stepped by leaving the id out.
bool is_ki_allowed(const std::optional<TeamPolicy>& policy, std::string_view ki_id);

// Whether an app's tool is switched on, from the policy in force and `user_switches` (the
// snapshot's "app_permissions" value; absent when no state could be loaded):
//   1. the policy's app_permissions, when an object: its members in byte order of their
//      names whose lower-cased name equals the lower-cased app name; in each, when an
//      object, a boolean under `tool` (exact) decides; anything else goes on to the next.
//   2. the user's switches, when an object: the first member in byte order whose
//      lower-cased name equals the lower-cased app name decides alone: a boolean under
//      `tool` is the answer, any other value there, no such member, or a member value
//      that is no object means on.
//   3. no matching member (or no switch object at all): off, because the app has not had
//      its first switches yet; on only for a social bridge (the lower-cased name is
//      "social_" and one of the bridge families, social_families.h).
bool app_tool_switch(const std::optional<TeamPolicy>& policy, const std::optional<Json>& user_switches,
                     std::string_view app, std::string_view tool);

// True only when a policy is in force and its force_activity_log is true.
bool policy_forces_activity_log();

// The same for a policy already evaluated.
bool forces_activity_log(const std::optional<TeamPolicy>& policy);

}  // namespace tarvo::core
