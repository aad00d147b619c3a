#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/connection_socket.h"
#include "platform/listen_socket.h"

namespace tarvo::platform {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

const char* reason_for(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Status";
  }
}

// The reply gets a few seconds of its own: a request read just before the deadline is
// still answered.
void send_reply(int fd, const LoopbackReply& reply) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_for(reply.status) + "\r\n";
  text += "Content-Type: " + reply.content_type + "\r\n";
  text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  text += reply.body;
  size_t sent = 0;
  while (sent < text.size() && wait_writable(fd, remaining_ms(deadline)) == SocketWait::kReady) {
    const long n = send_some(fd, text.data() + sent, text.size() - sent);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool equals_lower(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// The request line and headers of `head` (without the empty line), or nothing.
std::optional<LoopbackRequest> parse_head(std::string_view head) {
  LoopbackRequest request;
  size_t end = head.find('\n');
  const std::string_view line = trim(head.substr(0, end));
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || !line.substr(second + 1).starts_with("HTTP/1.")) return std::nullopt;
  request.method = std::string(line.substr(0, first));
  request.target = std::string(line.substr(first + 1, second - first - 1));
  if (request.method.empty() || !request.target.starts_with('/')) return std::nullopt;
  while (end != std::string_view::npos) {
    const size_t start = end + 1;
    end = head.find('\n', start);
    const std::string_view header = trim(head.substr(start, end == std::string_view::npos ? end : end - start));
    if (header.empty()) continue;
    const size_t colon = header.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    request.headers.emplace_back(std::string(header.substr(0, colon)), std::string(trim(header.substr(colon + 1))));
  }
  return request;
}

}  // namespace

Result<LoopbackListener> LoopbackListener::open(int port) {
  const std::string failure = "Port " + std::to_string(port) + " auf 127.0.0.1 nicht verfuegbar: ";
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error(failure + std::strerror(errno));
  set_listen_socket_options(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (port < 0 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string reason = port < 0 || port > 65535 ? "ungueltiger Port" : std::strerror(errno);
    ::close(fd);
    return Error(failure + reason);
  }
  return LoopbackListener(fd, ntohs(address.sin_port));
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

Result<LoopbackRequest> LoopbackListener::serve_one(std::chrono::milliseconds wait,
                                                    const std::function<LoopbackReply(const LoopbackRequest&)>& answer) {
  const Clock::time_point deadline = Clock::now() + wait;
  if (wait_readable(fd_, remaining_ms(deadline)) != SocketWait::kReady) return Error("Zeitlimit ueberschritten");
  const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return Error(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close_connection(fd); }
  } closer{connection};

  // The head, read until its empty line; what follows it belongs to the body.
  std::string data;
  size_t head_end = std::string::npos;
  char buffer[4096];
  const auto read_more = [&]() -> std::optional<std::string> {
    const SocketWait ready = wait_readable(connection, remaining_ms(deadline));
    if (ready == SocketWait::kTimedOut) return "Zeitlimit ueberschritten";
    const long n = ready == SocketWait::kReady ? receive_some(connection, buffer, sizeof buffer) : -1;
    if (n <= 0) return "Ungueltige Anfrage";
    data.append(buffer, static_cast<size_t>(n));
    return std::nullopt;
  };
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kLoopbackHeadLimit) {
      send_reply(connection, {431, "text/plain; charset=utf-8", "Request Header Fields Too Large"});
      return Error("Anfrage zu gross");
    }
    if (auto failed = read_more()) return Error(*failed);
  }
  if (head_end + 4 > kLoopbackHeadLimit) {
    send_reply(connection, {431, "text/plain; charset=utf-8", "Request Header Fields Too Large"});
    return Error("Anfrage zu gross");
  }
  auto request = parse_head(std::string_view(data).substr(0, head_end));
  if (!request) {
    send_reply(connection, {400, "text/plain; charset=utf-8", "Bad Request"});
    return Error("Ungueltige Anfrage");
  }
  size_t body_length = 0;
  for (const auto& [name, value] : request->headers) {
    if (!equals_lower(name, "content-length")) continue;
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) {
      send_reply(connection, {400, "text/plain; charset=utf-8", "Bad Request"});
      return Error("Ungueltige Anfrage");
    }
    body_length = std::stoul(value);
  }
  if (body_length > kLoopbackBodyLimit) {
    send_reply(connection, {413, "text/plain; charset=utf-8", "Payload Too Large"});
    return Error("Anfrage zu gross");
  }
  while (data.size() - (head_end + 4) < body_length) {
    if (auto failed = read_more()) return Error(*failed);
  }
  request->body = data.substr(head_end + 4, body_length);
  send_reply(connection, answer(*request));
  return std::move(*request);
}

}  // namespace tarvo::platform
