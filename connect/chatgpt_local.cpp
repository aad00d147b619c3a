#include "connect/chatgpt_local.h"

#include <fmt/format.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "connect/chatgpt_token.h"
#include "connect/heartbeat.h"
#include "connect/remote_server.h"
#include "platform/child_process.h"
#include "platform/environment.h"

namespace tarvo::connect {
namespace {

struct Slot {
  ChatgptLocalServer record;
  platform::ChildProcess child;
};

// The token never reaches a log; the address line shows this in its place.
constexpr const char* kMaskedToken = "********";

std::mutex g_slot_mutex;
std::optional<Slot> g_slot;

std::mutex g_launch_mutex;
std::string g_test_executable;
uint16_t g_test_port = 0;

}  // namespace

std::string chatgpt_local_address(const ChatgptLocalServer& server) {
  return fmt::format("http://localhost:{}/mcp/{}", server.port, server.token);
}

std::optional<ChatgptLocalServer> chatgpt_local_record() {
  std::lock_guard lock(g_slot_mutex);
  if (!g_slot) return std::nullopt;
  return g_slot->record;
}

void set_chatgpt_local_launch_for_testing(std::string executable, uint16_t port) {
  std::lock_guard lock(g_launch_mutex);
  g_test_executable = std::move(executable);
  g_test_port = g_test_executable.empty() ? 0 : port;
}

Result<std::string> chatgpt_local_worker() {
  stop_chatgpt_local();
  uint16_t port = kChatgptLocalPort;
  std::string executable;
  {
    std::lock_guard lock(g_launch_mutex);
    if (!g_test_executable.empty()) {
      executable = g_test_executable;
      port = g_test_port;
    }
  }
  std::string token = read_or_create_chatgpt_token();
  if (executable.empty()) {
    auto own = platform::own_executable_path();
    if (!own) return Error(fmt::format("Tarvo-Pfad nicht gefunden: {}", own.error()));
    executable = *own;
  }
  auto child = platform::ChildProcess::start(
      {executable, "--mcp-remote", fmt::format("--port={}", port), "--ki=chatgpt"}, {{kRemoteTokenEnv, token}});
  if (!child) return Error(fmt::format("Remote-Server konnte nicht gestartet werden: {}", child.error()));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));

  ChatgptLocalServer record{child->pid(), port, token};
  std::string address = chatgpt_local_address(record);
  std::cerr << fmt::format("[TARVO] ChatGPT Local Mode aktiv: {}\n",
                           chatgpt_local_address({record.pid, record.port, kMaskedToken}));
  std::optional<Slot> replaced;
  {
    std::lock_guard lock(g_slot_mutex);
    replaced = std::move(g_slot);
    g_slot.emplace(Slot{std::move(record), std::move(*child)});
  }
  // Ending the child of a start that overlapped this one, outside the lock.
  replaced.reset();
  return address;
}

void stop_chatgpt_local() {
  {
    std::lock_guard lock(g_slot_mutex);
    if (g_slot) {
      g_slot->child.kill_and_reap();
      g_slot.reset();
      std::cerr << "[TARVO] ChatGPT Local Mode gestoppt.\n";
    }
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
