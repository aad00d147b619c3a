// Options of a TCP socket that a Tarvo server listens on. Only the address may be
// reused (so a server restarted at once can bind again while old connections wait out
// their close), never the port itself: with port reuse a second process, also one that
// is not Tarvo, could listen on the same port and take over part of the connections.
// And the look from outside whether a server on this machine listens yet.
#pragma once

#include <cstdint>

namespace tarvo::platform {

// Sets SO_REUSEADDR on the socket and leaves SO_REUSEPORT off; errors are ignored.
void set_listen_socket_options(int socket_fd);

// True when something accepts TCP connections on 127.0.0.1:port now. The look is a
// connection made and closed at once: the listener sees one that ends without a request.
bool loopback_port_accepts(uint16_t port);

}  // namespace tarvo::platform
