#include "connect/page_commands.h"

#include <fmt/format.h>

#include <exception>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_token.h"

namespace tarvo::connect {
namespace {

using core::BodyKind;
using core::command_row;
using core::CommandEnv;
using core::CommandRow;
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

std::vector<CommandRow> make_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row("start_chatgpt_local", BodyKind::kBlockingTask, start_chatgpt_local_body));
  rows.push_back(command_row("stop_chatgpt_local", BodyKind::kInline, [](CommandEnv&) -> Result<Json> {
    stop_chatgpt_local();
    return Json(nullptr);
  }));
  rows.push_back(command_row("get_chatgpt_local_url", BodyKind::kInline, [](CommandEnv&) -> Result<Json> {
    auto record = chatgpt_local_record();
    if (!record) return Json(nullptr);
    return Json(chatgpt_local_address(*record));
  }));
  rows.push_back(command_row("is_chatgpt_local_active", BodyKind::kInline,
                             [](CommandEnv&) -> Result<Json> { return Json(chatgpt_local_record().has_value()); }));
  rows.push_back(command_row("get_chatgpt_handshake_status", BodyKind::kInline,
                             [](CommandEnv&) -> Result<Json> { return to_json(get_chatgpt_handshake_status()); }));
  rows.push_back(command_row("get_chatgpt_stable_url", BodyKind::kInline,
                             [](CommandEnv&) -> Result<Json> { return Json(chatgpt_stable_url()); }));
  rows.push_back(command_row("reset_chatgpt_token", BodyKind::kInline,
                             [](CommandEnv&) -> Result<Json> { return Json(reset_chatgpt_token()); }));
  return rows;
}

}  // namespace

std::span<const CommandRow> page_commands() {
  static const std::vector<CommandRow> rows = make_rows();
  return rows;
}

}  // namespace tarvo::connect
