// Scratch file, fsync, rename: openat/renameat on the real folder's descriptor.
#include "platform/opened_writes.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/internal/read_link.h"
#include "platform/internal/write_all.h"
#include "platform/random.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tarvo::platform {
namespace {

constexpr std::string_view kMovedMeanwhile = "the file was moved or replaced while it was being written";

Error system_error(int err) { return Error(std::strerror(err)); }
Error simulated() { return Error(std::string(internal::kSimulatedFailure)); }

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string scratch_name() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".tarvo-write-";
  for (unsigned char byte : random_bytes(8)) {
    name += kHex[byte >> 4];
    name += kHex[byte & 15];
  }
  return name;
}

// Opens `folder` (an absolute real path) as a folder and makes sure it is that folder: a
// component swapped for a link since it was resolved leads elsewhere, which its
// descriptor's own path then shows.
Result<int> open_real_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  auto real = internal::read_link("/proc/self/fd/" + std::to_string(fd));
  if (!real || *real != folder) {
    ::close(fd);
    return Error(std::string(kMovedMeanwhile));
  }
  return fd;
}

// Writes the scratch file in the folder and flushes it; on failure it is removed again.
Result<void> write_scratch(int dirfd, const std::string& scratch, std::string_view bytes, mode_t mode,
                           const struct stat* like) {
  Fd out{::openat(dirfd, scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
  if (out.fd < 0) return system_error(errno);
  Result<void> done = internal::write_all_at(out.fd, bytes, 0);
  if (done && like) {
    // Owner and group are kept where the system lets us (a file of ours, a group we are
    // in); otherwise the new file is ours, as any file we create. The mode is set after
    // the owner, since a change of owner may clear set-id bits.
    [[maybe_unused]] int owned = ::fchown(out.fd, like->st_uid, like->st_gid);
    if (::fchmod(out.fd, like->st_mode & 07777) != 0) done = system_error(errno);
  }
  if (done && ::fsync(out.fd) != 0) done = system_error(errno);
  if (!done) ::unlinkat(dirfd, scratch.c_str(), 0);
  return done;
}

std::string parent_of_real(const std::string& real) {
  const size_t slash = real.rfind('/');
  return slash == 0 ? "/" : real.substr(0, slash);
}

}  // namespace

Result<void> replace_opened_file_atomically(const OpenedFile& file, std::string_view bytes) {
  if (file.kind() != OpenedKind::kFile) return Error("Not a regular file");
  const std::string& real = file.real_path();
  if (internal::io_fault("replace", real)) return simulated();
  struct stat now {};
  if (::fstat(file.descriptor(), &now) != 0) return system_error(errno);
  if (now.st_nlink == 0) return Error(std::string(kMovedMeanwhile));

  auto opened = open_real_folder(parent_of_real(real));
  if (!opened) return Error(opened.error());
  Fd folder{*opened};
  const std::string name = real.substr(real.rfind('/') + 1);
  struct stat entry {};
  if (::fstatat(folder.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || entry.st_dev != now.st_dev ||
      entry.st_ino != now.st_ino) {
    return Error(std::string(kMovedMeanwhile));
  }

  const std::string scratch = scratch_name();
  if (auto written = write_scratch(folder.fd, scratch, bytes, 0600, &now); !written) return written;
  if (::renameat(folder.fd, scratch.c_str(), folder.fd, name.c_str()) != 0) {
    int err = errno;
    ::unlinkat(folder.fd, scratch.c_str(), 0);
    return system_error(err);
  }
  // The rename itself is on disk only once the folder is.
  ::fsync(folder.fd);
  return {};
}

Result<void> create_file_atomically_in(const OpenedFile& folder, std::string_view name, std::string_view bytes) {
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  if (folder.kind() != OpenedKind::kDirectory || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string_view::npos) {
    return system_error(EINVAL);
  }
  const std::string leaf(name);
  const std::string where = folder.real_path() == "/" ? "/" + leaf : folder.real_path() + "/" + leaf;
  if (internal::io_fault("write", where)) return simulated();

  const std::string scratch = scratch_name();
  if (auto written = write_scratch(folder.descriptor(), scratch, bytes, 0644, nullptr); !written) return written;
  // Never over an entry that appeared meanwhile (a link planted under the name included).
  int renamed = ::renameat2(folder.descriptor(), scratch.c_str(), folder.descriptor(), leaf.c_str(), RENAME_NOREPLACE);
  if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without RENAME_NOREPLACE: a hard link fails the same way on an
    // existing name.
    renamed = ::linkat(folder.descriptor(), scratch.c_str(), folder.descriptor(), leaf.c_str(), 0);
    if (renamed == 0) {
      ::unlinkat(folder.descriptor(), scratch.c_str(), 0);
    }
  }
  if (renamed != 0) {
    int err = errno;
    ::unlinkat(folder.descriptor(), scratch.c_str(), 0);
    return system_error(err);
  }
  ::fsync(folder.descriptor());
  return {};
}

Result<void> append_to_opened_file(const OpenedFile& file, std::string_view bytes) {
  if (file.kind() != OpenedKind::kFile) return Error("Not a regular file");
  if (internal::io_fault("append", file.real_path())) return simulated();
  struct stat now {};
  if (::fstat(file.descriptor(), &now) != 0) return system_error(errno);
  return internal::write_all_at(file.descriptor(), bytes, now.st_size);
}

Result<void> set_opened_file_length(const OpenedFile& file, uint64_t length) {
  if (file.kind() != OpenedKind::kFile) return Error("Not a regular file");
  if (internal::io_fault("truncate", file.real_path())) return simulated();
  if (::ftruncate(file.descriptor(), static_cast<off_t>(length)) != 0) return system_error(errno);
  return {};
}

}  // namespace tarvo::platform
