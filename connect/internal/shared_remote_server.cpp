/*
 * Keeps at most one child process for its users, in a global record guarded by one mutex. Taking
 * hold adds the user's bit to a reusable child or starts a replacement that inherits the bits of
 * the old one; letting go clears the bit, and clearing the last one destroys the record. A fresh
 * start is followed by a polling wait that takes the mutex only for short looks at the record.
 */
#include "connect/internal/shared_remote_server.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "connect/chatgpt_local.h"
#include "connect/remote_server.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/listen_socket.h"

namespace tarvo::connect::internal {
namespace {

struct Server {
  platform::ChildProcess child;
  uint32_t pid = 0;
  uint16_t port = 0;
  std::string token;
  unsigned users = 0;  // RemoteUser bits
};

std::mutex g_mutex;
std::optional<Server> g_server;
std::string g_test_executable;
uint16_t g_test_port = 0;

unsigned bit(RemoteUser user) { return static_cast<unsigned>(user); }

}  // namespace

void set_remote_server_launch_for_testing(std::string executable, uint16_t port) {
  std::lock_guard lock(g_mutex);
  // A child that is already running is not touched: hold_locked reads both values at its next
  // start, and picks them by whether the path is empty.
  g_test_executable = std::move(executable);
  g_test_port = g_test_executable.empty() ? 0 : port;
}

namespace {

// The caller must hold g_mutex.
Result<SharedServer> hold_locked(RemoteUser user, const std::string& token) {
  if (g_server && g_server->child.running() && g_server->token == token) {
    g_server->users |= bit(user);
    return SharedServer{g_server->pid, g_server->port, g_server->token, false};
  }
  // Ended by itself, or started with a token that was reset since: replaced for every
  // mode that holds it.
  unsigned users = g_server ? g_server->users : 0;
  // The old child goes before the new one starts, since both would bind the same port. If the
  // start then fails, the record stays empty and no mode holds anything.
  g_server.reset();
  uint16_t port = kChatgptLocalPort;
  std::string executable = g_test_executable;
  if (!executable.empty()) {
    port = g_test_port;
  } else {
    auto own = platform::own_executable_path();
    if (!own) return Error(fmt::format("Tarvo-Pfad nicht gefunden: {}", own.error()));
    executable = *own;
  }
  auto child = platform::ChildProcess::start(
      {executable, "--mcp-remote", fmt::format("--port={}", port), "--ki=chatgpt"}, {{kRemoteTokenEnv, token}});
  if (!child) return Error(fmt::format("Remote-Server konnte nicht gestartet werden: {}", child.error()));
  // Read before the child is moved into the record on the next line.
  uint32_t pid = child->pid();
  g_server.emplace(Server{std::move(*child), pid, port, token, users | bit(user)});
  return SharedServer{pid, port, token, true};
}

// After a start: waits until the new child accepts connections on its port. False when
// the child ended first (its record is dropped, so no mode holds it).
bool wait_until_listening(const SharedServer& started) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    if (platform::loopback_port_accepts(started.port)) return true;
    {
      std::lock_guard lock(g_mutex);
      if (!g_server || g_server->pid != started.pid) return true;  // replaced or ended meanwhile by another call
      if (!g_server->child.running()) {
        g_server.reset();
        return false;
      }
    }
    if (std::chrono::steady_clock::now() > until) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

Result<SharedServer> hold_remote_server(RemoteUser user, const std::string& token) {
  Result<SharedServer> held = [&] {
    std::lock_guard lock(g_mutex);
    return hold_locked(user, token);
  }();
  if (held && held->started && !wait_until_listening(*held)) {
    return Error("Remote-Server konnte nicht gestartet werden: beendet, bevor er Verbindungen annahm");
  }
  return held;
}

bool release_remote_server(RemoteUser user) {
  std::lock_guard lock(g_mutex);
  if (!g_server || (g_server->users & bit(user)) == 0) return false;
  // With both modes holding, 3 & ~2 leaves 1 and the child stays; the release by the other mode
  // leaves 0.
  g_server->users &= ~bit(user);
  if (g_server->users == 0) g_server.reset();  // ends and reaps the child
  return true;
}

std::optional<SharedServer> held_remote_server(RemoteUser user) {
  std::lock_guard lock(g_mutex);
  if (!g_server || (g_server->users & bit(user)) == 0) return std::nullopt;
  return SharedServer{g_server->pid, g_server->port, g_server->token, false};
}

}  // namespace tarvo::connect::internal
