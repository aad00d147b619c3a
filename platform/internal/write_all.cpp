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

}  // namespace tarvo::platform::internal
