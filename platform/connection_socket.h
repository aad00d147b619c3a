// One accepted TCP connection of a Tarvo server, read and written with waits of a stated
// length, so that a server can hold a client to a deadline of its own rather than to the
// kernel's. Errors are answered, never thrown; EINTR is retried.
#pragma once

#include <cstddef>
#include <string>

namespace tarvo::platform {

enum class SocketWait { kReady, kTimedOut, kFailed };

// Waits at most `milliseconds` (0: only looks) until the socket has bytes to read or its
// peer closed it, or until it can take bytes to send.
SocketWait wait_readable(int socket_fd, int milliseconds);
SocketWait wait_writable(int socket_fd, int milliseconds);

// One receive: the bytes read, 0 when the peer closed the connection, -1 on an error.
long receive_some(int socket_fd, char* buffer, size_t size);

// One send, never raising SIGPIPE: the bytes sent, -1 on an error.
long send_some(int socket_fd, const char* data, size_t size);

// The numeric address and port of the connection's peer, or of its own end; "" and 0
// when the system cannot tell.
void connection_address(int socket_fd, bool peer, std::string& address, int& port);

// Shuts the connection down both ways and closes it.
void close_connection(int socket_fd);

// Closes a connection whose peer may still be sending into it after its answer was
// written: stops sending (what was written still reaches the peer), reads and discards
// whatever arrives until the peer closes, `max_bytes` were read or `milliseconds`
// passed, then closes. Closing at once with unread bytes would reset the connection,
// and a peer still sending its request would never read the answer. Nothing read is
// kept.
void linger_and_close(int socket_fd, size_t max_bytes, int milliseconds);

}  // namespace tarvo::platform
