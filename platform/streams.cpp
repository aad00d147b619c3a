#include "platform/streams.h"
#include "platform/system_error.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/internal/io_fault.h"

namespace tarvo::platform {
namespace {

std::string fd_name(int fd) { return "/dev/fd/" + std::to_string(fd); }

}  // namespace

void ignore_broken_pipe_signal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

Result<void> write_to_stream(int fd, std::string_view bytes) {
  if (internal::io_fault("stream_write", fd_name(fd))) return Error(std::string(internal::kSimulatedFailure));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

StreamStop::StreamStop() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StreamStop::~StreamStop() {
  if (fd_ >= 0) ::close(fd_);
}

void StreamStop::raise() {
  const uint64_t one = 1;
  if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}

void StreamStop::clear() {
  uint64_t count = 0;
  if (fd_ >= 0) (void)!::read(fd_, &count, sizeof count);
}

Result<void> write_to_stream(int fd, std::string_view bytes, int stop_fd) {
  if (stop_fd < 0) return write_to_stream(fd, bytes);
  if (internal::io_fault("stream_write", fd_name(fd))) return Error(std::string(internal::kSimulatedFailure));
  // A pipe reports room once a page of it is free; a write of at most a page then
  // completes at once, so no write outlasts the stop.
  constexpr size_t kPage = 4096;
  while (!bytes.empty()) {
    pollfd waits[2] = {{stop_fd, POLLIN, 0}, {fd, POLLOUT, 0}};
    int ready = ::poll(waits, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if ((waits[0].revents & POLLIN) != 0) return system_error(ECANCELED);
    ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kPage));
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

LineReader::LineReader(int fd, size_t buffer_bytes, size_t max_line_bytes, int stop_fd)
    : fd_(fd),
      stop_fd_(stop_fd),
      buf_(std::make_unique_for_overwrite<char[]>(buffer_bytes)),
      buf_size_(buffer_bytes),
      max_line_(max_line_bytes) {}

bool LineReader::fill() {
  pos_ = len_ = 0;
  if (done_) return false;
  if (internal::io_fault("stream_read", fd_name(fd_))) {
    error_ = internal::kSimulatedFailure;
    done_ = true;
    return false;
  }
  if (stop_fd_ >= 0) {
    // The stop is looked at first: a stream that still delivers is not read on.
    pollfd waits[2] = {{stop_fd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    int ready;
    do ready = ::poll(waits, 2, -1);
    while (ready < 0 && errno == EINTR);
    if (ready > 0 && (waits[0].revents & POLLIN) != 0) {
      error_ = std::strerror(ECANCELED);
      done_ = true;
      return false;
    }
  }
  ssize_t n;
  do {
    n = ::read(fd_, buf_.get(), buf_size_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) error_ = std::strerror(errno);
  if (n <= 0) {
    done_ = true;
    return false;
  }
  len_ = static_cast<size_t>(n);
  return true;
}

LineReader::Status LineReader::next(std::string& line) {
  line.clear();
  bool skipping = false;
  size_t length = 0;
  for (;;) {
    if (pos_ == len_ && !fill()) {
      if (!error_.empty()) {
        line.clear();
        return Status::kError;
      }
      if (skipping) {
        too_long_bytes_ = length;
        return Status::kTooLong;
      }
      return line.empty() ? Status::kEnd : Status::kLine;
    }
    const char* start = buf_.get() + pos_;
    const void* found = std::memchr(start, '\n', len_ - pos_);
    size_t take = found ? static_cast<size_t>(static_cast<const char*>(found) - start) : len_ - pos_;
    pos_ += take;
    length += take;
    if (!skipping) {
      if (line.size() + take > max_line_) {
        // Too long: what was gathered is let go at once, the rest is read past.
        skipping = true;
        std::string().swap(line);
      } else {
        // A line longer than one buffer gets room for the longest line at once (its pages
        // are touched only as they are written): growing by doubling would copy a line
        // near the cap into twice the cap.
        if (line.size() + take + 1 > buf_size_ && line.capacity() < max_line_ + 1) line.reserve(max_line_ + 1);
        line.append(start, take);
      }
    }
    if (found) {
      ++pos_;
      if (skipping) {
        too_long_bytes_ = length;
        return Status::kTooLong;
      }
      line.push_back('\n');
      return Status::kLine;
    }
  }
}

}  // namespace tarvo::platform
