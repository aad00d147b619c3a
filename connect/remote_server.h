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
// A local program without the token can neither fill memory nor block the user's
// client: a request's line and head are read under caps (kRemoteRequestLineCap,
// kRemoteHeadCap) before anything is judged, a request must arrive whole within
// kRemoteRequestSeconds, every answer decided from the head alone closes the connection
// (only a POST with the token keeps it open), and kRemoteWorkers connections are served
// at once, each on its own thread, so a few slow clients cannot take every worker. The
// messages themselves are handled strictly one after the other under one lock, as the
// request handler expects. Bodies, read only for a POST with the token, above
// kRemoteBodyCap get 413 without being kept. A connection closed after an answer is read
// out for a bounded time and byte count (kRemoteLingerSeconds, kRemoteLingerBytes) with
// nothing kept, so the client reads the answer even while it still sends.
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
// The request line, each header line (both with their line ends) and the whole head
// (request line, headers and the blank line) at most; beyond, the connection is
// answered 414 (line) or 400 (head) and closed, without the rest being kept.
inline constexpr size_t kRemoteRequestLineCap = 8 * 1024;
inline constexpr size_t kRemoteHeadCap = 64 * 1024;
// A request must have arrived whole (head and body) this long after its first byte, or
// its connection is closed.
inline constexpr int kRemoteRequestSeconds = 30;
// Test-only environment variable: a whole number from 1 to 29 shortens the request
// deadline to that many seconds, so a test of the deadline need not wait 30 seconds.
inline constexpr const char* kRemoteTestRequestSecondsEnv = "TARVO_REMOTE_TEST_REQUEST_SECONDS";
// A connection closed after an answer is first read out, what arrives discarded, for at
// most this long and this many bytes, so that a client still sending its request reads
// the answer instead of a reset connection.
inline constexpr int kRemoteLingerSeconds = 5;
inline constexpr size_t kRemoteLingerBytes = 2 * kRemoteBodyCap;
// Connections served at once; further ones wait for a free worker.
inline constexpr size_t kRemoteWorkers = 64;

struct RemoteServerConfig {
  uint16_t port = 9800;
  RemoteAccess access;
  int request_seconds = kRemoteRequestSeconds;
};

// The request deadline for the test variable's value: the value when it is a whole
// number from 1 to 29 written in digits only, else kRemoteRequestSeconds (absent, empty,
// signs, blanks, zero, 30 and above). It can only shorten the deadline.
int remote_request_seconds(const std::optional<std::string>& test_value);

// The mode as the entry starts it: the token is `token_option` when it is not empty
// nor blanks only, else $TARVO_REMOTE_TOKEN. Without a token (none, empty or blanks
// only, which no client could present as its own): "[TARVO MCP] Remote server not started:
// an access token is required (--token= or TARVO_REMOTE_TOKEN)." on stderr and exit
// code 2. Otherwise runs the server and answers 0 once it stopped (also when the port
// could not be bound). An empty `allowed_host` counts as none. The request deadline is
// remote_request_seconds of $TARVO_REMOTE_TEST_REQUEST_SECONDS.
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
