// Options of a TCP socket that a Tarvo server listens on. Only the address may be
// reused (so a server restarted at once can bind again while old connections wait out
// their close), never the port itself: with port reuse a second process, also one that
// is not Tarvo, could listen on the same port and take over part of the connections.
#pragma once

namespace tarvo::platform {

// Sets SO_REUSEADDR on the socket and leaves SO_REUSEPORT off; errors are ignored.
void set_listen_socket_options(int socket_fd);

}  // namespace tarvo::platform
