/*
 * Binds the command names the pages call to the connect functions behind them, in one table handed
 * out as a span. Each body calls its function and turns the outcome into JSON or an error text.
 * The three blocking commands go through run_worker, so an exception in their work also ends as an
 * error text. The table is the only thing held here: whether a tunnel or local server is running
 * is asked anew from the record functions on each call.
 */
#include "connect/page_commands.h"

#include <fmt/format.h>

#include <exception>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_token.h"
#include "connect/chatgpt_tunnel.h"
#include "connect/cloudflared.h"
#include "connect/ki_clients.h"
#include "connect/own_connections.h"
#include "connect/own_ki_names.h"

namespace tarvo::connect {
namespace {

using core::CommandEnv;
using core::Json;
using std::string;

// A blocking worker's answer, or `what` with the fault's description when it faults.
template <class Worker>
Result<Json> run_worker(const char* what, Worker worker) {
  // A worker can fail in two ways. An error it returns passes through unchanged, while an
  // exception is caught here and gets `what` in front, so the page can tell a refused start from a
  // broken worker. With "Tunnel-Worker abgebrochen" and an exception saying "x", the page reads
  // "Tunnel-Worker abgebrochen: x".
  try {
    return worker();
  } catch (const std::exception& fault) {
    return Error(fmt::format("{}: {}", what, fault.what()));
  } catch (...) {
    // Something thrown that is not a std::exception has no description to show, so a fixed text
    // stands in for it.
    return Error(fmt::format("{}: unbekannter Fehler", what));
  }
}

// The workers run on the shell's pool; a fault there reaches the page as the command's
// own text.
Result<Json> start_chatgpt_local_body(CommandEnv&) {
  return run_worker("Local-Server-Worker abgebrochen", []() -> Result<Json> {
    auto address = chatgpt_local_worker();
    // The worker's Result holds an address, not Json, so its error is wrapped again for this
    // return type. The text stays as the worker wrote it.
    if (!address) return Error(address.error());
    return Json(*address);
  });
}

Result<Json> start_chatgpt_tunnel_body(CommandEnv&) {
  return run_worker("Tunnel-Worker abgebrochen", []() -> Result<Json> {
    auto address = chatgpt_tunnel_worker();
    // An expected failure keeps the worker's own text; the prefix given to run_worker appears only
    // for exceptions.
    if (!address) return Error(address.error());
    return Json(*address);
  });
}

Result<Json> download_cloudflared_body(CommandEnv&) {
  return run_worker("Download-Worker abgebrochen", []() -> Result<Json> {
    // Only success or failure matters to the page, so the value of a successful call is dropped
    // and null is answered.
    if (auto ensured = ensure_cloudflared(); !ensured) return Error(ensured.error());
    return Json(nullptr);
  });
}

Result<Json> get_chatgpt_tunnel_url_body(CommandEnv&) {
  // Fetched once into a local, so the test and the address built below rest on the same record
  // even when the tunnel is stopped in between.
  auto record = chatgpt_tunnel_record();
  // No running tunnel is a normal state, answered as null and not as an error.
  if (!record) return Json(nullptr);
  return Json(chatgpt_tunnel_address(*record));
}

Result<Json> get_chatgpt_local_url_body(CommandEnv&) {
  // As with the tunnel, one fetched record serves both the test and the address, and none gives
  // null.
  auto record = chatgpt_local_record();
  if (!record) return Json(nullptr);
  return Json(chatgpt_local_address(*record));
}

// Works for a row type that has a to_json overload. The array is created explicitly, so an empty
// list reaches the page as [] and not as null.
template <class Row>
Json json_rows(const std::vector<Row>& rows) {
  Json out = Json::array();
  for (const Row& row : rows) out.push_back(to_json(row));
  return out;
}

}  // namespace

std::span<const core::CommandRow> page_commands() {
  using core::BodyKind;
  using core::command_answer;
  using core::command_row;
  // Static because the returned span only points at the rows: a local array would be gone when the
  // caller reads them. The rows are built on the first call, and later calls give the same ones. A
  // new command needs its argument keys in the same order as the lambda's parameters. Most
  // arguments are strings, so a swapped pair compiles without complaint.
  static const core::CommandRow rows[] = {
      // The known AI clients' entries and pause switches.
      command_row("toggle_ki_enabled", BodyKind::kInline, {"kiId", "enabled"},
                  [](CommandEnv&, const string& ki_id, const bool& enabled) {
                    return command_answer(toggle_ki_enabled(ki_id, enabled));
                  }),
      command_row("detect_ki_apps", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return json_rows(detect_ki_apps()); }),
      command_row("generate_mcp_config", BodyKind::kInline, {"kiId"},
                  [](CommandEnv&, const string& ki_id) { return command_answer(generate_mcp_config(ki_id)); }),
      command_row("ki_handshakes", BodyKind::kInline, [](CommandEnv&) -> Result<Json> { return ki_handshakes(); }),
      command_row("detect_preexisting_access", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return json_rows(detect_preexisting_access()); }),
      command_row("remove_preexisting_access", BodyKind::kInline, {"kiId", "serverName"},
                  [](CommandEnv&, const string& ki_id, const string& server_name) {
                    return command_answer(remove_preexisting_access(ki_id, server_name));
                  }),

