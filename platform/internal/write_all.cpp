#include "platform/internal/write_all.h"

#include "platform/system_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvo::platform::internal {

Result<void> write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return {};
}

Result<size_t> read_all_at(int fd, char* into, size_t length, off_t offset) {
  size_t got = 0;
  while (got < length) {
    ssize_t n = ::pread(fd, into + got, length - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace tarvo::platform::internal
