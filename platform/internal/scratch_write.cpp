// write_through_scratch over openat, pwrite, fchown/fchmod, fsync and renameat(2).
#include "platform/internal/scratch_write.h"

#include "platform/copy_rights.h"
#include "platform/internal/access_acl.h"
#include "platform/internal/io_fault.h"
#include "platform/internal/write_all.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/system_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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

// What remove_scratch_leftovers found: the folders it went through (the first is the one
// asked about, borrowed) and, in the order they can be removed (a folder after what it
// holds), the leftovers with the folder each lies in.
struct Leftovers {
  struct Entry {
    size_t folder;
    std::string name;
    bool is_folder;
  };
  std::vector<int> folders;
  std::vector<int> locks;  // the dead writers' scratch files, held until they are gone
  std::vector<Entry> entries;
  ~Leftovers() {
    for (size_t i = 1; i < folders.size(); ++i) ::close(folders[i]);
    for (int fd : locks) ::close(fd);
  }
};

// Whether the folder `index` of `found` holds only leftovers, gathering them; `ours`
// tells the names of folders the caller's writes make.
bool gather_leftovers(Leftovers& found, size_t index, int depth,
                      const std::function<bool(std::string_view name)>& ours) {
  const int folder = found.folders[index];
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name = d->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      // A folder of another name, or another user's, is somebody's own, even empty.
      if (depth >= kLeftoverDepth || !ours || !ours(name) || st.st_uid != ::geteuid()) return false;
      const int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) return false;
      found.folders.push_back(child);
      if (!gather_leftovers(found, found.folders.size() - 1, depth + 1, ours)) return false;
      found.entries.push_back({index, name, true});
      continue;
    }
    if (!is_scratch_name(name) || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    found.locks.push_back(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) return false;
    // A writer that still runs holds its scratch file's lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    found.entries.push_back({index, name, false});
  }
  return true;
}

// The scratch file being written: removed again unless handed on to a WrittenScratch.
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
      // Tells anyone clearing leftovers that this write still runs, until the descriptor
      // closes or the writer dies. The file is new, so the lock is free; where the file
      // system keeps no locks, the write goes on all the same.
      [[maybe_unused]] int locked = ::flock(fd, LOCK_EX | LOCK_NB);
      scratch.fd = fd;
      scratch.name = std::move(name);
      return {};
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST || attempt == 8) return system_error(errno);
  }
}

// The regular file the name holds now, whose mode, owner and ACL a replacement keeps.
struct Replaced {
  struct stat status {};
  std::vector<AclEntry> acl;  // its access ACL when it has named entries
};

