/*
 * Turns the params of a tools/call into one CallRecord and derives from it the local path check
 * and the activity log's entry. RequestState takes the snapshot in its constructor and works out
 * the policy when first asked; build_call_record copies both, decodes the path arguments that the
 * tool's row names and resolves a level for each. local_path_preamble then judges a target against
 * the record's own snapshot, and logged_call, given the finished answer, reuses the levels already
 * resolved.
 */
#include "mcp/call_record.h"

#include <fmt/format.h>

#include <functional>

#include "core/access_gates.h"
#include "core/cloud_paths.h"
#include "core/path_on_disk.h"
#include "core/path_text.h"
#include "core/policy_checks.h"
#include "core/process_identity.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "core/team_policy_fetch.h"
#include "core/tool_names.h"
#include "core/unicode.h"
#include "mcp/request_gates.h"
#include "mcp/tool_arguments.h"
#include "mcp/tool_rows.h"

namespace tarvo::mcp {
namespace {

// When set, RequestState::policy asks this instead of the snapshot: an empty answer means no
// policy, a list becomes a policy with only allowed_ki assigned.
std::function<std::optional<std::vector<std::string>>()> g_allowed_source;

constexpr const char* kRedText = "Zugriff verweigert (rot).";
constexpr const char* kOutsideText = "Datei nicht in aktivem Tarvo-Ordner.";

// The level as the activity log records it: cloud paths by the cloud rules.
std::optional<core::StoredLevel> level_in(const core::StateSnapshot* snapshot, const std::string& path) {
  if (snapshot == nullptr) return std::nullopt;
  return core::is_cloud_path(path) ? core::resolve_cloud_permission(path, *snapshot)
                                   : core::resolve_permission(path, *snapshot);
}

}  // namespace

void set_allowed_ki_source_for_testing(std::function<std::optional<std::vector<std::string>>()> source) {
  g_allowed_source = std::move(source);
}

RequestState::RequestState() {
  auto shared = core::shared_state_snapshot();
  if (shared) {
    snapshot_ = std::move(*shared);
  } else {
    snapshot_error_ = shared.error();
  }
}

const std::optional<core::TeamPolicy>& RequestState::policy() const {
  // The outer optional tells whether the policy was worked out, the inner one whether there is
  // any, so a result of "no policy" is kept too. This first call writes a mutable member without a
  // lock, so threads must not share a RequestState before it.
  if (!policy_) {
    if (g_allowed_source) {
      std::optional<core::TeamPolicy> policy;
      if (auto allowed = g_allowed_source()) {
        policy.emplace();
        policy->allowed_ki = *allowed;
      }
      policy_ = std::move(policy);
    } else {
      // The conditional has the type of the inner optional, so without a snapshot the outer one
      // still becomes set, holding an empty inner one. Assigning a bare nullopt would clear the
      // outer one and make the dereference below undefined.
      policy_ = snapshot_ ? core::effective_team_policy(*snapshot_) : std::nullopt;
    }
  }
  return *policy_;
}

// The result points into this record's own targets, so it is valid only as long as the record
// lives and the vector is unchanged.
const CallTarget* CallRecord::target(std::string_view argument) const {
  for (const CallTarget& t : targets) {
    if (t.argument == argument) return &t;
  }
  return nullptr;
}

const CallTarget* CallRecord::target(std::string_view argument, std::string_view otherwise) const {
  const CallTarget* first = target(argument);
  return first != nullptr ? first : target(otherwise);
}

CallRecord build_call_record(const core::Json& params, std::optional<std::string> ki, const RequestState& state) {
  CallRecord call;
  call.ki = std::move(ki);
  if (const std::string* name = core::json_text(params, "name")) {
    call.named = true;
    call.tool = core::strip_tool_prefix(*name);
  }
  if (const core::Json* arguments = core::json_member(params, "arguments")) call.arguments = *arguments;
  // Without a row no argument is known to be a path: targets stays empty, and logged_call resolves
  // the level of a logged path itself.
  call.row = call.named ? find_tool_row(call.tool) : nullptr;
  call.snapshot = state.snapshot();
  call.snapshot_error = state.snapshot_error();
  call.policy = state.policy();
  if (call.row != nullptr) {
    for (const PathArgument& argument : call.row->paths) {
      // An entry with an empty name ends the row's paths; entries after it are not read.
      if (argument.name.empty()) break;
      const std::string key(argument.name);
      auto add = [&](const std::string& raw) {
        core::PathOnDisk found = core::decode_path_on_disk(raw, argument.form == PathForm::kUriOrDecoded);
        CallTarget target{key, raw, std::move(found.path), {}, std::move(found.ambiguity)};
        // Resolved from target.path because found.path has been moved from by now, and from the
        // decoded form, not the text as sent.
        target.level = level_in(call.snapshot.get(), target.path);
        call.targets.push_back(std::move(target));
      };
      if (!argument.list) {
        if (auto raw = text_argument(call.arguments, key.c_str())) add(*raw);
        continue;
      }
      const core::Json* list = core::json_member(call.arguments, key.c_str());
      if (list == nullptr || !list->is_array()) continue;
      for (const core::Json& element : *list) {
        // Elements that are no text are skipped without an error, so positions can shift: ["a", 5,
        // "b"] gives two targets, with "b" as the second.
        if (element.is_string()) add(element.get_ref<const std::string&>());
      }
    }
  }
  return call;
}

CallRecord build_call_record(const core::Json& params) {
  return build_call_record(params, core::current_ki_id(), RequestState());
}

std::variant<const CallTarget*, ToolOutcome> local_path_preamble(const CallRecord& call, const char* argument) {
  const CallTarget* target = call.target(argument);
  if (target == nullptr) return ToolOutcome(missing_argument(argument));
  // Has to come before the level is dereferenced below, since level_in gives no level for a null
  // snapshot.
  if (!call.snapshot) return tool_error(RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;
  // The recorded level follows the cloud rules for cloud-looking texts; a local check
  // judges every text as a local path.
  const core::LocalPathVerdict verdict = core::is_cloud_path(target->path)
                                             ? core::judge_local_path(target->path, snapshot)
                                             : core::judge_local_path(target->path, *target->level, snapshot);
  switch (verdict) {
    case core::LocalPathVerdict::kRed: return ToolOutcome(refusal_result(kRedText, core::Level::kRed));
    case core::LocalPathVerdict::kOutsideActiveItems: return ToolOutcome(refusal_result(kOutsideText));
    case core::LocalPathVerdict::kAllowed: break;
  }
  return target;
}

// Each answer is built only when its callable runs; the last one holds a copy of the path, because
// it may run after the caller's string is gone.
core::DenialAnswers<ToolOutcome> read_refusals(const std::string& path) {
  return {
      [] { return ToolOutcome(refusal_result(kRedText, core::Level::kRed)); },
      [] { return ToolOutcome(refusal_result(kOutsideText)); },
      [path](const core::SharedFileDenial&) {
        return ToolOutcome(failure_result(fmt::format("Datei nicht gefunden: {}", core::shown_path(path))));
      },
  };
}

ToolOutcome outside_target_refusal(const std::string& path) {
  return refusal_result(fmt::format("Pfad liegt nicht in einem aktiven Tarvo-Ordner: {}", core::shown_path(path)));
}

core::ToolCallOutcome logged_outcome(const ToolOutcome& outcome) {
  if (const auto* error = std::get_if<JsonRpcError>(&outcome))
    return {error->code, error->message, error->end.value_or(core::call_end_of_code(error->code))};
  // std::get throws unless the outcome holds a ToolResult, so a further alternative in ToolOutcome
  // would need its own branch before this.
  return {std::nullopt, {}, std::get<ToolResult>(outcome).end};
}

core::LoggedCall logged_call(const CallRecord& call, const ToolOutcome& outcome) {
  core::LoggedCall logged;
  logged.tool = call.tool;
  logged.verb = std::string(tool_verb(call.tool));
  logged.ki = call.ki.value_or("unbekannt");
  logged.paths = core::activity_paths(call.arguments);
  if (!logged.paths.path.empty()) {
    const CallTarget* known = nullptr;
    // The log names the path in NFC, and a name that is no text as it was sent; a target
    // is spelled as it stands on disk.
    for (const CallTarget& t : call.targets) {
      // A name stored as "u" plus a combining diaeresis matches a logged "ü" through the NFC test.
      // The loop runs on after a match, so the last matching target supplies the level.
      if (t.path == logged.paths.path || core::to_nfc(t.path) == logged.paths.path ||
          core::shown_path(t.path) == logged.paths.path)
        known = &t;
    }
    const std::optional<core::StoredLevel> level =
        known != nullptr ? known->level : level_in(call.snapshot.get(), logged.paths.path);
    logged.level = level ? std::string(level->text()) : "?";
  }
  logged.arguments = &call.arguments;
  logged.outcome = logged_outcome(outcome);
  const auto* result = std::get_if<ToolResult>(&outcome);
  // Must follow the assignment above, as the level that refused the call replaces the resolved
  // one. Without a logged path neither is written.
  if (result != nullptr && result->refused_at && !logged.paths.path.empty())
    logged.level = std::string(result->refused_at->text());
  if (call.snapshot) logged.settings = call.snapshot->activity_log;
  logged.forced = core::forces_activity_log(call.policy);
  return logged;
}

}  // namespace tarvo::mcp
