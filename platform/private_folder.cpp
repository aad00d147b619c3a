// The marks behind private_folder.h (one list for the process, under one mutex) and the
// repair over openat and fchmod, never through a link.
#include "platform/private_folder.h"

#include "platform/internal/private_mode.h"
#include "platform/system_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvo::platform {
namespace {

struct Mark {
  std::string folded;               // the folder as marked, folded
  std::optional<std::string> real;  // its real path, once it could be resolved
};

std::mutex g_marks_mutex;
std::vector<Mark> g_marks;

bool is_at_or_below(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

constexpr mode_t kOthers = 077;

// Clears group and other bits of the entry behind `fd` when it is ours and of `kind`
// (S_IFREG or S_IFDIR); true when it changed something.
bool restrict_opened(int fd, mode_t kind) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != kind || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & kOthers) == 0) return false;
  return ::fchmod(fd, st.st_mode & 07777 & ~kOthers) == 0;
}

}  // namespace

std::string internal::folded_path(std::string_view path) {
  std::string absolute;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) absolute = cwd;
    absolute += '/';
  }
  absolute.append(path);
  std::string folded;
  size_t at = 0;
  while (at < absolute.size()) {
    size_t end = absolute.find('/', at);
    if (end == std::string::npos) end = absolute.size();
    std::string_view part(absolute.data() + at, end - at);
    if (!part.empty() && part != ".") {
      folded += '/';
      folded.append(part);
    }
    at = end + 1;
  }
  return folded.empty() ? "/" : folded;
}

std::string internal::private_root_of(std::string_view path) {
  std::lock_guard lock(g_marks_mutex);
  if (g_marks.empty()) return "";
  const std::string folded = folded_path(path);
  for (const Mark& mark : g_marks) {
    if (is_at_or_below(folded, mark.folded)) return mark.folded;
  }
  return "";
}

mode_t internal::creation_mode(std::string_view path, mode_t usual) {
  return private_root_of(path).empty() ? usual : usual & ~kOthers;
}

void mark_private_folder(const std::string& folder) {
  if (folder.empty()) return;
  std::string folded = internal::folded_path(folder);
  // The root would make every file private; no caller means that.
  if (folded == "/") return;
  std::lock_guard lock(g_marks_mutex);
  for (const Mark& mark : g_marks) {
    if (mark.folded == folded) return;
  }
  g_marks.push_back({std::move(folded), std::nullopt});
}

bool lies_in_private_folder(std::string_view path) { return !internal::private_root_of(path).empty(); }

bool really_lies_in_private_folder(std::string_view real_path) {
  std::lock_guard lock(g_marks_mutex);
  for (Mark& mark : g_marks) {
    // Resolved when first needed: the folder may not have existed when it was marked.
    if (!mark.real) {
      if (char* resolved = ::realpath(mark.folded.c_str(), nullptr)) {
        mark.real = resolved;
        ::free(resolved);
      }
    }
    if (mark.real && is_at_or_below(real_path, *mark.real)) return true;
    if (is_at_or_below(real_path, mark.folded)) return true;
  }
  return false;
}

Result<size_t> restrict_private_folder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    // Missing, a link, or not a folder: nothing of ours to put right.
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return size_t{0};
    return system_error(errno);
  }
  size_t changed = restrict_opened(dir, S_IFDIR) ? 1 : 0;
  const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (entries == nullptr) {
    const int err = errno;
    if (listing >= 0) ::close(listing);
    ::close(dir);
    return system_error(err);
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    if (st.st_uid != ::geteuid() || (st.st_mode & kOthers) == 0) continue;
    // Opened without following a link and judged again on what was opened, so an entry
    // swapped for a link meanwhile never passes a change on to what it leads to.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
    const int fd = ::openat(dir, entry->d_name, flags);
    if (fd < 0) continue;
    if (restrict_opened(fd, st.st_mode & S_IFMT)) ++changed;
    ::close(fd);
  }
  ::closedir(entries);
  ::close(dir);
  return changed;
}

}  // namespace tarvo::platform
