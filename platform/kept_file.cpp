#include "platform/kept_file.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/internal/private_mode.h"
#include "platform/internal/private_open.h"
#include "platform/internal/write_all.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvo::platform {
namespace {

FileStamp stamp_of(const struct stat& st) {
  return FileStamp{static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                   static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

KeptFile::~KeptFile() { close(); }

void KeptFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stamp_ = FileStamp{};
}

bool KeptFile::unchanged_since_last_write(const std::string& path) const {
  if (fd_ < 0 || path != path_) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && stamp_of(st) == stamp_;
}

Result<std::string> KeptFile::open_and_read(const std::string& path) {
  close();
  path_ = path;
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  if (internal::io_fault("read", path)) return Error(std::string(internal::kSimulatedFailure));
  // O_NONBLOCK: opening a FIFO must not wait for a writer; such files are refused below.
  auto opened =
      internal::open_by_path(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, internal::creation_mode(path, 0644));
  if (!opened) return opened.failure();
  const int fd = *opened;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Error("Not a regular file");
  }
  std::string out(static_cast<size_t>(st.st_size), '\0');
  Result<size_t> got = internal::read_all_at(fd, out.data(), out.size(), 0);
  if (!got) {
    ::close(fd);
    return got.failure();
  }
  out.resize(*got);
  fd_ = fd;
  stamp_ = stamp_of(st);
  return out;
}

Result<void> KeptFile::write_at_start(std::string_view bytes) {
  if (fd_ < 0) return Error("the file is not open");
  if (internal::io_fault("write", path_)) return Error(std::string(internal::kSimulatedFailure));
  auto written = internal::write_all_at(fd_, bytes, 0);
  struct stat st {};
  // The stamp after our own write is what the next update compares with.
  stamp_ = ::fstat(fd_, &st) == 0 ? stamp_of(st) : FileStamp{};
  return written;
}

}  // namespace tarvo::platform
