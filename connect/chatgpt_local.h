// The local mode of the desktop app: this executable started as a child in remote mode
// on port 9801, reachable only from this machine, and remembered so that it can be
// stopped again and its address shown. The child gets the token through the environment
// (kRemoteTokenEnv), never on its command line, where every local user could read it.
// It is ended through the kept process handle and reaped, never by a bare process number
// that may by then name another process. The public tunnel serves the same child: the
// mode that starts second reuses it, and a stop keeps it while the other mode still
// needs it (connect/internal/shared_remote_server.h, whose mutex is the slot's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::connect {

inline constexpr uint16_t kChatgptLocalPort = 9801;

// The running local-mode server as the slot holds it.
struct ChatgptLocalServer {
  uint32_t pid = 0;
  uint16_t port = kChatgptLocalPort;
  std::string token;
};

// "http://localhost:{port}/mcp/{token}".
std::string chatgpt_local_address(const ChatgptLocalServer& server);

// A copy of the slot's record, or nothing when no server is known. A server that ended
// by itself keeps its record until the next stop.
std::optional<ChatgptLocalServer> chatgpt_local_record();

// Starts the local server: stops what the slot holds (which also resets the heartbeat),
// reads or creates the token, holds the shared server (started as "--mcp-remote",
// "--port=9801", "--ki=chatgpt", the token in the environment, output discarded, unless
// the tunnel's server with this token already runs), waits 0.8 s after a new start
// without checking the child, writes "[TARVO] ChatGPT Local Mode aktiv: {}" with the
// address, its token masked, to stderr and answers the address. Errors: "Tarvo-Pfad
// nicht gefunden: {}", "Remote-Server konnte nicht gestartet werden: {}" (the system's
// text); the slot then stays empty.
Result<std::string> chatgpt_local_worker();

// Takes the record out of the slot; when there was one, lets go of the shared server
// (its child is killed and reaped unless the tunnel still needs it) and writes "[TARVO]
// ChatGPT Local Mode gestoppt." to stderr. Always resets the heartbeat file, also
// without a record.
void stop_chatgpt_local();

// What the pages show as ChatGPT's handshake status; members in this order.
struct ChatgptHandshakeStatus {
  uint64_t call_count = 0;
  bool handshake_ok = false;  // last_handshake_ts != 0
  uint64_t last_call_ts = 0;
  uint64_t last_handshake_ts = 0;
  std::string last_method;
  bool server_active = false;  // the slot holds a record
};
core::Json to_json(const ChatgptHandshakeStatus& status);

// The heartbeat file (connect/heartbeat.h) and the slot, read now.
ChatgptHandshakeStatus get_chatgpt_handshake_status();

// Test seam: the program and port the shared server is started with instead of this
// executable on 9801, for both modes (a test binary is not tarvo, and 9801 may be
// taken). An empty path restores both.
void set_chatgpt_local_launch_for_testing(std::string executable, uint16_t port);

}  // namespace tarvo::connect
