// The safe open: openat2 (RESOLVE_NO_MAGICLINKS) where the kernel has it, else openat,
// then the descriptor's own path from /proc/self/fd.
#include "platform/safe_open.h"
#include "platform/system_error.h"

#include "platform/internal/adopt.h"
#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/internal/private_open.h"
#include "platform/internal/read_link.h"
#include "platform/internal/write_all.h"
#include "platform/utf8.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace tarvo::platform {
namespace {

constexpr std::string_view kNoPlace = "the opened file has no place in the file system";


// Kernels before 5.6 (and some sandboxes) have no openat2; remembered after the first try.
std::atomic<bool> g_no_openat2{false};

int open_at(int dirfd, const char* path, int flags, mode_t mode) {
  if (!g_no_openat2.load(std::memory_order_relaxed)) {
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    for (;;) {
      long fd = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EINTR) continue;
      if (errno != ENOSYS) return -1;
      g_no_openat2.store(true, std::memory_order_relaxed);
      break;
    }
  }
  for (;;) {
    int fd = ::openat(dirfd, path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

Result<std::string> descriptor_target(int fd) {
  auto target = internal::read_link("/proc/self/fd/" + std::to_string(fd));
  if (!target) return Error(std::string(kNoPlace));
  return target;
}

// Takes over `fd`: closes it on every failure. `known_real` is where it was found, when
// that was asked already.
Result<OpenedFile> adopt(int fd, const std::string* known_real = nullptr) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return system_error(err);
  }
  // A file whose last name went away while it was opened: its path would read
  // "… (deleted)", which names some other file or none.
  if (st.st_nlink == 0) {
    ::close(fd);
    return system_error(ENOENT);
  }
  Result<std::string> real = known_real != nullptr ? Result<std::string>(*known_real) : descriptor_target(fd);
  if (!real || real->empty() || real->front() != '/') {
    ::close(fd);
    return Error(std::string(kNoPlace));
  }
  OpenedKind kind = S_ISREG(st.st_mode) ? OpenedKind::kFile : S_ISDIR(st.st_mode) ? OpenedKind::kDirectory : OpenedKind::kOther;
  return OpenedFile(fd, std::move(*real), kind, static_cast<uint64_t>(st.st_size));
}

}  // namespace

OpenedFile::OpenedFile(int fd, std::string real_path, OpenedKind kind, uint64_t size)
    : fd_(fd), real_path_(std::move(real_path)), kind_(kind), size_(size) {}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      real_path_(std::move(other.real_path_)),
      kind_(other.kind_),
      size_(other.size_) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    real_path_ = std::move(other.real_path_);
    kind_ = other.kind_;
    size_ = other.size_;
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OpenedFile::descriptor_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

Result<OpenedFile> open_file(const std::string& path, OpenFor access) {
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  if (path.empty()) return system_error(ENOENT);
  // O_NONBLOCK: a FIFO must not make the open wait for a writer; for files it changes
  // nothing.
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (access == OpenFor::kReading ? O_RDONLY : O_RDWR);
  // Below a private folder no link is followed at all (platform/private_folder.h).
  if (auto place = internal::private_place_of(path)) {
    if (!*place) return place->failure();
    auto opened = internal::open_in_place(**place, flags, 0);
    if (!opened) return opened.failure();
    return adopt(*opened);
  }
  int fd = open_at(AT_FDCWD, path.c_str(), flags, 0);
  if (fd < 0) return system_error(errno);
  return adopt(fd);
}

LocatedFile::LocatedFile(int fd, std::string real_path) : fd_(fd), real_path_(std::move(real_path)) {}

LocatedFile::LocatedFile(LocatedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), real_path_(std::move(other.real_path_)) {}

LocatedFile& LocatedFile::operator=(LocatedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    real_path_ = std::move(other.real_path_);
  }
  return *this;
}

LocatedFile::~LocatedFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<LocatedFile> locate_file(const std::string& path) {
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  if (path.empty()) return system_error(ENOENT);
  // O_PATH: the name is resolved and the file held, but not opened for any access.
  int fd = open_at(AT_FDCWD, path.c_str(), O_PATH | O_CLOEXEC, 0);
  if (fd < 0) return system_error(errno);
  auto real = descriptor_target(fd);
  if (!real || real->empty() || real->front() != '/') {
    ::close(fd);
    return Error(std::string(kNoPlace));
  }
  return LocatedFile(fd, std::move(*real));
}

