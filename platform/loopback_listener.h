// A small HTTP listener on 127.0.0.1 for the answers a browser brings back to this
// machine (the redirect at the end of a sign-in). It serves one request at a time: a
// request is read within a deadline and within fixed bounds, answered and its connection
// closed. It listens only on the loopback address, never on another interface.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tarvo::platform {

// A request's head line "GET /callback?code=… HTTP/1.1" plus its headers and body is at
// most this many bytes before the body; a longer head is answered 431 and refused.
inline constexpr size_t kLoopbackHeadLimit = 8 * 1024;
// A body (by Content-Length) of more is answered 413 and refused.
inline constexpr size_t kLoopbackBodyLimit = 64 * 1024;

struct LoopbackRequest {
  std::string method;  // as sent ("GET")
  std::string target;  // the path and query as sent ("/callback?code=a&state=b")
  std::vector<std::pair<std::string, std::string>> headers;  // names and values as sent, in order
  std::string body;
};

struct LoopbackReply {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
};

class LoopbackListener {
 public:
  // Listens on 127.0.0.1:port; port 0 takes a free port chosen by the system. Error:
  // "Port {port} auf 127.0.0.1 nicht verfuegbar: {reason}".
  static Result<LoopbackListener> open(int port);

  LoopbackListener(LoopbackListener&& other) noexcept : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}
  LoopbackListener& operator=(LoopbackListener&&) = delete;
  ~LoopbackListener();

  int port() const { return port_; }

  // Waits at most `wait` for one request and reads it whole within the same deadline,
  // answers it with `answer(request)` (Connection: close) and gives the request back.
  // Errors: "Zeitlimit ueberschritten" (nothing, or nothing whole, within `wait`);
  // "Anfrage zu gross" (answered 431 or 413 first); "Ungueltige Anfrage" (a head that is
  // no HTTP request, answered 400; also a connection closed early); the system's text
  // of a failed accept.
  Result<LoopbackRequest> serve_one(std::chrono::milliseconds wait,
                                    const std::function<LoopbackReply(const LoopbackRequest&)>& answer);

 private:
  LoopbackListener(int fd, int port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace tarvo::platform
