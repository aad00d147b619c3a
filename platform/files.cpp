#include "platform/files.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

namespace tarvo::platform {
namespace {

std::mutex g_fault_mutex;
IoFaultHook g_fault_hook;

bool fault(std::string_view op, const std::string& path) { return internal::io_fault(op, path); }

Error system_error(int err) { return Error(std::strerror(err)); }
Error simulated() { return Error(std::string(internal::kSimulatedFailure)); }
Error nul_in_path() { return Error(std::string(internal::kNulInPath)); }

Result<void> write_all(int fd, std::string_view bytes) {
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

Result<void> write_fd_file(const std::string& path, std::string_view bytes, bool sync, mode_t mode = 0644) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return system_error(errno);
  auto written = write_all(fd, bytes);
  if (written && sync && ::fsync(fd) != 0) written = system_error(errno);
  if (::close(fd) != 0 && written) written = system_error(errno);
  return written;
}

}  // namespace

bool internal::io_fault(std::string_view op, const std::string& path) {
  std::lock_guard lock(g_fault_mutex);
  return g_fault_hook && g_fault_hook(op, path);
}

void set_io_fault_for_testing(IoFaultHook hook) {
  std::lock_guard lock(g_fault_mutex);
  g_fault_hook = std::move(hook);
}

Result<std::string> read_file(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("read", path)) return simulated();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; such files are refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return system_error(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    if (err == EINVAL) return Error("Not a regular file");
    return system_error(err);
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return system_error(err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<void> write_file(const std::string& path, std::string_view bytes, bool flush_to_disk) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("write", path)) return simulated();
  return write_fd_file(path, bytes, flush_to_disk);
}

static Result<void> replace_with_mode(const std::string& path, std::string_view bytes, mode_t mode) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("replace", path)) return simulated();
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string scratch = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000);
  // A scratch file left by a crash could carry a wider mode; start from none.
  ::unlink(scratch.c_str());
  if (auto w = write_fd_file(scratch, bytes, true, mode); !w) {
    ::unlink(scratch.c_str());
    return w;
  }
  // The replacement must not widen who may read the file (a 0600 file stays 0600).
  if (struct stat old {}; ::stat(path.c_str(), &old) == 0 && ::chmod(scratch.c_str(), old.st_mode & 07777) != 0) {
    int err = errno;
    ::unlink(scratch.c_str());
    return system_error(err);
  }
  if (::rename(scratch.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(scratch.c_str());
    return system_error(err);
  }
  return {};
}

Result<void> replace_file_atomically(const std::string& path, std::string_view bytes) {
  return replace_with_mode(path, bytes, 0644);
}

Result<void> replace_private_file(const std::string& path, std::string_view bytes) {
  return replace_with_mode(path, bytes, 0600);
}

Result<void> rename_file(const std::string& from, const std::string& to) {
  if (internal::holds_nul(from) || internal::holds_nul(to)) return nul_in_path();
  if (fault("rename", from)) return simulated();
  if (::rename(from.c_str(), to.c_str()) != 0) return system_error(errno);
  return {};
}

Result<void> remove_file(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("remove", path)) return simulated();
  if (::unlink(path.c_str()) != 0) return system_error(errno);
  return {};
}

Result<void> check_appendable(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("append", path)) return simulated();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return system_error(errno);
  ::close(fd);
  return {};
}

Result<void> create_directories(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("mkdir", path)) return simulated();
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec && !is_directory(path)) return Error(ec.message());
  return {};
}

bool path_exists(const std::string& path) {
  if (internal::holds_nul(path)) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  if (internal::holds_nul(path)) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileStamp> file_stamp(const std::string& path) {
  auto stamp = query_file_stamp(path);
  if (!stamp) return std::nullopt;
  return *stamp;
}

Result<FileStamp> query_file_stamp(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("stat", path)) return simulated();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return system_error(errno);
  FileStamp s;
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = static_cast<uint64_t>(st.st_size);
  s.inode = static_cast<uint64_t>(st.st_ino);
  return s;
}

}  // namespace tarvo::platform