std::optional<Replaced> replaced_file(int folder, std::string_view name) {
  const int fd = ::openat(folder, std::string(name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Replaced old;
  const bool regular = ::fstat(fd, &old.status) == 0 && S_ISREG(old.status.st_mode);
  // An ACL that cannot be read is not kept: the mode bits alone are never wider.
  if (regular) {
    if (Result<bool> extended = has_extended_access_acl(fd); extended && *extended) {
      if (Result<std::vector<AclEntry>> acl = access_acl_of(fd)) old.acl = std::move(*acl);
    }
  }
  ::close(fd);
  if (!regular) return std::nullopt;
  return old;
}

// Puts the scratch file `scratch` under `name`; false with errno set when it failed.
// `scratch_gone` tells whether the scratch name itself is gone.
bool rename_into_place(int folder, const std::string& scratch, const std::string& name, RenameRule rule,
                       bool& scratch_gone) {
  if (rule == RenameRule::kReplace) {
    scratch_gone = ::renameat(folder, scratch.c_str(), folder, name.c_str()) == 0;
    return scratch_gone;
  }
  if (::renameat2(folder, scratch.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
    scratch_gone = true;
    return true;
  }
  // A file system without RENAME_NOREPLACE: a hard link fails the same way on an existing
  // name; the scratch name is then removed like any scratch file.
  return (errno == EINVAL || errno == ENOSYS) && ::linkat(folder, scratch.c_str(), folder, name.c_str(), 0) == 0;
}

}  // namespace

WrittenScratch::WrittenScratch(const ScratchWrite& write, std::string scratch_name, FileIdentity identity)
    : folder_(write.folder),
      scratch_name_(std::move(scratch_name)),
      name_(write.name),
      rename_(write.rename),
      seam_path_(write.seam_path),
      identity_(identity) {}

WrittenScratch::WrittenScratch(WrittenScratch&& other) noexcept
    : folder_(other.folder_),
      scratch_name_(std::exchange(other.scratch_name_, std::string())),
      name_(std::move(other.name_)),
      rename_(other.rename_),
      seam_path_(std::move(other.seam_path_)),
      identity_(other.identity_) {}

WrittenScratch::~WrittenScratch() {
  if (!scratch_name_.empty()) ::unlinkat(folder_, scratch_name_.c_str(), 0);
}

Result<FileIdentity> WrittenScratch::place() {
  // Whatever happens below, this scratch file is dealt with here and never again.
  const std::string scratch = std::exchange(scratch_name_, std::string());
  if (scratch.empty()) return system_error(EINVAL);
  bool gone = false;
  const auto drop = [&] {
    if (!gone) ::unlinkat(folder_, scratch.c_str(), 0);
  };
  if (io_fault("scratch_rename", seam_path_)) {
    drop();
    return simulated();
  }
  if (!rename_into_place(folder_, scratch, name_, rename_, gone)) {
    const int error = errno;
    drop();
    // A name that was free when the write began and is taken now: mostly another writer
    // making the same file at the same moment, which is then kept.
    if (error == EEXIST && rename_ == RenameRule::kNoReplace) return name_taken_error();
    return system_error(error);
  }
  drop();
  // The new name is on disk only once the folder is.
  ::fsync(folder_);
  return identity_;
}

Result<WrittenScratch> write_scratch(const ScratchWrite& write) {
  const std::string path(write.seam_path);
  const std::string name(write.name);
  const std::optional<Replaced> old = write.mode == ModeRule::kKeepReplaced && write.rights == nullptr
                                          ? replaced_file(write.folder, name)
                                          : std::nullopt;
  // A file that is kept private, or will be, is never readable by others for a moment:
  // the scratch file starts at 0600 and gets the mode it keeps before it holds anything.
  const mode_t start_mode = write.mode == ModeRule::kPrivate || old || write.rights ? 0600 : 0644;

  remove_stale_scratch_files(write.folder);
  Scratch scratch;
  scratch.folder = write.folder;
  if (io_fault("scratch_create", path)) return simulated();
  if (Result<void> made = create_scratch(scratch, start_mode); !made) return made.failure();

  if (write.rights) {
    if (io_fault("scratch_mode", path)) return simulated();
    if (Result<void> given = apply_copy_rights(scratch.fd, *write.rights); !given) return given.failure();
  } else if (old) {
    if (io_fault("scratch_mode", path)) return simulated();
    // Owner and group are kept where the system lets us (a file of ours, a group we are
    // in); otherwise the new file is ours, as any file we create. The mode is set after
    // the owner, since a change of owner may clear set-id bits. The ACL is the replaced
    // file's too: its named users keep their rights, and none that the folder's default
    // ACL names gains any.
    [[maybe_unused]] int owned = ::fchown(scratch.fd, old->status.st_uid, old->status.st_gid);
    if (old->acl.empty()) {
      if (Result<void> dropped = drop_extended_access_acl(scratch.fd); !dropped) return dropped.failure();
    }
    if (::fchmod(scratch.fd, old->status.st_mode & 07777) != 0) return system_error(errno);
    if (!old->acl.empty()) {
      if (Result<bool> set = set_access_acl(scratch.fd, old->acl); !set) return set.failure();
    }
  }

  if (io_fault("scratch_write", path)) return simulated();
  if (Result<void> written = write_all_at(scratch.fd, write.bytes, 0); !written) return written.failure();

  if (io_fault("scratch_sync", path)) return simulated();
  if (::fsync(scratch.fd) != 0) return system_error(errno);
  struct stat written {};
  if (::fstat(scratch.fd, &written) != 0) return system_error(errno);
  const int fd = std::exchange(scratch.fd, -1);
  if (::close(fd) != 0) return system_error(errno);

  // From here the written scratch owns the name's removal.
  scratch.placed = true;
  return WrittenScratch(write, scratch.name,
                        FileIdentity{static_cast<uint64_t>(written.st_dev), static_cast<uint64_t>(written.st_ino)});
}

Result<FileIdentity> write_through_scratch(const ScratchWrite& write) {
  Result<WrittenScratch> written = write_scratch(write);
  if (!written) return written.failure();
  return written->place();
}

Result<bool> remove_scratch_leftovers(int folder, const std::function<bool(std::string_view name)>& ours) {
  Leftovers found;
  found.folders.push_back(folder);
  if (!gather_leftovers(found, 0, 0, ours)) return false;
  for (const Leftovers::Entry& entry : found.entries) {
    if (::unlinkat(found.folders[entry.folder], entry.name.c_str(), entry.is_folder ? AT_REMOVEDIR : 0) != 0) {
      // Something came into a folder meanwhile: it is somebody's, and stays.
      if (errno == ENOTEMPTY || errno == EEXIST) return false;
      return system_error(errno);
    }
  }
  return true;
}

}  // namespace tarvo::platform::internal
