#include "connect/chatgpt_commands.h"

#include <fmt/format.h>

#include <exception>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_token.h"

namespace tarvo::connect {

Result<core::Json> start_chatgpt_local_command(const core::Json&) {
  // The worker runs on the shell's pool; a fault there must reach the page as a text.
  try {
    auto address = chatgpt_local_worker();
    if (!address) return Error(address.error());
    return core::Json(*address);
  } catch (const std::exception& fault) {
    return Error(fmt::format("Local-Server-Worker abgebrochen: {}", fault.what()));
  } catch (...) {
    return Error("Local-Server-Worker abgebrochen: unbekannter Fehler");
  }
}

Result<core::Json> stop_chatgpt_local_command(const core::Json&) {
  stop_chatgpt_local();
  return core::Json(nullptr);
}

Result<core::Json> get_chatgpt_local_url_command(const core::Json&) {
  auto record = chatgpt_local_record();
  if (!record) return core::Json(nullptr);
  return core::Json(chatgpt_local_address(*record));
}

Result<core::Json> is_chatgpt_local_active_command(const core::Json&) {
  return core::Json(chatgpt_local_record().has_value());
}

Result<core::Json> get_chatgpt_handshake_status_command(const core::Json&) {
  return to_json(get_chatgpt_handshake_status());
}

Result<core::Json> get_chatgpt_stable_url_command(const core::Json&) { return core::Json(chatgpt_stable_url()); }

Result<core::Json> reset_chatgpt_token_command(const core::Json&) { return core::Json(reset_chatgpt_token()); }

std::span<const ChatgptCommand> chatgpt_commands() {
  static constexpr ChatgptCommand kCommands[] = {
      {"start_chatgpt_local", start_chatgpt_local_command},
      {"stop_chatgpt_local", stop_chatgpt_local_command},
      {"get_chatgpt_local_url", get_chatgpt_local_url_command},
      {"is_chatgpt_local_active", is_chatgpt_local_active_command},
      {"get_chatgpt_handshake_status", get_chatgpt_handshake_status_command},
      {"get_chatgpt_stable_url", get_chatgpt_stable_url_command},
      {"reset_chatgpt_token", reset_chatgpt_token_command},
  };
  return kCommands;
}

}  // namespace tarvo::connect