      // Own AI connections (the executable's path itself is the desktop's get_tarvo_exe).
      command_row("get_tarvo_startbefehl", BodyKind::kInline, {"kiId"},
                  [](CommandEnv&, const string& ki_id) -> Result<Json> {
                    // Looked up on each call. If it fails, the page gets the error text instead of
                    // a start command without a program.
                    auto exe = tarvo_exe_path();
                    if (!exe) return Error(exe.error());
                    return to_json(build_startbefehl(*exe, ki_id));
                  }),
      command_row("write_custom_mcp_config", BodyKind::kInline, {"configPath", "kiId", "fmt", "serverKey", "extra"},
                  [](CommandEnv&, const string& config_path, const string& ki_id, const string& fmt,
                     const string& server_key, const string& extra) {
                    // All five arguments are strings, so their order has to be kept by hand: path,
                    // id, format, section key, extra.
                    return command_answer(write_custom_mcp_config(config_path, ki_id, fmt, server_key, extra));
                  }),
      command_row("remove_custom_mcp_config", BodyKind::kInline, {"configPath", "fmt", "serverKey"},
                  [](CommandEnv&, const string& config_path, const string& fmt, const string& server_key) {
                    // No AI id is needed, since a file holds one "tarvo" entry whichever AI it
                    // belongs to. An empty path or missing file is a success with "", which the
                    // page can tell from the path it gets after a removal.
                    return command_answer(remove_custom_mcp_config(config_path, fmt, server_key));
                  }),

      command_row("custom_mcp_config_ki_ids", BodyKind::kInline, {"configPath", "fmt", "serverKey"},
                  [](CommandEnv&, const string& config_path, const string& fmt, const string& server_key)
                      -> Result<Json> {
                    // Only reads the file, so the page can call it before write_custom_mcp_config
                    // and ask the user whether the entries found may be replaced.
                    auto ids = custom_mcp_config_ki_ids(config_path, fmt, server_key);
                    if (!ids) return Error(ids.error());
                    // An empty list becomes [], meaning that no entry with an AI id would be
                    // replaced.
                    return Json(*ids);
                  }),
      command_row("custom_ki_names", BodyKind::kInline,
                  [](CommandEnv&) { return command_answer(custom_ki_names()); }),
      command_row("remember_custom_ki", BodyKind::kInline, {"kiId", "name"},
                  [](CommandEnv&, const string& ki_id, const string& name) {
                    // Answers the whole record after the change, so the page needs no second call
                    // to custom_ki_names.
                    return command_answer(remember_custom_ki(ki_id, name));
                  }),

      // The tunnel client and the public tunnel.
      command_row("check_cloudflared", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(check_cloudflared()); }),
      command_row("download_cloudflared", BodyKind::kBlockingTask, download_cloudflared_body),
      command_row("start_chatgpt_tunnel", BodyKind::kBlockingTask, start_chatgpt_tunnel_body),
      command_row("stop_chatgpt_tunnel", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> {
                    // The stop function's outcome is not passed on; the page can ask
                    // is_chatgpt_tunnel_active afterwards.
                    stop_chatgpt_tunnel();
                    return Json(nullptr);
                  }),
      command_row("get_chatgpt_tunnel_url", BodyKind::kInline, get_chatgpt_tunnel_url_body),
      command_row("is_chatgpt_tunnel_active", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(chatgpt_tunnel_record().has_value()); }),

      // ChatGPT's local mode, handshake and token.
      command_row("start_chatgpt_local", BodyKind::kBlockingTask, start_chatgpt_local_body),
      command_row("stop_chatgpt_local", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> {
                    // Ends the local mode only; the tunnel has its own stop command.
                    stop_chatgpt_local();
                    return Json(nullptr);
                  }),
      command_row("get_chatgpt_local_url", BodyKind::kInline, get_chatgpt_local_url_body),
      command_row("is_chatgpt_local_active", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(chatgpt_local_record().has_value()); }),
      command_row("get_chatgpt_handshake_status", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return to_json(get_chatgpt_handshake_status()); }),
      command_row("get_chatgpt_stable_url", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(chatgpt_stable_url()); }),
      command_row("reset_chatgpt_token", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(reset_chatgpt_token()); }),
  };
  // The array converts to a span over static storage, valid until the program ends.
  return rows;
}

}  // namespace tarvo::connect
