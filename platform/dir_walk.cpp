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

// Adds the entry `name` of the folder open as `fd` to `listing`, as the listing reported
// its inode and type; "." and "..", and entries whose kind cannot be read, are left out.
void add_entry(int fd, const char* name, uint64_t inode, unsigned char type, DirListing& listing) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  DirEntry entry;
  entry.name = name;
  entry.inode = inode;
  if (type == DT_UNKNOWN) {
    // Some file systems do not fill in the type: ask for it without following links.
    struct stat st {};
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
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
    if (::fstatat(fd, name, &st, 0) == 0) {
      entry.kind = kind_of(st.st_mode);
    } else if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
      entry.kind = EntryKind::kMissing;
    } else {
      return;
    }
  } else {
    entry.kind = EntryKind::kOther;
  }
  listing.entries.push_back(std::move(entry));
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
  const int fd = ::dirfd(dir);
  Result<FileIdentity> identity = identity_of(fd);
  if (!identity) return identity.failure();
  DirListing listing;
  listing.identity = *identity;
  // An error in the middle of a listing ends it; what was read so far is kept.
  while (const dirent* d = ::readdir(dir)) add_entry(fd, d->d_name, static_cast<uint64_t>(d->d_ino), d->d_type, listing);
  return listing;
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
  // Read straight from the held descriptor, from its start: no second open per folder.
  const int fd = folder.descriptor();
  if (::lseek(fd, 0, SEEK_SET) != 0) return system_error(errno);
  DirListing listing;
  listing.identity = folder.identity();
  alignas(dirent64) char buffer[32768];
  for (;;) {
    const ssize_t filled = ::getdents64(fd, buffer, sizeof buffer);
    // An error in the middle of a listing ends it, as in list_directory.
    if (filled <= 0) break;
    for (ssize_t at = 0; at < filled;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
      add_entry(fd, d->d_name, static_cast<uint64_t>(d->d_ino), d->d_type, listing);
      at += d->d_reclen;
    }
  }
  return listing;
}

}  // namespace tarvo::platform
