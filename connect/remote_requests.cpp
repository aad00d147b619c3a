/*
 * Decides the HTTP answer to a remote MCP request without touching a socket. answer_request_head
 * comes first and settles host, path, token and method from the head alone; only when it gives
 * nothing should the body go to answer_post_body, which parses it, runs the MCP handler and wraps
 * the response. That order matters, because answer_post_body checks neither host nor token. No
 * session state is kept here: the session id is handed in and only passed on to the client.
 */
#include "connect/remote_requests.h"

#include <fmt/format.h>


#include "connect/heartbeat.h"
#include "connect/internal/token_compare.h"
#include "core/json.h"
#include "mcp/jsonrpc.h"
#include "mcp/request_handler.h"
#include "platform/log_line.h"
#include "platform/utf8.h"

namespace tarvo::connect {
namespace {

constexpr const char* kPlainText = "Content-Type: text/plain; charset=UTF-8";
constexpr const char* kJson = "Content-Type: application/json";

// The content type comes first, then the extra lines in the order given.
HttpAnswer plain(int status, std::string body, std::vector<std::string> extra = {}) {
  std::vector<std::string> lines{kPlainText};
  for (std::string& line : extra) lines.push_back(std::move(line));
  return HttpAnswer{status, std::move(body), std::move(lines)};
}

// Carries the CORS origin line so that a page in a browser can read the error text too.
HttpAnswer json_error(std::string body) { return HttpAnswer{400, std::move(body), {kJson, kCorsAllowOrigin}}; }

// Only A to Z are folded; other bytes must match exactly, independent of the locale.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The host name without a trailing ":digits" port; "[::1]:80" gives "[::1]".
std::string_view without_port(std::string_view host) {
  size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return host;
  // A bare IPv6 address has colons but no brackets; it is never a valid Host value.
  if (host.front() == '[' && host.find(']') > colon) return host;
  // "myhost:8080" gives "myhost". With an empty or non-numeric port the whole text is kept, so
  // "localhost:" does not match "localhost" and is refused.
  std::string_view port = host.substr(colon + 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return host;
  return host.substr(0, colon);
}

bool token_presented(const RequestHead& head, std::string_view path, const std::string& token) {
  // Both tests always run, so the time taken does not tell which one was tried.
  bool by_header = head.authorization && internal::secrets_equal(*head.authorization, "Bearer " + token);
  // "/mcp/abc" presents "abc". The length test keeps a bare "/mcp/" from presenting an empty
  // token.
  bool by_path = path.starts_with("/mcp/") && path.size() > 5 && internal::secrets_equal(path.substr(5), token);
  return by_header || by_path;
}

}  // namespace

// Splits at the first ": ", so a value containing ": " stays whole. A line without it becomes a
// name with an empty value.
std::pair<std::string, std::string> header_from_line(std::string_view line) {
  size_t sep = line.find(": ");
  if (sep == std::string_view::npos) return {std::string(line), std::string()};
  return {std::string(line.substr(0, sep)), std::string(line.substr(sep + 2))};
}

bool is_allowed_host(std::string_view host, const std::optional<std::string>& allowed_host) {
  if (host.empty()) return false;
  std::string_view name = without_port(host);
  if (equals_ignoring_ascii_case(name, "localhost") || name == "127.0.0.1" || name == "[::1]") return true;
  // Ports are dropped on both sides, so an allowed "myhost:443" also matches "MyHost:8080". An
  // empty allowed host counts as none.
  return allowed_host && !allowed_host->empty() && equals_ignoring_ascii_case(name, without_port(*allowed_host));
}

std::optional<HttpAnswer> answer_request_head(const RequestHead& head, const RemoteAccess& access) {
  // Tested before everything else, preflights included; a missing Host is refused as well.
  if (!head.host || !is_allowed_host(*head.host, access.allowed_host)) {
    platform::write_log_line("[TARVO MCP] Request for a foreign host refused\n");
    return plain(403, "Forbidden");
  }
  // Must come before the token test, because browsers send preflights without the Authorization
  // header.
  if (head.method == "OPTIONS") {
    return HttpAnswer{204, "", {kPlainText, kCorsAllowOrigin, kCorsAllowMethods, kCorsAllowHeaders, kCorsExposeHeaders, kCorsMaxAge}};
  }
  // Cuts the query off, so "/mcp/abc?x=1" is compared as "/mcp/abc". Without a "?" the whole
  // target is taken.
  std::string_view path = std::string_view(head.target).substr(0, head.target.find('?'));
  if (!path.starts_with("/mcp")) return plain(404, "Not Found");
  if (!token_presented(head, path, access.token)) {
    platform::write_log_line("[TARVO MCP] Unauthorized request\n");
    // The same answer as for an unknown path; only the log tells the two apart.
    return plain(404, "Not Found");
  }
  if (head.method == "DELETE") {
    platform::write_log_line("[TARVO MCP] Session terminated by client.\n");
    return plain(200, "", {kCorsAllowOrigin});
  }
  // In MCP's HTTP transport a GET asks for an event stream, and 405 tells the client that none is
  // offered.
  if (head.method == "GET") {
    return HttpAnswer{405, R"({"error":"SSE streaming not supported. Use POST."})", {kJson, kCorsAllowOrigin}};
  }
  if (head.method != "POST") return plain(405, "Method Not Allowed");
  // Reached only by a POST with an accepted host and token: the caller goes on with the body.
  return std::nullopt;
}

HttpAnswer read_error_answer(std::string_view reason) {
  core::Json body{{"error", {{"code", -32700}, {"message", fmt::format("Read error: {}", reason)}}}, {"jsonrpc", "2.0"}};
  return json_error(core::to_compact_json(body));
}

HttpAnswer body_too_large_answer() { return plain(413, "Request body too large"); }

HttpAnswer answer_post_body(std::string_view body, const std::string& session_id) {
  // Comes before parsing, so the parser and the log line below see only valid UTF-8.
  if (!platform::is_valid_utf8(body)) return read_error_answer("stream did not contain valid UTF-8");
  auto request = mcp::parse_jsonrpc_request(body);
  if (!request) {
    // JSON-RPC asks for a null id when the request's own id could not be read.
    core::Json answer{{"error", {{"code", -32700}, {"message", fmt::format("Parse error: {}", request.error())}}},
                      {"id", nullptr},
                      {"jsonrpc", "2.0"}};
    return json_error(core::to_compact_json(answer));
  }
  platform::write_log_line(fmt::format("[TARVO MCP] Remote <- {}\n", request->method));
  // Recorded before handling, so a request whose handling fails still counts as contact.
  record_heartbeat(request->method);
  auto response = mcp::handle_request_guarded(*request);
  // A notification has no response; 202 with an empty body confirms that it arrived.
  if (!response) return plain(202, "", {kCorsAllowOrigin});
  auto text = mcp::serialize_jsonrpc_response(*response);
  if (!text) return plain(500, text.error());
  HttpAnswer answer{200, std::move(*text), {kJson, kCorsAllowOrigin, kCorsExposeHeaders}};
  // The client learns the session id from the answer to "initialize" alone; other answers leave it
  // out.
  if (request->method == "initialize") answer.header_lines.push_back(fmt::format("Mcp-Session-Id: {}", session_id));
  return answer;
}

}  // namespace tarvo::connect
