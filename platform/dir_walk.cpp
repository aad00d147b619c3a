// Folder listing with entry kinds and the folder's identity, on opendir/readdir; held
// folders on openat relative to their parent.
#include "platform/dir_walk.h"
#include "platform/system_error.h"

#include "platform/internal/path_text.h"
#include "platform/internal/read_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvo::platform {
namespace {

EntryKind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISREG(mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

// Closes the folder on every way out.
struct DirCloser {
  DIR* dir;
  ~DirCloser() { ::closedir(dir); }
};

// The entries of `dir`, read from its start; `identity` is the folder's own.
Result<DirListing> read_entries(DIR* dir, FileIdentity identity) {
  const int fd = ::dirfd(dir);
  DirListing listing;
  listing.identity = identity;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      // An error in the middle of a listing ends it; what was read so far is kept.
      break;
    }
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;

    DirEntry entry;
    entry.name = std::move(name);
    entry.inode = static_cast<uint64_t>(d->d_ino);
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not fill in the type: ask for it without following links.
      struct stat st {};
      if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      entry.inode = static_cast<uint64_t>(st.st_ino);
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      entry.kind = EntryKind::kDirectory;
    } else if (type == DT_REG) {
      entry.kind = EntryKind::kFile;
    } else if (type == DT_LNK) {
      entry.is_link = true;
      struct stat st {};
      if (::fstatat(fd, entry.name.c_str(), &st, 0) == 0) {
        entry.kind = kind_of(st.st_mode);
      } else if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
        entry.kind = EntryKind::kMissing;
      } else {
        continue;
      }
    } else {
      entry.kind = EntryKind::kOther;
    }
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

Result<FileIdentity> identity_of(int fd) {
  struct stat own {};
  if (::fstat(fd, &own) != 0) return system_error(errno);
  return FileIdentity{static_cast<uint64_t>(own.st_dev), static_cast<uint64_t>(own.st_ino)};
}

// Takes over `fd` (closed on every failure): a held folder named `real`, or, when `real`
// is null, by the name the kernel gives the descriptor.
Result<HeldFolder> hold(int fd, const std::string* real) {
  Result<FileIdentity> identity = identity_of(fd);
  if (!identity) {
    ::close(fd);
    return identity.failure();
  }
  if (real != nullptr) return HeldFolder(fd, *real, *identity);
  Result<std::string> named = internal::read_link("/proc/self/fd/" + std::to_string(fd));
  if (!named || named->empty() || named->front() != '/') {
    ::close(fd);
    return Error("the opened file has no place in the file system");
  }
  return HeldFolder(fd, std::move(*named), *identity);
}

// O_NONBLOCK as opendir has it: nothing waits, even where a FIFO stands.
int open_folder_at(int dirfd, const char* name, int extra) {
  for (;;) {
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | extra);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

Result<DirListing> list_directory(const std::string& path) {
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return system_error(errno);
  DirCloser closer{dir};
  Result<FileIdentity> identity = identity_of(::dirfd(dir));
  if (!identity) return identity.failure();
  return read_entries(dir, *identity);
}

HeldFolder::HeldFolder(int fd, std::string real_path, FileIdentity identity)
    : fd_(fd), real_path_(std::move(real_path)), identity_(identity) {}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), real_path_(std::move(other.real_path_)), identity_(other.identity_) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    real_path_ = std::move(other.real_path_);
    identity_ = other.identity_;
  }
  return *this;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

Result<HeldFolder> hold_folder(const std::string& path) {
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  if (path.empty()) return system_error(ENOENT);
  int fd = open_folder_at(AT_FDCWD, path.c_str(), 0);
  if (fd < 0) return system_error(errno);
  return hold(fd, nullptr);
}

Result<HeldFolder> hold_subfolder(const HeldFolder& parent, const DirEntry& entry) {
  if (internal::holds_nul(entry.name)) return Error(std::string(internal::kNulInPath));
  if (!internal::is_single_name(entry.name)) return system_error(EINVAL);
  if (entry.is_link) {
    int fd = open_folder_at(parent.descriptor(), entry.name.c_str(), 0);
    if (fd < 0) return system_error(errno);
    return hold(fd, nullptr);
  }
  int fd = open_folder_at(parent.descriptor(), entry.name.c_str(), O_NOFOLLOW);
  if (fd < 0) return system_error(errno);
  const std::string real = internal::real_below(parent.real_path(), entry.name);
  return hold(fd, &real);
}

Result<DirListing> list_held(const HeldFolder& folder) {
  // A second description of the same folder: readdir's position is its own, and closing
  // the listing leaves the held descriptor open.
  int fd = open_folder_at(folder.descriptor(), ".", 0);
  if (fd < 0) return system_error(errno);
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    ::close(fd);
    return system_error(err);
  }
  DirCloser closer{dir};
  return read_entries(dir, folder.identity());
}

}  // namespace tarvo::platform
