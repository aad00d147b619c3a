#include "connect/page_commands.h"

#include <fmt/format.h>

#include <exception>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_token.h"
#include "connect/chatgpt_tunnel.h"
#include "connect/cloudflared.h"

namespace tarvo::connect {
namespace {

using core::CommandEnv;
using core::Json;


// A blocking worker's answer, or `what` with the fault's description when it faults.
template <class Worker>
Result<Json> run_worker(const char* what, Worker worker) {
  try {
    return worker();
  } catch (const std::exception& fault) {
    return Error(fmt::format("{}: {}", what, fault.what()));
  } catch (...) {
    return Error(fmt::format("{}: unbekannter Fehler", what));
  }
}

// The workers run on the shell's pool; a fault there reaches the page as the command's
// own text.
Result<Json> start_chatgpt_local_body(CommandEnv&) {
  return run_worker("Local-Server-Worker abgebrochen", []() -> Result<Json> {
    auto address = chatgpt_local_worker();
    if (!address) return Error(address.error());
    return Json(*address);
  });
}

Result<Json> start_chatgpt_tunnel_body(CommandEnv&) {
  return run_worker("Tunnel-Worker abgebrochen", []() -> Result<Json> {
    auto address = chatgpt_tunnel_worker();
    if (!address) return Error(address.error());
    return Json(*address);
  });
}

Result<Json> download_cloudflared_body(CommandEnv&) {
  return run_worker("Download-Worker abgebrochen", []() -> Result<Json> {
    if (auto ensured = ensure_cloudflared(); !ensured) return Error(ensured.error());
    return Json(nullptr);
  });
}

Result<Json> get_chatgpt_tunnel_url_body(CommandEnv&) {
  auto record = chatgpt_tunnel_record();
  if (!record) return Json(nullptr);
  return Json(chatgpt_tunnel_address(*record));
}

Result<Json> get_chatgpt_local_url_body(CommandEnv&) {
  auto record = chatgpt_local_record();
  if (!record) return Json(nullptr);
  return Json(chatgpt_local_address(*record));
}

}  // namespace

std::span<const core::CommandRow> page_commands() {
  using core::BodyKind;
  using core::command_row;
  static const core::CommandRow rows[] = {
      command_row("check_cloudflared", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(check_cloudflared()); }),
      command_row("download_cloudflared", BodyKind::kBlockingTask, download_cloudflared_body),
      command_row("start_chatgpt_tunnel", BodyKind::kBlockingTask, start_chatgpt_tunnel_body),
      command_row("stop_chatgpt_tunnel", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> {
                    stop_chatgpt_tunnel();
                    return Json(nullptr);
                  }),
      command_row("get_chatgpt_tunnel_url", BodyKind::kInline, get_chatgpt_tunnel_url_body),
      command_row("is_chatgpt_tunnel_active", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(chatgpt_tunnel_record().has_value()); }),
      command_row("start_chatgpt_local", BodyKind::kBlockingTask, start_chatgpt_local_body),
      command_row("stop_chatgpt_local", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> {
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
  return rows;
}

}  // namespace tarvo::connect
