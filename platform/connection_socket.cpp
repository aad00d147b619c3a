/*
 * Wraps poll, recv and send on a descriptor the caller passes in, keeping no state between calls.
 * Both waits go through one poll helper and differ only in the event they ask for; the receive or
 * send that follows is what reveals a hang-up. The lingering close drains the peer with the same
 * wait and receive, then ends in the plain close. After either close the descriptor number must
 * not be used again.
 */
#include "platform/connection_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tarvo::platform {
namespace {

SocketWait wait_for(int socket_fd, short events, int milliseconds) {
  pollfd entry{socket_fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return SocketWait::kFailed;
  if (ready == 0) return SocketWait::kTimedOut;
  // A hang-up or error is "ready": the next receive or send reports it.
  return SocketWait::kReady;
}

}  // namespace

SocketWait wait_readable(int socket_fd, int milliseconds) { return wait_for(socket_fd, POLLIN, milliseconds); }

SocketWait wait_writable(int socket_fd, int milliseconds) { return wait_for(socket_fd, POLLOUT, milliseconds); }

long receive_some(int socket_fd, char* buffer, size_t size) {
  ssize_t n;
  do {
    n = ::recv(socket_fd, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long send_some(int socket_fd, const char* data, size_t size) {
  ssize_t n;
  do {
    // The count may be less than `size`; the caller sends the rest.
    n = ::send(socket_fd, data, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

void connection_address(int socket_fd, bool peer, std::string& address, int& port) {
  address.clear();
  port = 0;
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  auto* any = reinterpret_cast<sockaddr*>(&storage);
  if ((peer ? ::getpeername(socket_fd, any, &length) : ::getsockname(socket_fd, any, &length)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
    if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) address = text;
    // Ports arrive in network byte order: bytes 0x1F 0x90 become 8080.
    port = ntohs(v4->sin_port);
  } else if (storage.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) != nullptr) address = text;
    port = ntohs(v6->sin6_port);
  }
}

void close_connection(int socket_fd) {
  ::shutdown(socket_fd, SHUT_RDWR);
  ::close(socket_fd);
}

void linger_and_close(int socket_fd, size_t max_bytes, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  ::shutdown(socket_fd, SHUT_WR);
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  char discard[16 * 1024];
  for (size_t discarded = 0; discarded < max_bytes;) {
    // Taken anew each round, so a peer that trickles bytes cannot extend the deadline; less than a
    // millisecond left truncates to 0 and ends the loop.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || wait_readable(socket_fd, static_cast<int>(left)) != SocketWait::kReady) break;
    // Capped by what remains of the allowance: with `max_bytes` 20,000, a full first read of
    // 16,384 leaves at most 3,616 for the next.
    const long n = receive_some(socket_fd, discard, std::min(sizeof discard, max_bytes - discarded));
    if (n <= 0) break;
    discarded += static_cast<size_t>(n);
  }
  close_connection(socket_fd);
}

}  // namespace tarvo::platform
