#include "mcp/tool_dispatch.h"

#include <fmt/format.h>

#include "core/access_gates.h"
#include "core/base64.h"
#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "core/policy_checks.h"
#include "core/resolver.h"
#include "mcp/app_registry.h"
#include "mcp/tool_arguments.h"
#include "mcp/tool_registry.h"
#include "mcp/tool_rows.h"

namespace tarvo::mcp {
namespace {

ToolOutcome unknown_tool(const std::string& handler) {
  return tool_error(RpcCode::kMethodNotFound, fmt::format("Unbekanntes Tool: {}", handler));
}

ToolOutcome cloud_failure(const Result<ToolResult>& outcome) {
  if (outcome) return *outcome;
  return tool_error(RpcCode::kOperationFailed, outcome.error());
}

// The cloud operation, or a failure when cloud accounts are not part of this build.
template <class Op, class... Args>
ToolOutcome run_cloud(const Op& op, Args&&... args) {
  if (!op) return tool_error(RpcCode::kOperationFailed, "Cloud-Konten sind in dieser Version nicht verfuegbar.");
  return cloud_failure(op(std::forward<Args>(args)...));
}

// The team policy of the request, judged on every path the operation will use.
std::optional<JsonRpcError> policy(const CallRecord& call, const std::vector<std::string>& paths,
                                   std::string_view operation) {
  if (auto refusal = core::check_team_policy(call.policy, paths, operation))
    return JsonRpcError{refusal->code, refusal->message, {}, refusal->end};
  return std::nullopt;
}

// The answer to a cloud path that its level allows but no active shared item holds: what
// the row's local operation answers for a local path outside the shares, so a switched-off
// share reads alike on the disk and in the cloud. A listing hides it as the local listing
// does, which judges nothing but the text.
ToolOutcome outside_answer(const ToolOperation& op, const CallRecord& call, const std::string& path,
                           const core::RpcFailure& failure) {
  switch (call.row->cloud) {
    case CloudUse::kList: return op(call);
    case CloudUse::kRead:
    case CloudUse::kRefuse: return read_refusals(path).outside();
    case CloudUse::kWrite:
    case CloudUse::kNewFolder: return outside_target_refusal(path);
    case CloudUse::kOwnOperation:
    case CloudUse::kNone: break;
  }
  return tool_error(failure);
}

// The cloud gate (core::check_cloud_access): nothing when the call may go on, else its answer.
std::optional<ToolOutcome> cloud_level(const ToolOperation& op, const CallRecord& call, const std::string& path,
                                       bool for_writing) {
  auto refusal = core::check_cloud_access(path, for_writing, call.snapshot.get(), call.snapshot_error);
  if (!refusal) return std::nullopt;
  if (refusal->outside) return outside_answer(op, call, path, refusal->failure);
  return tool_error(refusal->failure);
}

// The file a rename produces: the new name beside the old path, spelled as that path was
// sent (only percent escapes decoded), so a blocked entry written as a file address still
// meets a rename of a file sent as one.
std::string renamed_path(const std::string& raw_path, const std::string& new_name) {
  std::string decoded = core::decode_path_argument(raw_path);
  auto slash = decoded.find_last_of("/\\");
  return slash == std::string::npos ? new_name : decoded.substr(0, slash + 1) + new_name;
}

// The operation once the record's snapshot is known to be there (-32002 with the
// loader's text otherwise).
ToolOutcome with_snapshot(const ToolOperation& op, const CallRecord& call) {
  if (!call.snapshot) return tool_error(RpcCode::kStateError, call.snapshot_error);
  return op(call);
}

// True for a text that begins with a scheme and "://" ("dropbox://", "Dropbox://",
// "https://"): on this system such a text is also a valid relative file name, which a
// local operation must never be handed.
bool has_scheme(std::string_view text) {
  size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (char c : text.substr(0, colon)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A cloud path is taken only in the row's cloud argument; every other path argument with a
// scheme other than "file://" is refused before a local operation sees it.
std::optional<JsonRpcError> foreign_scheme(const CallRecord& call, std::string_view cloud_argument) {
  for (const CallTarget& target : call.targets) {
    if (!has_scheme(target.raw) || target.raw.starts_with("file://")) continue;
    if (target.argument == cloud_argument && core::is_cloud_path(target.raw)) continue;
    return JsonRpcError{static_cast<int64_t>(RpcCode::kInvalidParams),
                        fmt::format("{} arbeitet hier nicht mit Adressen dieser Art: {}", call.tool, target.raw), {}};
  }
  return std::nullopt;
}

// What a cloud write stores: "content" as sent, or its bytes when it comes as Base64, read
// as a local write reads them.
// "append" and line ranges are refused: the cloud file would be replaced by the part.
std::variant<std::string, JsonRpcError> cloud_content(const CallRecord& call, const std::string& path) {
  const core::Json& args = call.arguments;
  const std::string mode = text_argument(args, "mode").value_or("overwrite");
  if (mode == "append" || mode == "replace_lines" || bool_argument(args, "append").value_or(false))
    return JsonRpcError{static_cast<int64_t>(RpcCode::kOperationFailed),
                        fmt::format("Cloud-Dateien koennen nur ganz geschrieben werden (kein Anhaengen, keine "
                                    "Zeilenbereiche). Bitte den vollstaendigen Inhalt schreiben: {}",
                                    path),
                        {}};
  std::string content = text_argument(args, "content").value_or("");
  if (text_argument(args, "content_encoding").value_or("text") == "base64") {
    Result<std::string> bytes = core::decode_base64_content(content);
    if (!bytes) return JsonRpcError{static_cast<int64_t>(RpcCode::kInvalidParams), bytes.error(), {}};
    return std::move(*bytes);
  }
  return content;
}

// The team policy's rule of the row on the texts the row names, as they were sent.
std::optional<JsonRpcError> row_policy(const CallRecord& call) {
  const ToolRow& row = *call.row;
  if (row.policy_rule.empty()) return std::nullopt;
  std::vector<std::string> paths;
  for (const PolicyPath& judged : row.policy_paths) {
    if (judged.argument.empty()) break;
    if (judged.beside.empty()) {
      if (const CallTarget* target = call.target(judged.argument, judged.otherwise)) paths.push_back(target->raw);
    } else if (auto name = text_argument(call.arguments, std::string(judged.argument).c_str())) {
      const CallTarget* old_path = call.target(judged.beside);
      paths.push_back(renamed_path(old_path != nullptr ? old_path->raw : "", *name));
    }
  }
  return policy(call, paths, row.policy_rule);
}

// A cloud path in the row's cloud argument: its level, the row's policy, then the cloud
// operation the row names. The local operation never sees it, but for delete_file.
ToolOutcome cloud_branch(const ToolOperation& op, const CallRecord& call, const std::string& path) {
  const CloudUse use = call.row->cloud;
  const bool reads = use == CloudUse::kList || use == CloudUse::kRead;
  if (auto answer = cloud_level(op, call, path, !reads)) return std::move(*answer);
  if (auto e = row_policy(call)) return *e;
  const CloudOperations& clouds = cloud_operations();
  switch (use) {
    case CloudUse::kList: {
      // What a tool may not reach is not named either, as the local listing skips it.
      const core::StateSnapshot& snapshot = *call.snapshot;
      const ShownEntry shown = [&](const std::string& child) { return core::is_listed_cloud_entry(child, snapshot); };
      return run_cloud(clouds.list_files, path, shown);
    }
    case CloudUse::kRead: return run_cloud(clouds.read_file, path);
    case CloudUse::kWrite: {
      auto content = cloud_content(call, path);
      if (auto* e = std::get_if<JsonRpcError>(&content)) return *e;
      return run_cloud(clouds.write_file, path, std::get<std::string>(content));
    }
    case CloudUse::kNewFolder: return run_cloud(clouds.create_directory, path);
    case CloudUse::kRefuse:
      return tool_error(RpcCode::kOperationFailed,
                        fmt::format("{} kann Cloud-Dateien nicht bearbeiten: {}", call.tool, path));
    case CloudUse::kOwnOperation:
    case CloudUse::kNone: break;
  }
  return op(call);
}

// What the row says a local call must bring, then the operation.
ToolOutcome with_needs(const ToolOperation& op, const CallRecord& call) {
  switch (call.row->needs) {
    case Needs::kNothing: return op(call);
    case Needs::kSnapshot: return with_snapshot(op, call);
    case Needs::kPath:
      if (call.target("path") == nullptr) return missing_argument("path");
      return with_snapshot(op, call);
    case Needs::kSource:
      if (call.target("uri", "path") == nullptr)
        return tool_error(RpcCode::kInvalidParams, "Parameter 'uri' oder 'path' fehlt");
      return with_snapshot(op, call);
    case Needs::kOpenablePath: {
      auto checked = local_path_preamble(call);
      if (auto* answer = std::get_if<ToolOutcome>(&checked)) return std::move(*answer);
      return op(call);
    }
  }
  return op(call);
}

// A path whose name stands on disk in two or more spellings with its NFC form, and in
// none as written, is answered with their names instead of choosing one. Only where the
// path lies in an active shared item and is not red: elsewhere the tool's own refusal
// comes first, so no name is told that the AI may not see.
std::optional<ToolOutcome> ambiguous_name(const CallRecord& call) {
  if (!call.snapshot) return std::nullopt;
  for (const CallTarget& target : call.targets) {
    if (!target.ambiguity || !target.level || *target.level == core::Level::kRed) continue;
    if (!core::is_in_active_item(target.path, call.snapshot->items)) continue;
    return ToolOutcome(failure_result(*target.ambiguity));
  }
  return std::nullopt;
}

// The gates of an own tool, read from its row and judged on the call record: foreign
// addresses, then a cloud path's branch, else the team policy, a name spelled ambiguously
// on disk and the row's needs.
ToolOutcome gate_own_tool(const ToolOperation& op, const CallRecord& call) {
  const ToolRow& row = *call.row;
  if (auto e = foreign_scheme(call, row.cloud_path)) return *e;
  const CallTarget* cloud = row.cloud == CloudUse::kNone ? nullptr : call.target(row.cloud_path);
  if (cloud != nullptr && core::is_cloud_path(cloud->raw)) return cloud_branch(op, call, cloud->raw);
  if (auto e = row_policy(call)) return *e;
  if (auto answer = ambiguous_name(call)) return std::move(*answer);
  return with_needs(op, call);
}

}  // namespace

ToolOutcome handle_tool_call(const CallRecord& call) {
  if (!call.named) return missing_argument("name");
  if (call.row == nullptr) {
    if (!call.tool.starts_with("app_")) return unknown_tool(call.tool);
    if (auto e = policy(call, {""}, "app_proxy")) return *e;
    AppCallContext context;
    if (call.snapshot) context.switches = call.snapshot->app_permissions;
    context.policy = call.policy;
    return call_app_tool(call.tool, call.arguments, context);
  }
  // A row whose operation is not in this build answers like an unknown tool.
  const ToolOperation* op = find_tool_operation(call.tool);
  if (op == nullptr) return unknown_tool(call.tool);
  return gate_own_tool(*op, call);
}

ToolOutcome handle_tool_call(const core::Json& params) { return handle_tool_call(build_call_record(params)); }

}  // namespace tarvo::mcp