Result<OpenedFile> open_located(const LocatedFile& place, OpenFor access) {
  // Our own descriptor's name in /proc leads to the held file itself, whatever its path
  // leads to now; the open asks the file's rights as an open of the path would.
  const std::string held = "/proc/self/fd/" + std::to_string(place.fd_);
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (access == OpenFor::kReading ? O_RDONLY : O_RDWR);
  int fd;
  do {
    fd = ::open(held.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return system_error(errno);
  return adopt(fd, &place.real_path_);
}

namespace {

bool is_single_name(const OpenedFile& folder, std::string_view name) {
  return folder.kind() == OpenedKind::kDirectory && internal::is_single_name(name);
}

}  // namespace

Result<OpenedFile> open_listed_file(const HeldFolder& folder, const DirEntry& entry) {
  if (internal::holds_nul(entry.name)) return Error(std::string(internal::kNulInPath));
  if (!internal::is_single_name(entry.name)) return system_error(EINVAL);
  if (entry.is_link || entry.kind != EntryKind::kFile) return Error("Not a regular file");
  // One component and O_NOFOLLOW: no link is followed, magic or not, so plain openat does.
  int fd;
  do {
    fd = ::openat(folder.descriptor(), entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return system_error(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return system_error(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Error("Not a regular file");
  }
  if (static_cast<uint64_t>(st.st_ino) != entry.inode || static_cast<uint64_t>(st.st_dev) != folder.identity().device) {
    ::close(fd);
    return Error("the file was replaced after it was listed");
  }
  if (st.st_nlink == 0) {
    ::close(fd);
    return system_error(ENOENT);
  }
  return OpenedFile(fd, internal::real_below(folder.real_path(), entry.name), OpenedKind::kFile,
                    static_cast<uint64_t>(st.st_size));
}

Result<OpenedFile> open_in(const OpenedFile& folder, std::string_view name, OpenFor access) {
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  if (!is_single_name(folder, name)) return system_error(EINVAL);
  const std::string leaf(name);
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (access == OpenFor::kReading ? O_RDONLY : O_RDWR);
  int fd = open_at(folder.descriptor(), leaf.c_str(), flags, 0);
  if (fd < 0) return system_error(errno);
  return adopt(fd);
}

Result<OpenedFile> create_folder_in(const OpenedFile& folder, std::string_view name, unsigned mode) {
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  if (!is_single_name(folder, name)) return system_error(EINVAL);
  const std::string leaf(name);
  if (internal::io_fault("mkdir", folder.real_path() + "/" + leaf)) return Error(std::string(internal::kSimulatedFailure));
  // mkdirat never follows a link in the last component; O_NOFOLLOW keeps a folder swapped
  // for a link between the two calls from being entered.
  if (::mkdirat(folder.descriptor(), leaf.c_str(), static_cast<mode_t>(mode & 07777)) != 0) return system_error(errno);
  int fd = open_at(folder.descriptor(), leaf.c_str(), O_CLOEXEC | O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  if (fd < 0) return system_error(errno);
  return adopt(fd);
}

namespace {

// The whole content read straight into one text (no bounce buffer), at most `piece` bytes
// a read; after each read `on_read` sees the text read so far. A file that grew meanwhile
// is read on to its end, one that shrank is cut to what was read: the first short read
// ends it, as it ends read_all_at.
template <class OnRead>
Result<std::string> read_whole(const OpenedFile& file, size_t piece, OnRead&& on_read) {
  if (file.kind() != OpenedKind::kFile) {
    if (file.kind() == OpenedKind::kDirectory) return system_error(EISDIR);
    return Error("Not a regular file");
  }
  if (internal::io_fault("read", file.real_path())) return Error(std::string(internal::kSimulatedFailure));
  std::string out(static_cast<size_t>(file.size()) + 1, '\0');
  size_t filled = 0;
  for (;;) {
    if (filled == out.size()) out.resize(out.size() + 65536);
    const size_t wanted = std::min(out.size() - filled, piece);
    Result<size_t> n = internal::read_all_at(file.descriptor(), out.data() + filled, wanted, static_cast<off_t>(filled));
    if (!n) return n.failure();
    filled += *n;
    on_read(std::string_view(out.data(), filled));
    if (*n < wanted) break;
  }
  out.resize(filled);
  return out;
}

// Whether a text that grows at its end is well-formed UTF-8, looking at each byte about
// once: each call checks what arrived since the last, from the start of the character the
// last one may have cut.
class GrowingUtf8Check {
 public:
  void grew_to(std::string_view text) {
    if (bad_) return;
    const size_t found = find_invalid_utf8(text.substr(checked_));
    if (found == std::string_view::npos) {
      checked_ = text.size();
    } else if (text.size() - (checked_ + found) < 4) {
      // No character is longer than four bytes, so this one may only be cut by the read's
      // end: it is checked again with what follows.
      checked_ += found;
    } else {
      bad_ = true;
    }
  }
  // For the whole text, once it has stopped growing.
  bool well_formed(std::string_view text) const {
    return !bad_ && find_invalid_utf8(text.substr(checked_)) == std::string_view::npos;
  }

 private:
  size_t checked_ = 0;  // the bytes before it are well-formed and a character starts here
  bool bad_ = false;
};

}  // namespace

Result<std::string> read_opened_file(const OpenedFile& file) {
  return read_whole(file, std::numeric_limits<size_t>::max(), [](std::string_view) {});
}

Result<OpenedText> read_opened_text(const OpenedFile& file) {
  GrowingUtf8Check check;
  // Each piece is checked right after it arrived, while it is still in the cache, rather
  // than in a second pass over the whole text from memory.
  Result<std::string> bytes = read_whole(file, kOpenedTextPiece, [&](std::string_view text) { check.grew_to(text); });
  if (!bytes) return bytes.failure();
  OpenedText text;
  text.well_formed_utf8 = check.well_formed(*bytes);
  text.bytes = std::move(bytes).value();
  return text;
}

Result<OpenedFile> internal::adopt_descriptor(int fd) { return adopt(fd); }

}  // namespace tarvo::platform
