#include "mcp/tool_dispatch.h"

#include <fmt/format.h>

#include "core/access_gates.h"
#include "core/base64.h"
#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "core/policy_checks.h"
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
    return JsonRpcError{refusal->code, refusal->message, {}};
  return std::nullopt;
}

std::optional<JsonRpcError> cloud_level(const CallRecord& call, const std::string& path, bool for_writing) {
  if (auto refusal = core::check_cloud_access(path, for_writing, call.snapshot.get(), call.snapshot_error))
    return JsonRpcError{refusal->code, refusal->message, {}};
  return std::nullopt;
}

// The file a rename produces: the new name beside the old path.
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

// `path` required, then the snapshot.
ToolOutcome with_path_and_snapshot(const ToolOperation& op, const CallRecord& call) {
  if (call.target("path") == nullptr) return missing_argument("path");
  return with_snapshot(op, call);
}

// The tools whose "path" may be a cloud path.
bool cloud_tool(Route route) {
  switch (route) {
    case Route::kReadFile:
    case Route::kWrite:
    case Route::kSave:
    case Route::kCreateDirectory:
    case Route::kDelete:
    case Route::kPatch:
      return true;
    default:
      return false;
  }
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

// The cloud branches take the path in "path" (list_files: "folder"); every other path
// argument with a scheme other than "file://" is refused before a local operation sees it.
std::optional<JsonRpcError> foreign_scheme(const CallRecord& call, std::string_view cloud_argument) {
  for (const CallTarget& target : call.targets) {
    if (!has_scheme(target.raw) || target.raw.starts_with("file://")) continue;
    if (target.argument == cloud_argument && core::is_cloud_path(target.raw)) continue;
    return JsonRpcError{static_cast<int64_t>(RpcCode::kInvalidParams),
                        fmt::format("{} arbeitet hier nicht mit Adressen dieser Art: {}", call.tool, target.raw), {}};
  }
  return std::nullopt;
}

// What a cloud write stores: "content" as sent, or its bytes when it comes as Base64.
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
    auto bytes = core::base64_decode(content);
    if (!bytes) return JsonRpcError{static_cast<int64_t>(RpcCode::kInvalidParams), "Ungueltiges Base64 in 'content'", {}};
    return std::move(*bytes);
  }
  return content;
}

ToolOutcome route_own_tool(const ToolOperation& op, const CallRecord& call) {
  const core::Json& args = call.arguments;
  const std::string raw = text_argument(args, "path").value_or("");
  const bool cloud = core::is_cloud_path(raw);
  const CloudOperations& clouds = cloud_operations();
  const bool lists = call.row->route == Route::kListFiles;
  if (auto e = foreign_scheme(call, lists ? "folder" : cloud_tool(call.row->route) ? "path" : "")) return *e;
  switch (call.row->route) {
    case Route::kListFiles: {
      std::string folder = text_argument(args, "folder").value_or("");
      if (core::is_cloud_path(folder)) {
        if (auto e = cloud_level(call, folder, false)) return *e;
        return run_cloud(clouds.list_files, folder);
      }
      return op(call);
    }
    case Route::kReadFile:
      if (cloud) {
        if (auto e = cloud_level(call, raw, false)) return *e;
        return run_cloud(clouds.read_file, raw);
      }
      return op(call);
    case Route::kLocalPath: {
      auto checked = local_path_preamble(call);
      if (auto* answer = std::get_if<ToolOutcome>(&checked)) return std::move(*answer);
      return op(call);
    }
    case Route::kNoGate:
    case Route::kHelp:
    case Route::kKnowledge:
    case Route::kSwitchedOff:
      return op(call);
    case Route::kWrite:
    case Route::kSave: {
      const char* rule = call.row->route == Route::kWrite ? "write" : "create";
      if (cloud) {
        if (auto e = cloud_level(call, raw, true)) return *e;
        if (auto e = policy(call, {raw}, rule)) return *e;
        auto content = cloud_content(call, raw);
        if (auto* e = std::get_if<JsonRpcError>(&content)) return *e;
        return run_cloud(clouds.write_file, raw, std::get<std::string>(content));
      }
      if (auto e = policy(call, {raw}, rule)) return *e;
      return op(call);
    }
    case Route::kSaveChunked:
      if (auto e = policy(call, {raw}, "create")) return *e;
      return op(call);
    case Route::kPicture:
      return with_path_and_snapshot(op, call);
    case Route::kCopy: {
      auto uri = text_argument(args, "uri");
      std::optional<std::string> source = uri ? uri : text_argument(args, "path");
      std::vector<std::string> checked{text_argument(args, "destination").value_or("")};
      if (source) checked.push_back(*source);
      if (auto e = policy(call, checked, "create")) return *e;
      if (!source) return tool_error(RpcCode::kInvalidParams, "Parameter 'uri' oder 'path' fehlt");
      return with_snapshot(op, call);
    }
    case Route::kMove: {
      std::vector<std::string> checked{raw};
      if (auto dest = text_argument(args, "destination")) checked.push_back(*dest);
      if (auto e = policy(call, checked, "write")) return *e;
      return op(call);
    }
    case Route::kRename: {
      std::vector<std::string> checked{raw};
      if (auto name = text_argument(args, "new_name")) checked.push_back(renamed_path(raw, *name));
      if (auto e = policy(call, checked, "write")) return *e;
      return op(call);
    }
    case Route::kPatch:
      if (cloud) {
        if (auto e = cloud_level(call, raw, true)) return *e;
      }
      if (auto e = policy(call, {raw}, "write")) return *e;
      // The local editor would take "dropbox://x" for a relative path here.
      if (cloud)
        return tool_error(RpcCode::kOperationFailed, fmt::format("patch_text kann Cloud-Dateien nicht bearbeiten: {}", raw));
      return op(call);
    case Route::kPrepare:
      if (auto e = policy(call, {raw}, "write")) return *e;
      return op(call);
    case Route::kCreateDirectory:
      if (cloud) {
        if (auto e = cloud_level(call, raw, true)) return *e;
        if (auto e = policy(call, {raw}, "create")) return *e;
        return run_cloud(clouds.create_directory, raw);
      }
      if (auto e = policy(call, {raw}, "create")) return *e;
      return with_path_and_snapshot(op, call);
    case Route::kDelete:
      if (cloud) {
        if (auto e = cloud_level(call, raw, true)) return *e;
        if (auto e = policy(call, {raw}, "delete")) return *e;
        // Filed as a request like a local delete; the user's confirmation deletes it.
        return op(call);
      }
      if (auto e = policy(call, {raw}, "delete")) return *e;
      return op(call);
    case Route::kSnapshot:
      return with_snapshot(op, call);
  }
  return op(call);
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
  return route_own_tool(*op, call);
}

ToolOutcome handle_tool_call(const core::Json& params) { return handle_tool_call(build_call_record(params)); }

}  // namespace tarvo::mcp
