// The HTTP side of the remote server, built as the module tarvo_remote_http.so
// (connect/remote_http.h): it alone links the HTTP library, which brings TLS and
// compression libraries and sets up TLS when loaded, so only the "--mcp-remote" mode
// maps them. What a request is answered comes from connect/remote_requests.h in the
// executable.
#include "connect/remote_http.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/connection_socket.h"
#include "platform/listen_socket.h"
#include "platform/log_line.h"
#include "platform/random.h"

namespace tarvo::connect {
namespace {

using Clock = std::chrono::steady_clock;

// Set by the head handler when it answered from the head alone: that connection is closed
// after the answer (the handler runs on the connection's own thread).
thread_local bool t_close_after_answer = false;

// One connection as the library's request parser reads it, held to our limits. The
// parser reads a request's head a byte at a time; each byte handed out is counted
// against the caps until the blank line that ends the head, and every read waits only
// until the request's deadline. A cap or the deadline passed makes the read fail, so the
// parser gives up without keeping more.
class BoundedConnection final : public httplib::Stream {
 public:
  enum class Overflow { none, line, head };

  BoundedConnection(socket_t fd, time_t read_timeout_seconds, time_t write_timeout_seconds, int request_seconds)
      : fd_(fd),
        read_timeout_ms_(read_timeout_seconds * 1000),
        write_timeout_ms_(write_timeout_seconds * 1000),
        request_seconds_(request_seconds) {}

  // Waits up to `idle_seconds` for the next request's first byte; false when none came,
  // the peer closed or `running` turned false.
  bool wait_for_request(time_t idle_seconds, const std::atomic<socket_t>& running) {
    if (next_ < end_) return true;
    const auto until = Clock::now() + std::chrono::seconds(idle_seconds);
    while (running != INVALID_SOCKET && Clock::now() < until) {
      switch (platform::wait_readable(fd_, 100)) {
        case platform::SocketWait::kReady:
          return true;
        case platform::SocketWait::kFailed:
          return false;
        case platform::SocketWait::kTimedOut:
          break;
      }
    }
    return false;
  }

  // A request begins: its head is measured from the next byte on, and all of it must
  // arrive by the deadline.
  void begin_request() {
    in_head_ = true;
    head_bytes_ = 0;
    line_bytes_ = 0;
    lines_ = 0;
    previous_ = 0;
    overflow_ = Overflow::none;
    deadline_ = Clock::now() + std::chrono::seconds(request_seconds_);
    failed_ = false;
  }
  Overflow overflow() const { return overflow_; }
  // True once a read failed: the deadline or the read timeout passed, or the socket
  // broke. The connection is not used again.
  bool failed() const { return failed_; }

  // Sends all of `text`, within the write timeout for each part.
  void send_all(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = write(text.data(), text.size());
      if (n <= 0) return;
      text.remove_prefix(static_cast<size_t>(n));
    }
  }

