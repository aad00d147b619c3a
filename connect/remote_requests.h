// What the remote MCP server answers to one HTTP request, apart from the HTTP library:
// the tests on the request's head in their fixed order (host, OPTIONS, path, token,
// DELETE, GET, other methods), then, for a POST that passed them, the answer to its
// body. Every answer is complete; nothing is streamed. Header lines are written as one
// text each ("Name: value") in the order named here.
//
// Answers to the head, in order:
//   Host not localhost, 127.0.0.1, [::1] (port optional) nor the allowed host
//                                -> 403 "Forbidden" (a web page reached through a
//                                   rebound DNS name must not drive the tools)
//   OPTIONS (any path, no token) -> 204, empty, CORS lines 1-5
//   path (target up to "?") not beginning "/mcp"       -> 404 "Not Found"
//   token not presented                                -> 404 "Not Found", and
//                                   "[TARVO MCP] Unauthorized request" on stderr
//   DELETE  -> 200, empty, CORS 1; "[TARVO MCP] Session terminated by client." on stderr
//   GET     -> 405 {"error":"SSE streaming not supported. Use POST."}, JSON, CORS 1
//   not POST -> 405 "Method Not Allowed"
// Plain-text and empty answers carry "Content-Type: text/plain; charset=UTF-8".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::connect {

inline constexpr const char* kCorsAllowOrigin = "Access-Control-Allow-Origin: *";
inline constexpr const char* kCorsAllowMethods = "Access-Control-Allow-Methods: POST, GET, OPTIONS, DELETE";
inline constexpr const char* kCorsAllowHeaders =
    "Access-Control-Allow-Headers: Content-Type, Authorization, Mcp-Session-Id, Accept";
inline constexpr const char* kCorsExposeHeaders = "Access-Control-Expose-Headers: Mcp-Session-Id";
inline constexpr const char* kCorsMaxAge = "Access-Control-Max-Age: 86400";

struct HttpAnswer {
  int status = 200;
  std::string body;
  std::vector<std::string> header_lines;  // "Name: value"
};

// A header line split at its first ": " into name and value; a line without it is all
// name with an empty value.
std::pair<std::string, std::string> header_from_line(std::string_view line);

// Who may reach the server: the token every request but OPTIONS must present, and a
// further Host name accepted besides the loopback names (the public tunnel's).
struct RemoteAccess {
  std::string token;  // never empty: the mode does not start without one
  std::optional<std::string> allowed_host;
};

struct RequestHead {
  std::string method;
  std::string target;                        // as sent, query included
  std::optional<std::string> host;           // the Host header; absent counts as foreign
  std::optional<std::string> authorization;  // the first Authorization header
};

// True for localhost (any case), 127.0.0.1 and [::1], each with or without ":port", and
// for the allowed host (any case, with or without a port).
bool is_allowed_host(std::string_view host, const std::optional<std::string>& allowed_host);

// The answer decided by the head alone (table above), or nothing for a POST that passed
// every test and whose body is to be read. The token passes as the header value
// "Bearer " + token (the scheme's case counts) or as the whole rest of a path beginning
// "/mcp/"; both are compared in constant time.
std::optional<HttpAnswer> answer_request_head(const RequestHead& head, const RemoteAccess& access);

// The answer to a POST body, after the heartbeat was counted for it:
//   not UTF-8   -> 400 {"error":{"code":-32700,"message":"Read error: {}"},"jsonrpc":"2.0"}
//   not one request -> 400 {"error":{"code":-32700,"message":"Parse error: {}"},"id":null,"jsonrpc":"2.0"}
//   (both with "Content-Type: application/json" and CORS 1)
//   a request   -> "[TARVO MCP] Remote <- {method}" on stderr, the heartbeat counted,
//                  then the request handler: an answer gives 200 with its compact JSON,
//                  "Content-Type: application/json", CORS 1, CORS 4 and, for
//                  "initialize", "Mcp-Session-Id: {session_id}"; a notification 202,
//                  empty, CORS 1.
// Handles one message at a time: callers serialise calls.
HttpAnswer answer_post_body(std::string_view body, const std::string& session_id);

// 400 "Read error: {reason}" as above, for a body that could not be received.
HttpAnswer read_error_answer(std::string_view reason);

// 413 "Request body too large" for a body above the server's cap.
HttpAnswer body_too_large_answer();

}  // namespace tarvo::connect
