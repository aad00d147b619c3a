// readlink with a buffer that grows until the whole target fits.
#include "platform/internal/read_link.h"

#include "platform/system_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tarvo::platform::internal {

Result<std::string> read_link(const std::string& path, int folder) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlinkat(folder, path.c_str(), buf.data(), buf.size());
    if (n < 0) return system_error(errno);
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace tarvo::platform::internal
