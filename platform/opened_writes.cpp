// Scratch file, fsync, rename: openat/renameat on the real folder's descriptor.
#include "platform/opened_writes.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/internal/read_link.h"
#include "platform/internal/write_all.h"
#include "platform/clock.h"
#include "platform/random.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

constexpr std::string_view kScratchPrefix = ".tarvo-write-";
constexpr size_t kScratchHexDigits = 16;

std::string scratch_name() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kScratchPrefix);
  for (unsigned char byte : random_bytes(8)) {
    name += kHex[byte >> 4];
    name += kHex[byte & 15];
  }
  return name;
}

bool is_scratch_name(std::string_view name) {
  if (!name.starts_with(kScratchPrefix) || name.size() != kScratchPrefix.size() + kScratchHexDigits) return false;
  for (char c : name.substr(kScratchPrefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A writer killed between creating its scratch file and the rename leaves the file
// behind. The next write in that folder removes such leftovers: only names of our exact
// form, only regular files we own (never a link: the entry is looked at, not followed,
// and unlinkat removes a name, never what it leads to), only those untouched for an
// hour, so a write running in another process right now keeps its own.
void remove_stale_scratch_files(int dirfd) {
  const int listing = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  const int64_t cutoff = unix_seconds() - kStaleScratchSeconds;
  std::vector<std::string> stale;
  while (const dirent* d = ::readdir(dir)) {
    if (!is_scratch_name(d->d_name)) continue;
    struct stat st {};
    if (::fstatat(dirfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime < cutoff) stale.emplace_back(d->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(dirfd, name.c_str(), 0);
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

  remove_stale_scratch_files(folder.fd);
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

  remove_stale_scratch_files(folder.descriptor());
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
