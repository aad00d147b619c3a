// The "--mcp-remote" mode: a small HTTP server on 127.0.0.1 that takes one JSON-RPC
// message per POST on a path beginning "/mcp" and hands it to the same request handler
// as the stdio server (same gates, tools and activity log); the answers are those of
// connect/remote_requests.h. It runs no apps, no app watcher and no social bridges.
//
// Who may use it: a request must present the access token, and its Host header must
// name this machine (or the one allowed host the tunnel passes), so neither another
// local program without the token nor a web page behind a rebound DNS name can drive
// the tools. The token comes from "--token=" or, so that it never shows on a command
// line, from the environment variable TARVO_REMOTE_TOKEN; without one the mode does not
// start. It is never written to stderr or the activity log.
//
// Connections are served by the HTTP library's small pool of threads, each reading its
// own requests, so a client that stalls only holds its own connection until the read
// timeout drops it; the messages themselves are handled strictly one after the other
// under one lock, as the request handler expects. Bodies above kRemoteBodyCap get 413
// without being kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "connect/remote_requests.h"

namespace tarvo::connect {

inline constexpr const char* kRemoteTokenEnv = "TARVO_REMOTE_TOKEN";
inline constexpr size_t kRemoteBodyCap = 64 * 1024 * 1024;
// A connection that sends nothing for this long in the middle of a request is closed.
inline constexpr int kRemoteReadTimeoutSeconds = 10;

struct RemoteServerConfig {
  uint16_t port = 9800;
  RemoteAccess access;
};

// The mode as the entry starts it: the token is `token_option` when it is not empty,
// else $TARVO_REMOTE_TOKEN. Without a token: "[TARVO MCP] Remote server not started:
// an access token is required (--token= or TARVO_REMOTE_TOKEN)." on stderr and exit
// code 2. Otherwise runs the server and answers 0 once it stopped (also when the port
// could not be bound). An empty `allowed_host` counts as none.
int run_remote_mode(uint16_t port, std::optional<std::string> token_option, std::optional<std::string> allowed_host);

// Listens on 127.0.0.1:port and serves until receiving fails. Stderr lines, in order:
// "[TARVO MCP] Remote HTTP server starting on port {}...", then either "[TARVO MCP]
// Failed to start HTTP server: {}" (the system's text; the function returns) or
// "[TARVO MCP] Remote server ready at http://localhost:{}/mcp", "[TARVO MCP] Session:
// {}" (a random version-4 UUID made at start, constant while the server runs),
// "[TARVO MCP] Token auth enabled", "[TARVO MCP] Waiting for connections... (Ctrl+C to
// stop)"; at the end "[TARVO MCP] Remote server stopped.".
void run_remote_mcp_server(const RemoteServerConfig& config);

}  // namespace tarvo::connect
