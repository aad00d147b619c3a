/*
 * Answers one parsed JSON-RPC request at a time, picking the reply by method name once the gates
 * have been judged. handle_request_guarded wraps handle_request, which builds one RequestState,
 * evaluates the gates on it and passes the same state on to tools/list, tools/call and
 * resources/read. A closed gate diverts the request to closed_gate_answer, so none of those three
 * runs then. Failures of a tool or resource come back as JSON-RPC error answers, while exceptions
 * travel up to the guarded wrapper. An empty optional tells the caller to send nothing.
 */
#include "mcp/request_handler.h"

#include <fmt/format.h>

#include <charconv>

#include "core/access_gates.h"
#include "core/activity_log.h"
#include "core/app_paths.h"
#include "core/base64.h"
#include "core/knowledge_store.h"
#include "core/path_forms.h"
#include "core/policy_checks.h"
#include "core/process_identity.h"
#include "core/shared_file.h"
#include "files/file_types.h"
#include "mcp/call_record.h"
#include "mcp/handshake.h"
#include "mcp/initialize.h"
#include "mcp/request_gates.h"
#include "mcp/tool_dispatch.h"
#include "mcp/tool_list.h"
#include "mcp/tool_registry.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/safe_open.h"
#include "platform/shared_log.h"
#include "platform/utf8.h"

