// write_through_scratch over openat, pwrite, fchown/fchmod, fsync and renameat(2).
#include "platform/internal/scratch_write.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/write_all.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/system_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::platform::internal {
namespace {

Error simulated() { return Error(std::string(kSimulatedFailure)); }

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
// and unlinkat removes a name, never what it leads to), only those untouched for
// kStaleScratchSeconds, so a write running in another process right now keeps its own.
void remove_stale_scratch_files(int folder) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (::fstatat(folder, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtime < cutoff) stale.emplace_back(d->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(folder, name.c_str(), 0);
}

// The scratch file being written: removed again unless it was renamed.
struct Scratch {
  int folder = -1;
  std::string name;
  int fd = -1;
  bool placed = false;
  ~Scratch() {
    if (fd >= 0) ::close(fd);
    if (!placed && !name.empty()) ::unlinkat(folder, name.c_str(), 0);
  }
};

// Creates a fresh scratch file in `folder` with `mode`, never through a link and never
// over an existing name (such a name is left alone and another one drawn).
Result<void> create_scratch(Scratch& scratch, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    std::string name = scratch_name();
    int fd = ::openat(scratch.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      scratch.fd = fd;
      scratch.name = std::move(name);
      return {};
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST || attempt == 8) return system_error(errno);
  }
}

// The regular file the name holds now, whose mode and owner a replacement keeps.
std::optional<struct stat> replaced_file(int folder, std::string_view name) {
  struct stat old {};
  if (::fstatat(folder, std::string(name).c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) {
    return std::nullopt;
  }
  return old;
}

// Puts the scratch file under `name`; false with errno set when it failed. `scratch.placed`
// tells whether the scratch name itself is gone.
bool rename_into_place(Scratch& scratch, const std::string& name, RenameRule rule) {
  const int folder = scratch.folder;
  if (rule == RenameRule::kReplace) {
    scratch.placed = ::renameat(folder, scratch.name.c_str(), folder, name.c_str()) == 0;
    return scratch.placed;
  }
  if (::renameat2(folder, scratch.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
    scratch.placed = true;
    return true;
  }
  // A file system without RENAME_NOREPLACE: a hard link fails the same way on an existing
  // name; the scratch name is then removed like any scratch file.
  return (errno == EINVAL || errno == ENOSYS) && ::linkat(folder, scratch.name.c_str(), folder, name.c_str(), 0) == 0;
}

}  // namespace

Result<FileIdentity> write_through_scratch(const ScratchWrite& write) {
  const std::string path(write.seam_path);
  const std::string name(write.name);
  const std::optional<struct stat> old =
      write.mode == ModeRule::kKeepReplaced ? replaced_file(write.folder, name) : std::nullopt;
  // A file that is kept private, or will be, is never readable by others for a moment:
  // the scratch file starts at 0600 and only then gets the mode it keeps.
  const mode_t start_mode = write.mode == ModeRule::kPrivate || old ? 0600 : 0644;

  remove_stale_scratch_files(write.folder);
  Scratch scratch;
  scratch.folder = write.folder;
  if (io_fault("scratch_create", path)) return simulated();
  if (Result<void> made = create_scratch(scratch, start_mode); !made) return made.failure();

  if (io_fault("scratch_write", path)) return simulated();
  if (Result<void> written = write_all_at(scratch.fd, write.bytes, 0); !written) return written.failure();

  if (old) {
    if (io_fault("scratch_mode", path)) return simulated();
    // Owner and group are kept where the system lets us (a file of ours, a group we are
    // in); otherwise the new file is ours, as any file we create. The mode is set after
    // the owner, since a change of owner may clear set-id bits.
    [[maybe_unused]] int owned = ::fchown(scratch.fd, old->st_uid, old->st_gid);
    if (::fchmod(scratch.fd, old->st_mode & 07777) != 0) return system_error(errno);
  }

  if (io_fault("scratch_sync", path)) return simulated();
  if (::fsync(scratch.fd) != 0) return system_error(errno);
  struct stat written {};
  if (::fstat(scratch.fd, &written) != 0) return system_error(errno);
  const int fd = std::exchange(scratch.fd, -1);
  if (::close(fd) != 0) return system_error(errno);

  if (io_fault("scratch_rename", path)) return simulated();
  if (!rename_into_place(scratch, name, write.rename)) return system_error(errno);
  if (!scratch.placed) {
    ::unlinkat(write.folder, scratch.name.c_str(), 0);
    scratch.placed = true;
  }
  // The new name is on disk only once the folder is.
  ::fsync(write.folder);
  return FileIdentity{static_cast<uint64_t>(written.st_dev), static_cast<uint64_t>(written.st_ino)};
}

}  // namespace tarvo::platform::internal
