// Folder listing with entry kinds and the folder's identity, on opendir/readdir.
#include "platform/dir_walk.h"
#include "platform/system_error.h"

#include "platform/internal/path_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

Result<DirListing> list_directory(const std::string& path) {
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return system_error(errno);
  DirCloser closer{dir};
  const int fd = ::dirfd(dir);

  DirListing listing;
  struct stat own {};
  if (::fstat(fd, &own) != 0) return system_error(errno);
  listing.identity = {static_cast<uint64_t>(own.st_dev), static_cast<uint64_t>(own.st_ino)};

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
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not fill in the type: ask for it without following links.
      struct stat st {};
      if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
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

}  // namespace tarvo::platform
