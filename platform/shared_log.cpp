#include "platform/shared_log.h"
#include "platform/clock.h"
#include "platform/internal/private_mode.h"
#include "platform/internal/private_open.h"
#include "platform/internal/write_all.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace tarvo::platform {
namespace {


bool is_blank(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return false;
  }
  return true;
}

// Reads `len` bytes at `offset`; short only at end of file.
Result<std::string> read_at(int fd, uint64_t offset, size_t len) {
  std::string out(len, '\0');
  Result<size_t> got = internal::read_all_at(fd, out.data(), len, static_cast<off_t>(offset));
  if (!got) return got.failure();
  out.resize(*got);
  return out;
}

}  // namespace

Result<ExclusiveFileLock> ExclusiveFileLock::acquire(const std::string& lock_path) {
  auto opened =
      internal::open_by_path(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, internal::creation_mode(lock_path, 0644));
  if (!opened) return opened.failure();
  const int fd = *opened;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    return system_error(err);
  }
  return ExclusiveFileLock(fd);
}

Result<ExclusiveFileLock> ExclusiveFileLock::acquire_within(const std::string& lock_path,
                                                           std::chrono::milliseconds limit) {
  auto opened =
      internal::open_by_path(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, internal::creation_mode(lock_path, 0644));
  if (!opened) return opened.failure();
  ExclusiveFileLock held(*opened);
  const auto deadline = monotonic_now() + limit;
  // flock has no time limit of its own, and a signal to cut a blocking one short would
  // reach whatever thread of the process it likes: so it is asked without blocking, at
  // intervals that start short (a state write takes milliseconds) and stay short.
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(held.fd_, LOCK_EX | LOCK_NB) == 0) return held;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) return system_error(err);
    const auto now = monotonic_now();
    if (now >= deadline) {
      return Error("nach " + std::to_string(limit.count()) + " ms noch von einem anderen Prozess gehalten",
                   ErrorKind::kBusy);
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
}

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ExclusiveFileLock::~ExclusiveFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the flock
}

Result<void> append_line(const std::string& path, std::string_view line) {
  auto opened =
      internal::open_by_path(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, internal::creation_mode(path, 0644));
  if (!opened) return opened.failure();
  const int fd = *opened;
  std::string text;
  // A writer killed mid-line leaves the file without its final "\n": the new line must
  // not be glued onto that fragment.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    char last = '\n';
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') text.push_back('\n');
  }
  text.append(line);
  text.push_back('\n');
  std::string_view rest = text;
  Result<void> outcome;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      outcome = system_error(errno);
      break;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0 && outcome) outcome = system_error(errno);
  return outcome;
}

Result<std::string> read_last_line(const std::string& path) {
  return read_last_line(path, [](std::string_view) { return true; });
}

Result<std::string> read_last_line(const std::string& path, const std::function<bool(std::string_view)>& accept) {
  auto opened = internal::open_by_path(path, O_RDONLY | O_CLOEXEC);
  if (!opened) return opened.failure();
  const int fd = *opened;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return system_error(err);
  }
  // Walk back in growing windows until a window holds a complete non-blank line.
  uint64_t size = static_cast<uint64_t>(st.st_size);
  uint64_t window = 64 * 1024;
  for (;;) {
    uint64_t start = size > window ? size - window : 0;
    auto chunk = read_at(fd, start, static_cast<size_t>(size - start));
    if (!chunk) {
      ::close(fd);
      return chunk.failure();
    }
    std::string_view text = *chunk;
    size_t end = text.size();
    while (end > 0) {
      size_t nl = text.rfind('\n', end - 1);
      size_t begin = nl == std::string_view::npos ? 0 : nl + 1;
      std::string_view line = text.substr(begin, end - begin);
      // A line that reaches the window's start may be cut off; widen unless at the file's start.
      if (nl == std::string_view::npos && start > 0) break;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!is_blank(line) && accept(line)) {
        ::close(fd);
        return std::string(line);
      }
      if (nl == std::string_view::npos) {
        ::close(fd);
        return std::string();
      }
      end = nl;
    }
    if (start == 0) {
      ::close(fd);
      return std::string();
    }
    window *= 4;
  }
}

std::optional<uint64_t> file_size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace tarvo::platform
