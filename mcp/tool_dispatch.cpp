#include "mcp/tool_dispatch.h"

#include <fmt/format.h>

#include <map>

#include "core/access_gates.h"
#include "core/cloud_paths.h"
#include "core/knowledge_store.h"
#include "core/path_forms.h"
#include "core/policy_checks.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "core/tool_names.h"
#include "mcp/app_registry.h"
#include "mcp/help_topics.h"
#include "mcp/tool_arguments.h"
#include "mcp/tool_registry.h"

namespace tarvo::mcp {
namespace {

using core::Json;

// How the dispatcher treats each own tool before its operation runs.
enum class Route {
  kListFiles,       // a cloud `folder` goes to the cloud listing, no level gate
  kReadFile,        // a cloud path: cloud level for reading, then the cloud reader
  kLocalPath,       // the local path preamble
  kNoGate,          // the operation applies its own gates
  kWrite,           // cloud: level, policy "write", cloud writer; local: policy "write"
  kSave,            // as kWrite with policy "create"
  kSaveChunked,     // policy "create"
  kPicture,         // `path` required and decoded, snapshot
  kCopy,            // policy "create" on the destination and the source; source, snapshot
  kMove,            // policy "write" on the path and the destination
  kRename,          // policy "write" on the path and the new name's path
  kPatch,           // cloud: level gate only; policy "write"
  kPrepare,         // policy "write"
  kCreateDirectory, // cloud: level, policy "create", cloud folder; local: policy, path, snapshot
  kDelete,          // cloud: level, policy "delete", cloud delete; local: policy "delete"
  kSnapshot,        // snapshot only
};

const std::map<std::string, Route, std::less<>>& routes() {
  static const std::map<std::string, Route, std::less<>> table = {
      {"list_files", Route::kListFiles},        {"read_file", Route::kReadFile},
      {"read_file_base64_chunk", Route::kLocalPath}, {"get_file_info", Route::kLocalPath},
      {"read_file_lines", Route::kLocalPath},   {"search_in_files", Route::kNoGate},
      {"write_file", Route::kWrite},            {"save_file", Route::kSave},
      {"save_file_chunked", Route::kSaveChunked}, {"bild_info", Route::kPicture},
      {"bild_zuschneiden", Route::kNoGate},     {"bild_skalieren", Route::kPicture},
      {"bild_ecken_abrunden", Route::kPicture}, {"bild_konvertieren", Route::kPicture},
      {"bild_zusammenfuegen", Route::kNoGate},  {"copy_file", Route::kCopy},
      {"move_file", Route::kMove},              {"rename_file", Route::kRename},
      {"patch_text", Route::kPatch},            {"prepare_for_editing", Route::kPrepare},
      {"create_directory", Route::kCreateDirectory}, {"delete_file", Route::kDelete},
      {"diff_files", Route::kNoGate},           {"list_projects", Route::kSnapshot},
      {"list_root_folders", Route::kSnapshot},
  };
  return table;
}

ToolOutcome unknown_tool(const std::string& handler) {
  return tool_error(-32601, fmt::format("Unbekanntes Tool: {}", handler));
}

ToolOutcome cloud_failure(const Result<ToolResult>& outcome) {
  if (outcome) return *outcome;
  return tool_error(-32004, outcome.error());
}

// The cloud operation, or a failure when cloud accounts are not part of this build.
template <class Op, class... Args>
ToolOutcome run_cloud(const Op& op, Args&&... args) {
  if (!op) return tool_error(-32004, "Cloud-Konten sind in dieser Version nicht verfuegbar.");
  return cloud_failure(op(std::forward<Args>(args)...));
}

std::optional<JsonRpcError> policy(const std::vector<std::string>& paths, std::string_view operation) {
  if (auto refusal = core::check_team_policy(paths, operation)) return JsonRpcError{refusal->code, refusal->message, {}};
  return std::nullopt;
}

std::optional<JsonRpcError> cloud_level(const std::string& path, bool for_writing) {
  if (auto refusal = core::check_cloud_access(path, for_writing)) return JsonRpcError{refusal->code, refusal->message, {}};
  return std::nullopt;
}

// The file a rename produces: the new name beside the old path.
std::string renamed_path(const std::string& raw_path, const std::string& new_name) {
  std::string decoded = core::decode_path_argument(raw_path);
  auto slash = decoded.find_last_of("/\\");
  return slash == std::string::npos ? new_name : decoded.substr(0, slash + 1) + new_name;
}

ToolOutcome store_knowledge(const Json& args) {
  auto title = text_argument(args, "title");
  if (!title) return missing_argument("title");
  auto content = text_argument(args, "content");
  if (!content) return missing_argument("content");
  core::KnowledgeEntry entry;
  entry.title = *title;
  entry.content = *content;
  entry.category = text_argument(args, "category").value_or("allgemein");
  entry.tags = text_argument(args, "tags").value_or("");
  auto db = core::open_knowledge_db(core::knowledge_db_path());
  if (!db) return tool_error(-32004, db.error());
  auto id = core::insert_knowledge_entry(db->get(), entry);
  if (!id) return tool_error(-32004, id.error());
  return text_result(fmt::format("Gespeichert: '{}' ({})", entry.title, entry.category));
}

// Steps 1 and 2 of the preamble: `path` (or the copy source) decoded, and the snapshot.
struct Prepared {
  std::string path;
  std::shared_ptr<const core::StateSnapshot> snapshot;
};
std::variant<Prepared, JsonRpcError> path_and_snapshot(const std::optional<std::string>& decoded, const char* missing) {
  if (!decoded) return missing_argument(missing);
  auto snapshot = core::shared_state_snapshot();
  if (!snapshot) return JsonRpcError{-32002, snapshot.error(), {}};
  return Prepared{*decoded, std::move(*snapshot)};
}

std::optional<std::string> decoded_path(const Json& args) {
  auto raw = text_argument(args, "path");
  if (!raw) return std::nullopt;
  return core::decode_path_argument(*raw);
}

ToolOutcome run_with(const ToolOperation& op, const Json& args, std::variant<Prepared, JsonRpcError> prepared,
                     bool preamble) {
  if (auto* error = std::get_if<JsonRpcError>(&prepared)) return *error;
  auto& p = std::get<Prepared>(prepared);
  if (preamble) {
    if (core::resolve_permission(p.path, p.snapshot->permissions, p.snapshot->items) == "red")
      return refusal_result("Zugriff verweigert (rot).");
    if (!core::is_in_active_item(p.path, p.snapshot->items)) return refusal_result("Datei nicht in aktivem Tarvo-Ordner.");
  }
  return op(args, ToolContext{p.path, p.snapshot.get()});
}

ToolOutcome route_own_tool(Route route, const ToolOperation& op, const Json& args) {
  const std::string raw = text_argument(args, "path").value_or("");
  const bool cloud = core::is_cloud_path(raw);
  const CloudOperations& clouds = cloud_operations();
  switch (route) {
    case Route::kListFiles: {
      std::string folder = text_argument(args, "folder").value_or("");
      if (core::is_cloud_path(folder)) return run_cloud(clouds.list_files, folder);
      return op(args, {});
    }
    case Route::kReadFile:
      if (cloud) {
        if (auto e = cloud_level(raw, false)) return *e;
        return run_cloud(clouds.read_file, raw);
      }
      return op(args, {});
    case Route::kLocalPath:
      return run_with(op, args, path_and_snapshot(decoded_path(args), "path"), true);
    case Route::kNoGate:
      return op(args, {});
    case Route::kWrite:
    case Route::kSave: {
      const char* rule = route == Route::kWrite ? "write" : "create";
      if (cloud) {
        if (auto e = cloud_level(raw, true)) return *e;
        if (auto e = policy({raw}, rule)) return *e;
        return run_cloud(clouds.write_file, raw, text_argument(args, "content").value_or(""));
      }
      if (auto e = policy({raw}, rule)) return *e;
      return op(args, {});
    }
    case Route::kSaveChunked:
      if (auto e = policy({raw}, "create")) return *e;
      return op(args, {});
    case Route::kPicture:
      return run_with(op, args, path_and_snapshot(decoded_path(args), "path"), false);
    case Route::kCopy: {
      auto uri = text_argument(args, "uri");
      std::optional<std::string> source = uri ? uri : text_argument(args, "path");
      std::vector<std::string> checked{text_argument(args, "destination").value_or("")};
      if (source) checked.push_back(*source);
      if (auto e = policy(checked, "create")) return *e;
      if (!source) return tool_error(-32602, "Parameter 'uri' oder 'path' fehlt");
      std::string decoded = source->starts_with("file://") ? core::uri_to_path(*source) : core::decode_path_argument(*source);
      return run_with(op, args, path_and_snapshot(decoded, "path"), false);
    }
    case Route::kMove: {
      std::vector<std::string> checked{raw};
      if (auto dest = text_argument(args, "destination")) checked.push_back(*dest);
      if (auto e = policy(checked, "write")) return *e;
      return op(args, {});
    }
    case Route::kRename: {
      std::vector<std::string> checked{raw};
      if (auto name = text_argument(args, "new_name")) checked.push_back(renamed_path(raw, *name));
      if (auto e = policy(checked, "write")) return *e;
      return op(args, {});
    }
    case Route::kPatch:
      if (cloud) {
        if (auto e = cloud_level(raw, true)) return *e;
      }
      if (auto e = policy({raw}, "write")) return *e;
      // The local editor would take "dropbox://x" for a relative path here.
      if (cloud) return tool_error(-32004, fmt::format("patch_text kann Cloud-Dateien nicht bearbeiten: {}", raw));
      return op(args, {});
    case Route::kPrepare:
      if (auto e = policy({raw}, "write")) return *e;
      return op(args, {});
    case Route::kCreateDirectory:
      if (cloud) {
        if (auto e = cloud_level(raw, true)) return *e;
        if (auto e = policy({raw}, "create")) return *e;
        return run_cloud(clouds.create_directory, raw);
      }
      if (auto e = policy({raw}, "create")) return *e;
      return run_with(op, args, path_and_snapshot(decoded_path(args), "path"), false);
    case Route::kDelete:
      if (cloud) {
        if (auto e = cloud_level(raw, true)) return *e;
        if (auto e = policy({raw}, "delete")) return *e;
        return run_cloud(clouds.delete_file, raw);
      }
      if (auto e = policy({raw}, "delete")) return *e;
      return op(args, {});
    case Route::kSnapshot:
      return run_with(op, args, path_and_snapshot(std::string(), "path"), false);
  }
  return op(args, {});
}

}  // namespace

ToolOutcome handle_tool_call(const Json& params) {
  const Json* name = nullptr;
  if (params.is_object()) {
    auto it = params.find("name");
    if (it != params.end() && it->is_string()) name = &*it;
  }
  if (name == nullptr) return missing_argument("name");
  const Json args = params.contains("arguments") ? params["arguments"] : Json::object();
  const std::string handler = core::strip_tool_prefix(name->get<std::string>());

  if (handler == "run_node_script") {
    return tool_error(-32601,
                      "run_node_script ist derzeit deaktiviert. Datei-Operationen laufen ueber die Tarvo-Tools (mit "
                      "Popup); App-Build/Skripte werden spaeter neu umgesetzt.");
  }
  if (handler == "tarvo_hilfe") return text_result(help_tool_answer(args));
  if (handler == "store_knowledge") return store_knowledge(args);

  auto route = routes().find(handler);
  if (route == routes().end()) {
    if (!handler.starts_with("app_")) return unknown_tool(handler);
    if (auto e = policy({""}, "app_proxy")) return *e;
    return call_app_tool(handler, args);
  }
  // A tool whose operation is not in this build answers like an unknown one.
  const ToolOperation* op = find_tool_operation(handler);
  if (op == nullptr) return unknown_tool(handler);
  return route_own_tool(route->second, *op, args);
}

}  // namespace tarvo::mcp
