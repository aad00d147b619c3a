// open_entry_in, make_folders_in and replace_file_in over openat, mkdirat and renameat.
#include "platform/safe_write.h"

#include "platform/internal/adopt.h"
#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/random.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace tarvo::platform {
namespace {

Error system_error(int err) { return Error(std::strerror(err)); }

bool is_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The name check every call makes first; nothing when the name and folder are fit.
std::optional<Error> refuse_name(const OpenedFile& folder, std::string_view name) {
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  if (folder.kind() != OpenedKind::kDirectory || !is_component(name)) return system_error(EINVAL);
  return std::nullopt;
}

std::string child_path(const OpenedFile& folder, std::string_view name) {
  const std::string& base = folder.real_path();
  return base + (base == "/" ? "" : "/") + std::string(name);
}

// Opens `name` below `dirfd` without following a link of that name, and adopts it
// through the descriptor path of the safe open, so its real path is the kernel's.
Result<OpenedFile> open_no_follow(int dirfd, const std::string& name, int flags) {
  int fd = -1;
  for (;;) {
    fd = ::openat(dirfd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0 || errno != EINTR) break;
  }
  if (fd < 0) return system_error(errno);
  return internal::adopt_descriptor(fd);
}

}  // namespace

Result<OpenedFile> open_entry_in(const OpenedFile& folder, std::string_view name, OpenFor access) {
  if (auto refusal = refuse_name(folder, name)) return *refusal;
  return open_no_follow(folder.descriptor(), std::string(name), access == OpenFor::kReading ? O_RDONLY : O_RDWR);
}

Result<OpenedFile> make_folders_in(const OpenedFile& folder, std::span<const std::string> names) {
  if (folder.kind() != OpenedKind::kDirectory) return system_error(EINVAL);
  int own = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
  if (own < 0) return system_error(errno);
  Result<OpenedFile> current = internal::adopt_descriptor(own);
  if (!current) return current;
  for (const std::string& name : names) {
    if (auto refusal = refuse_name(*current, name)) return *refusal;
    if (internal::io_fault("mkdir", child_path(*current, name))) return Error(std::string(internal::kSimulatedFailure));
    if (::mkdirat(current->descriptor(), name.c_str(), 0755) != 0 && errno != EEXIST) return system_error(errno);
    // Without O_DIRECTORY, so that a link of that name (even one to a folder) is refused
    // as a link, and anything else that is no folder as such.
    Result<OpenedFile> next = open_no_follow(current->descriptor(), name, O_RDONLY);
    if (!next) return next;
    if (next->kind() != OpenedKind::kDirectory) return system_error(ENOTDIR);
    current = std::move(next);
  }
  return current;
}

Result<FileIdentity> replace_file_in(const OpenedFile& folder, std::string_view name, std::string_view bytes) {
  if (auto refusal = refuse_name(folder, name)) return *refusal;
  if (internal::io_fault("replace", child_path(folder, name))) return Error(std::string(internal::kSimulatedFailure));
  const int dirfd = folder.descriptor();
  const std::string leaf(name);

  std::string scratch;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::string suffix;
    for (unsigned char byte : random_bytes(6)) suffix += "0123456789abcdef"[byte % 16];
    scratch = "." + leaf.substr(0, 200) + ".tarvo-" + suffix;
    fd = ::openat(dirfd, scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt == 8)) return system_error(errno);
  }
  auto fail = [&](int err) -> Result<FileIdentity> {
    if (fd >= 0) ::close(fd);
    ::unlinkat(dirfd, scratch.c_str(), 0);
    return system_error(err);
  };

  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // The replacement must not widen who may read the file (a 0600 file stays 0600).
  if (struct stat old {}; ::fstatat(dirfd, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
                          ::fchmod(fd, old.st_mode & 07777) != 0) {
    return fail(errno);
  }
  if (::fsync(fd) != 0) return fail(errno);
  struct stat written {};
  if (::fstat(fd, &written) != 0) return fail(errno);
  if (::close(fd) != 0) {
    fd = -1;
    return fail(errno);
  }
  fd = -1;
  if (::renameat(dirfd, scratch.c_str(), dirfd, leaf.c_str()) != 0) return fail(errno);
  // The new name is on disk only once the folder is.
  ::fsync(dirfd);
  return FileIdentity{static_cast<uint64_t>(written.st_dev), static_cast<uint64_t>(written.st_ino)};
}

}  // namespace tarvo::platform
