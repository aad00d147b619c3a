#include "connect/chatgpt_local.h"

#include <fmt/format.h>


#include "connect/chatgpt_token.h"
#include "connect/heartbeat.h"
#include "connect/internal/shared_remote_server.h"
#include "platform/log_line.h"

namespace tarvo::connect {
namespace {

using internal::kMaskedToken;
using internal::RemoteUser;

}  // namespace

std::string chatgpt_local_address(const ChatgptLocalServer& server) {
  return fmt::format("http://localhost:{}/mcp/{}", server.port, server.token);
}

std::optional<ChatgptLocalServer> chatgpt_local_record() {
  auto held = internal::held_remote_server(RemoteUser::kLocal);
  if (!held) return std::nullopt;
  return ChatgptLocalServer{held->pid, held->port, std::move(held->token)};
}

void set_chatgpt_local_launch_for_testing(std::string executable, uint16_t port) {
  internal::set_remote_server_launch_for_testing(std::move(executable), port);
}

Result<std::string> chatgpt_local_worker() {
  stop_chatgpt_local();
  std::string token = read_or_create_chatgpt_token();
  auto server = internal::hold_remote_server(RemoteUser::kLocal, token);
  if (!server) return Error(server.error());
  ChatgptLocalServer record{server->pid, server->port, token};
  platform::write_log_line(fmt::format("[TARVO] ChatGPT Local Mode aktiv: {}\n",
                                       chatgpt_local_address({record.pid, record.port, kMaskedToken})));
  return chatgpt_local_address(record);
}

void stop_chatgpt_local() {
  if (internal::release_remote_server(RemoteUser::kLocal)) {
    platform::write_log_line("[TARVO] ChatGPT Local Mode gestoppt.\n");
  }
  reset_heartbeat();
}

core::Json to_json(const ChatgptHandshakeStatus& status) {
  return core::Json{{"call_count", status.call_count},       {"handshake_ok", status.handshake_ok},
                    {"last_call_ts", status.last_call_ts},   {"last_handshake_ts", status.last_handshake_ts},
                    {"last_method", status.last_method},     {"server_active", status.server_active}};
}

ChatgptHandshakeStatus get_chatgpt_handshake_status() {
  Heartbeat heartbeat = read_heartbeat();
  ChatgptHandshakeStatus status;
  status.call_count = heartbeat.call_count;
  status.handshake_ok = heartbeat.last_handshake_ts != 0;
  status.last_call_ts = heartbeat.last_call_ts;
  status.last_handshake_ts = heartbeat.last_handshake_ts;
  status.last_method = std::move(heartbeat.last_method);
  status.server_active = chatgpt_local_record().has_value();
  return status;
}

}  // namespace tarvo::connect
