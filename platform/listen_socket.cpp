#include "platform/listen_socket.h"

#include <sys/socket.h>

namespace tarvo::platform {

void set_listen_socket_options(int socket_fd) {
  int yes = 1;
  ::setsockopt(socket_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace tarvo::platform