  bool is_readable() const override {
    return next_ < end_ ||
           platform::wait_readable(fd_, static_cast<int>(wait_ms())) == platform::SocketWait::kReady;
  }
  bool is_writable() const override {
    return platform::wait_writable(fd_, static_cast<int>(write_timeout_ms_)) == platform::SocketWait::kReady;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (next_ == end_) {
      const ssize_t filled = fill();
      if (filled <= 0) return filled;
    }
    if (!in_head_) {
      const size_t n = std::min(size, end_ - next_);
      std::memcpy(ptr, buffer_ + next_, n);
      next_ += n;
      return static_cast<ssize_t>(n);
    }
    size_t n = 0;
    while (n < size && next_ < end_ && in_head_) {
      const char c = buffer_[next_];
      ++head_bytes_;
      ++line_bytes_;
      if (line_bytes_ > kRemoteRequestLineCap) overflow_ = lines_ == 0 ? Overflow::line : Overflow::head;
      if (head_bytes_ > kRemoteHeadCap) overflow_ = Overflow::head;
      if (overflow_ != Overflow::none) return -1;
      ptr[n++] = c;
      ++next_;
      // The parser ends the head at the first line after the request line that is
      // exactly CR LF.
      if (c == '\n') {
        if (lines_ > 0 && line_bytes_ == 2 && previous_ == '\r') in_head_ = false;
        ++lines_;
        line_bytes_ = 0;
      }
      previous_ = c;
    }
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return platform::send_some(fd_, ptr, size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    platform::connection_address(fd_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    platform::connection_address(fd_, false, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  // Milliseconds the next wait for bytes may take: the read timeout, cut at the deadline.
  int64_t wait_ms() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return std::clamp<int64_t>(left, 0, read_timeout_ms_);
  }

  ssize_t fill() {
    const int64_t wait = wait_ms();
    if (wait <= 0 || platform::wait_readable(fd_, static_cast<int>(wait)) != platform::SocketWait::kReady) {
      failed_ = true;
      return -1;
    }
    const long n = platform::receive_some(fd_, buffer_, sizeof buffer_);
    if (n < 0) failed_ = true;
    if (n <= 0) return n;
    next_ = 0;
    end_ = static_cast<size_t>(n);
    return n;
  }

  socket_t fd_;
  int64_t read_timeout_ms_;
  int64_t write_timeout_ms_;
  int request_seconds_;
  char buffer_[16 * 1024];
  size_t next_ = 0;
  size_t end_ = 0;
  bool in_head_ = false;
  size_t head_bytes_ = 0;
  size_t line_bytes_ = 0;
  size_t lines_ = 0;
  char previous_ = 0;
  Overflow overflow_ = Overflow::none;
  Clock::time_point deadline_ = Clock::now();
  bool failed_ = false;
};

// The library's server with each connection read through a BoundedConnection. The
// library's own loop reads lines of any length and restarts its timeout at every byte;
// this one is its keep-alive loop with our limits.
class BoundedServer final : public httplib::Server {
 public:
  explicit BoundedServer(int request_seconds) : request_seconds_(request_seconds) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    BoundedConnection connection(sock, read_timeout_sec_, write_timeout_sec_, request_seconds_);
    bool ok = false;
    bool answered = false;  // the loop ended right after a request
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
      answered = false;
      if (!connection.wait_for_request(keep_alive_timeout_sec_, svr_sock_)) break;
      connection.begin_request();
      t_close_after_answer = false;
      bool closed_by_client = false;
      ok = process_request(connection, left == 1, closed_by_client, nullptr);
      answered = true;
      // A request line over the cap ends the parser before it can answer.
      if (!ok && connection.overflow() == BoundedConnection::Overflow::line) {
        connection.send_all("HTTP/1.1 414 URI Too Long\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      }
      if (!ok || closed_by_client || t_close_after_answer || connection.overflow() != BoundedConnection::Overflow::none ||
          connection.failed()) {
        break;
      }
    }
    // The client may still be sending the request its answer was decided before (a
    // refusal from the head, a head over the caps): closing on unread bytes would reset
    // the connection before it reads the answer. A read that failed (deadline, timeout,
    // broken socket) leaves nothing worth waiting for.
    if (answered && !connection.failed()) {
      platform::linger_and_close(sock, kRemoteLingerBytes, kRemoteLingerSeconds * 1000);
    } else {
      platform::close_connection(sock);
    }
    return ok;
  }

  const int request_seconds_;
};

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
  BoundedServer server(config.request_seconds);
  server.new_task_queue = [] { return new httplib::ThreadPool(kRemoteWorkers); };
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
    platform::write_log_line(fmt::format("[TARVO MCP] Failed to start HTTP server: {}\n",
                                         err != 0 ? std::strerror(err) : "the address could not be bound"));
    return;
  }
  const std::string session_id = platform::random_uuid_v4();
  platform::write_log_line(fmt::format("[TARVO MCP] Remote server ready at http://localhost:{}/mcp\n", config.port));
  platform::write_log_line(fmt::format("[TARVO MCP] Session: {}\n", session_id));
  platform::write_log_line("[TARVO MCP] Token auth enabled\n");
  platform::write_log_line("[TARVO MCP] Waiting for connections... (Ctrl+C to stop)\n");

  // Everything but a POST body is answered from the request's head, before any body is
  // read, so a refused request never has its body kept.
  server.set_pre_routing_handler([&config](const httplib::Request& request, httplib::Response& response) {
    RequestHead head{request.method, request.target, first_header(request, "Host"),
                     first_header(request, "Authorization")};
    auto answer = answer_request_head(head, config.access);
    if (!answer) return httplib::Server::HandlerResponse::Unhandled;
    // Only a POST with the token keeps its connection: a client without it cannot hold a
    // worker past its one request.
    t_close_after_answer = true;
    fill(response, std::move(*answer));
    response.set_header("Connection", "close");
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
    // Either way the rest of the body is not read, so the connection ends with the answer.
    if (too_large || response.status == 413) {
      t_close_after_answer = true;
      fill(response, body_too_large_answer());
      response.set_header("Connection", "close");
      return;
    }
    if (!complete) return fill(response, read_error_answer("the request body ended early"));
    std::lock_guard lock(one_message_at_a_time);
    fill(response, answer_post_body(body, session_id));
  });

  server.listen_after_bind();
  platform::write_log_line("[TARVO MCP] Remote server stopped.\n");
}

}  // namespace
}  // namespace tarvo::connect

extern "C" void tarvo_remote_http_serve(const tarvo::connect::RemoteServerConfig& config) { tarvo::connect::serve(config); }
