// The one remote server child on port 9801 that the local mode and the public tunnel
// share. Each mode holds it while it runs; a start by the second mode reuses the running
// server instead of failing on the bind, and a stop by one mode keeps it while the other
// still holds it. A server that ended by itself, or that runs with another token than
// the one asked for (the token was reset), is replaced by a new one, which the other
// mode then shares too. The child is ended through its kept handle and reaped.
// One mutex guards it, held only while the child is started, taken over or ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/result.h"

namespace tarvo::connect::internal {

enum class RemoteUser : unsigned { kLocal = 1, kTunnel = 2 };

// The token never reaches a log; address lines show this in its place.
inline constexpr const char* kMaskedToken = "********";

struct SharedServer {
  uint32_t pid = 0;
  uint16_t port = 0;
  std::string token;
  bool started = false;  // a new child was started for this call (not reused)
};

// Holds the server for `user`, starting this executable with "--mcp-remote",
// "--port=9801", "--ki=chatgpt" (the token in the environment, output discarded) unless
// a live server with `token` already runs. After a new start it waits (outside the mutex)
// until the port accepts connections, so the address it answers works at once, also on a
// busy machine; a server still not listening after 20 s is held all the same. Errors:
// "Tarvo-Pfad nicht gefunden: {}", "Remote-Server konnte nicht gestartet werden: {}" (the
// system's text, or "beendet, bevor er Verbindungen annahm" for a child that ended first);
// the user then holds nothing.
Result<SharedServer> hold_remote_server(RemoteUser user, const std::string& token);

// Lets go of the server for `user`; when no mode holds it any more, the child is ended
// and reaped. Answers whether `user` held it.
bool release_remote_server(RemoteUser user);

// The server as `user` holds it (also when it has ended by itself), or nothing.
std::optional<SharedServer> held_remote_server(RemoteUser user);

// Test seam: the program and port started instead of this executable on 9801. An empty
// path restores both.
void set_remote_server_launch_for_testing(std::string executable, uint16_t port);

}  // namespace tarvo::connect::internal
