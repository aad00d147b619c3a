// spelling_on_disk and entry_names_like, on openat and a folder's listing.
#include "platform/disk_spelling.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/descriptor.h"
#include "platform/internal/path_text.h"

namespace tarvo::platform {
namespace {

// The folder `name` of the folder open as `dirfd` (links followed), opened for listing;
// a closed descriptor when it cannot be.
Descriptor enter(int dirfd, const char* name) {
  for (;;) {
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return Descriptor(fd);
  }
}

// What entry_names_like answers, for the folder open as `dirfd`.
std::vector<std::string> names_like(int dirfd, const std::string& name, const NameForm& form) {
  struct stat st {};
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return {name};
  // Only a name that is not there is looked for in another spelling; a folder that may
  // not be searched, or a name too long, is left to the open to report.
  if (errno != ENOENT) return {};
  // A listing of its own: readdir moves the offset of the descriptor it is given.
  const int own = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return {};
  DIR* dir = ::fdopendir(own);
  if (dir == nullptr) {
    ::close(own);
    return {};
  }
  const std::string wanted = form(name);
  std::vector<std::string> found;
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    if (form(d->d_name) == wanted) found.emplace_back(d->d_name);
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::vector<std::string> entry_names_like(const OpenedFile& folder, std::string_view name, const NameForm& form) {
  if (!internal::is_single_name(name) || internal::holds_nul(name)) return {};
  if (folder.kind() != OpenedKind::kDirectory) return {};
  return names_like(folder.descriptor(), std::string(name), form);
}

DiskSpelling spelling_on_disk(const std::string& path, const NameForm& form) {
  DiskSpelling spelled;
  if (path.empty() || internal::holds_nul(path)) {
    spelled.path = path;
    return spelled;
  }
  // Where the kernel finds every name as written, the walk below would keep each one
  // (an entry of exactly that name is chosen before any twin is looked for), so one look
  // at the whole path answers for it, links on the way followed and the last one not,
  // as the walk looks at each name.
  struct stat st {};
  if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    spelled.path = path;
    return spelled;
  }
  Descriptor folder = enter(AT_FDCWD, path.starts_with('/') ? "/" : ".");
  std::string& out = spelled.path;
  size_t start = 0;
  bool searching = folder.is_open();
  while (true) {
    size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    if (last) slash = path.size();
    std::string name = path.substr(start, slash - start);
    if (searching && !name.empty() && name != ".") {
      if (name != "..") {
        std::vector<std::string> names = names_like(folder.fd(), name, form);
        if (names.size() == 1) {
          name = std::move(names.front());
        } else {
          searching = false;
          if (names.size() > 1) {
            spelled.rivals = std::move(names);
            spelled.folder = out.empty() ? "." : out.size() > 1 ? out.substr(0, out.size() - 1) : out;
          }
        }
      }
      if (searching && !last) {
        folder = enter(folder.fd(), name.c_str());
        searching = folder.is_open();
      }
    }
    out += name;
    if (last) break;
    out += '/';
    start = slash + 1;
  }
  return spelled;
}

}  // namespace tarvo::platform
