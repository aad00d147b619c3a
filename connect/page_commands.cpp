#include "connect/page_commands.h"

#include <fmt/format.h>

#include <exception>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_token.h"

namespace tarvo::connect {
namespace {

using core::CommandEnv;
using core::Json;

Result<Json> start_chatgpt_local_body(CommandEnv&) {
  // The worker runs on the shell's pool; a fault there reaches the page as this
  // command's own text.
  try {
    auto address = chatgpt_local_worker();
    if (!address) return Error(address.error());
    return Json(*address);
  } catch (const std::exception& fault) {
    return Error(fmt::format("Local-Server-Worker abgebrochen: {}", fault.what()));
  } catch (...) {
    return Error("Local-Server-Worker abgebrochen: unbekannter Fehler");
  }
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