namespace tarvo::mcp {
namespace {

using core::Json;

constexpr const char* kKnowledgePrefix = "knowledge://tarvo/";

std::string current_ki() {
  const auto& id = core::current_ki_id();
  return id ? *id : std::string();
}

// The answer a closed gate still gives; nothing for notifications.
std::optional<JsonRpcResponse> closed_gate_answer(const JsonRpcRequest& request, const GateDecision& gates) {
  const std::string& method = request.method;
  // initialize and ping get the same answer as behind an open gate, so a client can still connect
  // and then learn from the tool list or an error why nothing runs.
  if (method == "initialize") return result_response(request.id, build_initialize_result(request.params));
  if (method == "ping") return result_response(request.id, Json::object());
  if (method.starts_with("notifications/")) return std::nullopt;
  switch (gates.kind) {
    case GateDecision::kSwitchedOff:
      if (method == "tools/list") return result_response(request.id, paused_tool_list());
      return error_response(request.id, RpcCode::kUnavailable, "Tarvo ist deaktiviert. Bitte Tarvo öffnen und aktivieren.");
    case GateDecision::kKiPaused:
      if (method == "tools/list") return result_response(request.id, ki_paused_tool_list());
      return error_response(request.id, RpcCode::kUnavailable, "Tarvo hat den Zugriff für diese KI-App pausiert.");
    // kOpen does not arrive here, since handle_request calls this function only for other kinds.
    // What leaves the switch is the app that is not allowed, answered below with the permitted
    // ones named.
    case GateDecision::kKiNotAllowed:
    case GateDecision::kOpen:
      break;
  }
  if (method == "tools/list") return result_response(request.id, ki_blocked_tool_list(gates.allowed_ki));
  return error_response(request.id, RpcCode::kPolicyRefused,
                        fmt::format("[POLICY] Diese KI-App ist nicht erlaubt. Erlaubte Apps: {}.", gates.allowed_ki));
}

// Under a policy that forces the log, a call may only run when the log can be written.
bool forced_log_writable() {
  auto folder = core::app_data_dir();
  if (!folder) return false;
  return platform::check_appendable(*folder + "/" + core::kActivityLogFile).ok();
}

JsonRpcResponse tools_call(const JsonRpcRequest& request, const RequestState& state) {
  // The check comes before the record is built and the tool runs, so a refused call has started no
  // tool. Without a forcing policy the log is not probed and the call goes ahead.
  if (core::forces_activity_log(state.policy()) && !forced_log_writable()) {
    return error_response(request.id, RpcCode::kBlocked,
                          "Blockiert: Das Aktivitaetenprotokoll ist vom Administrator vorgegeben, laesst sich gerade "
                          "aber nicht schreiben.");
  }
  // One record for the whole call: the dispatcher, the operation and the log read it.
  const CallRecord call = build_call_record(request.params, core::current_ki_id(), state);
  ToolOutcome outcome = handle_tool_call(call);
  // Logged before the outcome is taken apart, because the move below takes the result out of it.
  // Error outcomes are logged as well as results.
  core::log_tool_call(logged_call(call, outcome));
  if (auto* error = std::get_if<JsonRpcError>(&outcome)) return error_response(request.id, *error);
  // The shared pointer lets copies of the writer refer to one ToolResult and keeps it alive after
  // this function returns.
  auto result = std::make_shared<const ToolResult>(std::get<ToolResult>(std::move(outcome)));
  return result_writer_response(request.id, [result](std::string& out) { append_compact_json(out, *result); });
}

// "+12", "-3", "007": a signed 64-bit decimal; nothing for anything else.
std::optional<int64_t> parse_entry_id(std::string_view text) {
  // from_chars takes a leading minus but no plus, so the plus is cut off first: "+12" is read as
  // "12", and a lone "+" becomes empty and fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters: "12x" stops at the x with value 12 and is rejected.
  // A number beyond the signed 64-bit range sets ec to an out-of-range error instead of wrapping.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

JsonRpcResponse read_knowledge_resource(const JsonRpcRequest& request, const std::string& uri) {
  std::string rest = uri.substr(std::string_view(kKnowledgePrefix).size());
  // "+-5" would pass from_chars after the plus is stripped; only one sign is allowed.
  auto id = rest.starts_with("+-") ? std::nullopt : parse_entry_id(rest);
  if (!id) return error_response(request.id, RpcCode::kInvalidParams, fmt::format("Ungueltige ID: {}", rest));
  auto path = core::knowledge_db_path();
  if (!path) return error_response(request.id, RpcCode::kOperationFailed, path.error());
  auto db = core::open_knowledge_db(*path);
  if (!db) return error_response(request.id, RpcCode::kOperationFailed, db.error());
  auto entries = core::query_knowledge_entries(db->get(), "", std::nullopt, 1000);
  if (!entries) return error_response(request.id, RpcCode::kOperationFailed, entries.error());
  for (const auto& e : *entries) {
    if (e.id != *id) continue;
    std::string text = fmt::format("# {}\n\nKategorie: {}\nTags: {}\nErstellt: {}\n\n{}", e.title, e.category, e.tags,
                                   e.created_at.value_or(""), e.content);
    return result_response(request.id,
                            Json{{"contents", Json::array({{{"uri", uri}, {"mimeType", "text/plain"}, {"text", text}}})}});
  }
  return error_response(request.id, RpcCode::kUnavailable, fmt::format("Eintrag {} nicht gefunden", *id));
}

JsonRpcResponse read_file_resource(const JsonRpcRequest& request, const std::string& uri, const RequestState& state) {
  const std::string path = core::uri_to_path(uri);
  if (!state.snapshot())
    return error_response(request.id, RpcCode::kStateError, fmt::format("State-Fehler: {}", state.snapshot_error()));
  // Served only from active shared items, like every file tool, and judged on what is
  // really opened. Whether anything exists is told only after the level and the item
  // allow it: outside the shares the answer must not reveal what is on the disk.
  auto opened = core::open_shared_file_or<JsonRpcResponse>(
      path, *state.snapshot(), platform::OpenFor::kReading,
      {[&] { return error_response(request.id, RpcCode::kBlocked, "Zugriff verweigert (rot)"); },
       [&] { return error_response(request.id, RpcCode::kBlocked, "Datei nicht in aktivem Tarvo-Ordner."); },
       [&](const core::SharedFileDenial&) {
         return error_response(request.id, RpcCode::kUnavailable, fmt::format("Datei nicht gefunden: {}", path));
       }});
  // The variant holds either a ready refusal or the opened file. The file reference taken next
  // points into it, so opened must outlive the read.
  if (auto* answer = std::get_if<JsonRpcResponse>(&opened)) return std::move(*answer);
  const platform::OpenedFile& file = std::get<core::OpenedSharedFile>(opened).file;

  std::string mime = files::mime_for_path(path);
  bool text = files::is_text_mime(mime);
  auto bytes = platform::read_opened_file(file);
  if (!bytes) return error_response(request.id, RpcCode::kOperationFailed, fmt::format("Lesefehler: {}", bytes.error()));
  Json item = {{"uri", uri}, {"mimeType", mime}};
  if (text) {
    // JSON strings must hold valid UTF-8, so a text type with other bytes is refused rather than
    // altered. The blob branch needs no such check, as Base64 is plain ASCII.
    if (!platform::is_valid_utf8(*bytes))
      return error_response(request.id, RpcCode::kOperationFailed, "Lesefehler: stream did not contain valid UTF-8");
    item["text"] = std::move(*bytes);
  } else {
    item["blob"] = core::base64_encode(*bytes);
  }
  return result_response(request.id, Json{{"contents", Json::array({std::move(item)})}});
}

JsonRpcResponse resources_read(const JsonRpcRequest& request, const RequestState& state) {
  const std::string* uri_text = core::json_text(request.params, "uri");
  if (uri_text == nullptr) return error_response(request.id, RpcCode::kInvalidParams, "Parameter 'uri' fehlt");
  const std::string uri = *uri_text;
  if (uri.starts_with(kKnowledgePrefix)) return read_knowledge_resource(request, uri);
  return read_file_resource(request, uri, state);
}

}  // namespace

// run_stdio_server calls this form, so an exception costs one request and the loop reads on. The
// exception's own text goes to the log line only; the client is told just the method.
std::optional<JsonRpcResponse> handle_request_guarded(const JsonRpcRequest& request) {
  std::string fault;
  try {
    return handle_request(request);
  } catch (const std::exception& e) {
    fault = e.what();
  } catch (...) {
    fault = "unbekannter interner Fehler";
  }
  platform::write_log_line(fmt::format("[TARVO MCP] Panic im Handler '{}' abgefangen: {}\n", request.method, fault));
  if (!request.id) return std::nullopt;
  return error_response(request.id, RpcCode::kInternalError,
                        fmt::format("Interner Fehler im Handler '{}' abgefangen - Tarvo laeuft weiter.", request.method));
}

std::optional<JsonRpcResponse> handle_request(const JsonRpcRequest& request) {
  record_ki_handshake();
  // A wrong version is answered before the state is loaded, so even ping fails with
  // kInvalidRequest here and no gate is judged.
  if (request.jsonrpc != "2.0") {
    return error_response(request.id, RpcCode::kInvalidRequest,
                          fmt::format("Ungueltige JSON-RPC Version: '{}'. Erwartet: '2.0'.", request.jsonrpc));
  }
  // The state and the team policy are read once here and serve the whole request.
  const RequestState state;
  const GateDecision gates = evaluate_request_gates(current_ki(), state);
  // This has to stay ahead of the method branches: tools_call and resources_read do not look at
  // gates.kind themselves.
  if (gates.kind != GateDecision::kOpen) return closed_gate_answer(request, gates);

  const std::string& method = request.method;
  if (method == "initialize") return result_response(request.id, build_initialize_result(request.params));
  if (method == "ping") return result_response(request.id, Json::object());
  if (method.starts_with("notifications/")) return std::nullopt;
  if (method == "prompts/list") return result_response(request.id, Json{{"prompts", Json::array()}});
  if (method == "tools/list") return result_text_response(request.id, tool_list_text(state));
  if (method == "tools/call") return tools_call(request, state);
  if (method == "resources/list") return result_response(request.id, Json{{"resources", Json::array()}});
  if (method == "resources/read") return resources_read(request, state);
  return error_response(request.id, RpcCode::kMethodNotFound, fmt::format("Unbekannte Methode: {}", method));
}

}  // namespace tarvo::mcp
