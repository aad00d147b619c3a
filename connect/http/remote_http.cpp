// The HTTP side of the remote server, built as the module tarvo_remote_http.so
// (connect/remote_http.h): it alone links the HTTP library, which brings TLS and
// compression libraries and sets up TLS when loaded, so only the "--mcp-remote" mode
// maps them. What a request is answered comes from connect/remote_requests.h in the
// executable.
#include "connect/remote_http.h"

#include <fmt/format.h>
#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include "platform/listen_socket.h"
#include "platform/random.h"

namespace tarvo::connect {
namespace {

std::optional<std::string> first_header(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

void fill(httplib::Response& response, HttpAnswer answer) {
  response.status = answer.status;
  for (const std::string& line : answer.header_lines) {
    auto [name, value] = header_from_line(line);
    response.set_header(name, value);
  }
  response.body = std::move(answer.body);
}

void serve(const RemoteServerConfig& config) {
  httplib::Server server;
  server.set_payload_max_length(kRemoteBodyCap);
  server.set_read_timeout(kRemoteReadTimeoutSeconds, 0);
  server.set_write_timeout(kRemoteReadTimeoutSeconds, 0);
  // A client keeps its connection for many messages (the library's default is 5).
  server.set_keep_alive_max_count(100000);
  // The library writes an answer's head and body apart; without this, the body waits
  // for the client's delayed acknowledgement of the head (about 40 ms per request).
  server.set_tcp_nodelay(true);
  // The library's default also sets SO_REUSEPORT, which would let a second process
  // listen on the same port; a port in use must fail to bind instead.
  server.set_socket_options([](socket_t fd) { platform::set_listen_socket_options(fd); });
  errno = 0;
  if (!server.bind_to_port("127.0.0.1", config.port)) {
    int err = errno;
    std::cerr << fmt::format("[TARVO MCP] Failed to start HTTP server: {}\n",
                             err != 0 ? std::strerror(err) : "the address could not be bound");
    return;
  }
  const std::string session_id = platform::random_uuid_v4();
  std::cerr << fmt::format("[TARVO MCP] Remote server ready at http://localhost:{}/mcp\n", config.port);
  std::cerr << fmt::format("[TARVO MCP] Session: {}\n", session_id);
  std::cerr << "[TARVO MCP] Token auth enabled\n";
  std::cerr << "[TARVO MCP] Waiting for connections... (Ctrl+C to stop)\n";

  // Everything but a POST body is answered from the request's head, before any body is
  // read, so a refused request never has its body kept.
  server.set_pre_routing_handler([&config](const httplib::Request& request, httplib::Response& response) {
    RequestHead head{request.method, request.target, first_header(request, "Host"),
                     first_header(request, "Authorization")};
    auto answer = answer_request_head(head, config.access);
    if (!answer) return httplib::Server::HandlerResponse::Unhandled;
    fill(response, std::move(*answer));
    return httplib::Server::HandlerResponse::Handled;
  });

  std::mutex one_message_at_a_time;
  server.Post(".*", [&](const httplib::Request&, httplib::Response& response, const httplib::ContentReader& reader) {
    std::string body;
    bool too_large = false;
    bool complete = reader([&](const char* data, size_t length) {
      if (body.size() + length > kRemoteBodyCap) {
        too_large = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    // A declared length above the cap is refused by the library itself (status 413),
    // which skips the body without keeping it; a chunked one is cut off here.
    if (too_large || response.status == 413) return fill(response, body_too_large_answer());
    if (!complete) return fill(response, read_error_answer("the request body ended early"));
    std::lock_guard lock(one_message_at_a_time);
    fill(response, answer_post_body(body, session_id));
  });

  server.listen_after_bind();
  std::cerr << "[TARVO MCP] Remote server stopped.\n";
}

}  // namespace
}  // namespace tarvo::connect

extern "C" void tarvo_remote_http_serve(const tarvo::connect::RemoteServerConfig& config) { tarvo::connect::serve(config); }
