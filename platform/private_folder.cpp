// The marks behind private_folder.h (one list for the process, under one mutex), the way
// below a marked folder (internal/private_open.h: openat one component at a time, never
// through a link, each step judged by its owner), the repair over openat and fchmod, and
// the setting aside of what another user left there.
#include "platform/private_folder.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/private_mode.h"
#include "platform/internal/private_open.h"
#include "platform/system_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tarvo::platform {
namespace {

struct Mark {
  std::string folded;               // the folder as marked, folded
  std::optional<std::string> real;  // its real path, once it could be resolved
  WayJudge judge;                   // asked once a folder on its way was made
  std::string refusal;              // why nothing below it is used; "" while it is
};

std::mutex g_marks_mutex;
std::vector<Mark> g_marks;

// The mark of the folded `folder`, or nullptr; g_marks_mutex held.
Mark* mark_of(const std::string& folder) {
  for (Mark& mark : g_marks) {
    if (mark.folded == folder) return &mark;
  }
  return nullptr;
}

bool is_at_or_below(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

constexpr mode_t kOthers = 077;

// A regular file with another name somewhere else: a change to it is a change to that
// other name's file, which may be anything of the user's (a planted hard link).
bool has_further_names(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink > 1; }

// Clears group and other bits of the entry behind `fd` when it is ours and of `kind`
// (S_IFREG or S_IFDIR), and not a file with further names; true when it changed something.
bool restrict_opened(int fd, mode_t kind) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != kind || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & kOthers) == 0 || has_further_names(st)) return false;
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

Error internal::refused_link(std::string_view path) {
  return Error("Nicht verwendet: " + std::string(path) +
                   " ist ein symbolischer Link (im privaten Datenordner wird keinem Link gefolgt)",
               ErrorKind::kNotOwn, ELOOP);
}

Error internal::refused_hard_link(std::string_view path, unsigned long names) {
  return Error("Nicht verwendet: " + std::string(path) + " ist eine Datei mit weiteren harten Links (" +
                   std::to_string(names) +
                   " Namen; im privaten Datenordner wird nur eine Datei mit einem einzigen Namen verwendet)",
               ErrorKind::kNotOwn, EMLINK);
}

Error internal::refused_owner(std::string_view path, unsigned uid) {
  return Error("Nicht verwendet: " + std::string(path) + " gehoert einem anderen Benutzer (uid " +
                   std::to_string(uid) + ")",
               ErrorKind::kNotOwn, EACCES);
}

namespace {

// Why `name` in `folder` could not be opened, judged on the entry itself: a link or
// another user's entry is refused by name; anything else is the system's `err`.
Error open_failure(int folder, const std::string& name, std::string_view path, int err) {
  struct stat st {};
  if (err != ENOENT && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return internal::refused_link(path);
    if (st.st_uid != ::geteuid()) return internal::refused_owner(path, st.st_uid);
  }
  return system_error(err);
}

int open_retrying(int folder, const char* name, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::openat(folder, name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Calls `each(name, st)` for every entry of the open folder `dir` but "." and "..", with
// what fstatat says of the entry itself, never of what a link leads to; an entry gone
// meanwhile is passed over. The system's error when the folder cannot be listed.
template <class Each>
Result<void> for_each_entry(int dir, Each each) {
  const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (entries == nullptr) {
    const int err = errno;
    if (listing >= 0) ::close(listing);
    return system_error(err);
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) each(entry->d_name, st);
  }
  ::closedir(entries);
  return {};
}

}  // namespace

std::optional<Error> internal::private_folder_refusal(const std::string& root) {
  std::lock_guard lock(g_marks_mutex);
  const Mark* mark = mark_of(root);
  if (mark == nullptr || mark->refusal.empty()) return std::nullopt;
  return Error(mark->refusal, ErrorKind::kNotOwn, EACCES);
}

std::optional<Error> internal::judge_way_after_making(const std::string& root) {
  WayJudge judge;
  {
    std::lock_guard lock(g_marks_mutex);
    if (const Mark* mark = mark_of(root)) judge = mark->judge;
  }
  // Asked without the lock: the judge walks the way and may mark or refuse folders itself.
  if (!judge) return std::nullopt;
  auto refusal = judge(root);
  if (!refusal) return std::nullopt;
  refuse_private_folder(root, *refusal);
  return Error(*refusal, ErrorKind::kNotOwn, EACCES);
}

Result<Descriptor> internal::open_marked_folder(const std::string& folder) {
  if (auto refused = private_folder_refusal(folder)) return *refused;
  int fd = open_retrying(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0) return system_error(err);
    if (link.st_uid != ::geteuid()) return refused_owner(folder, link.st_uid);
    if (!S_ISLNK(link.st_mode)) return system_error(err);
    // A link of the user's own in the folder's place (the data kept on another disk) is
    // the user's choice; what it leads to is judged below like the folder itself.
    fd = open_retrying(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return system_error(errno);
  }
  Descriptor held(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return system_error(errno);
  if (st.st_uid != ::geteuid()) return refused_owner(folder, st.st_uid);
  return held;
}

std::optional<Result<internal::PrivatePlace>> internal::private_place_of(std::string_view path) {
  const std::string root = private_root_of(path);
  if (root.empty()) return std::nullopt;
  std::string folded = folded_path(path);
  if (folded.size() == root.size()) return std::nullopt;
  auto held = open_marked_folder(root);
  if (!held) return Result<PrivatePlace>(held.failure());
  Descriptor folder = std::move(*held);
  size_t at = root.size() + 1;
  for (;;) {
    const size_t slash = folded.find('/', at);
    std::string name = folded.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    // Folding keeps ".." (it cannot know what lies above a link): such a path could lead
    // out of the folder and is no name in it.
    if (name == "..") return Result<PrivatePlace>(system_error(EINVAL));
    if (slash == std::string::npos) {
      return Result<PrivatePlace>(PrivatePlace{std::move(folder), std::move(name), std::move(folded)});
    }
    const std::string_view walked = std::string_view(folded).substr(0, slash);
    const int fd = open_retrying(folder.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return Result<PrivatePlace>(open_failure(folder.fd(), name, walked, errno));
    Descriptor next(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Result<PrivatePlace>(system_error(errno));
    if (st.st_uid != ::geteuid()) return Result<PrivatePlace>(refused_owner(walked, st.st_uid));
    folder = std::move(next);
    at = slash + 1;
  }
}

Result<int> internal::open_in_place(const PrivatePlace& place, int flags, mode_t mode) {
  const bool truncate = (flags & O_TRUNC) != 0;
  const int fd =
      open_retrying(place.folder.fd(), place.name.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return open_failure(place.folder.fd(), place.name, place.path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return system_error(err);
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    return refused_owner(place.path, st.st_uid);
  }
  // Tarvo never gives a file there a second name (its writers rename a fresh file over the
  // old one), so a further name was planted: what is written here would land in the file
  // behind that other name, the user's own as far as the owner check can tell.
  if (has_further_names(st)) {
    ::close(fd);
    return refused_hard_link(place.path, static_cast<unsigned long>(st.st_nlink));
  }
  if (truncate && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return system_error(err);
  }
  return fd;
}

Result<int> internal::open_by_path(const std::string& path, int flags, mode_t mode) {
  if (auto place = private_place_of(path)) {
    if (!*place) return place->failure();
    return open_in_place(**place, flags, mode);
  }
  const int fd = open_retrying(AT_FDCWD, path.c_str(), flags, mode);
  if (fd < 0) return system_error(errno);
  return fd;
}

void mark_private_folder(const std::string& folder, WayJudge judge) {
  if (folder.empty()) return;
  std::string folded = internal::folded_path(folder);
  // The root would make every file private; no caller means that.
  if (folded == "/") return;
  std::lock_guard lock(g_marks_mutex);
  if (Mark* mark = mark_of(folded)) {
    if (!mark->judge) mark->judge = std::move(judge);
    return;
  }
  g_marks.push_back({std::move(folded), std::nullopt, std::move(judge), ""});
}

void refuse_private_folder(const std::string& folder, std::string text) {
  const std::string folded = internal::folded_path(folder);
  if (folder.empty() || folded == "/") return;
  std::lock_guard lock(g_marks_mutex);
  Mark* mark = mark_of(folded);
  if (mark == nullptr) {
    if (text.empty()) return;
    mark = &g_marks.emplace_back(Mark{folded, std::nullopt, nullptr, ""});
  }
  mark->refusal = std::move(text);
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
  // Opened as the marked folder is: the user's own link in its place leads to the folder
  // that is put right, as a plain folder would be.
  auto opened = internal::open_marked_folder(internal::folded_path(folder));
  if (!opened) {
    // Missing, a link leading nowhere, or not a folder: nothing of ours to put right.
    const ErrorKind kind = opened.error_kind();
    if (kind == ErrorKind::kNotFound || kind == ErrorKind::kNotFolder || kind == ErrorKind::kInvalid) return size_t{0};
    return opened.failure();
  }
  const Descriptor& dir = *opened;
  size_t changed = restrict_opened(dir.fd(), S_IFDIR) ? 1 : 0;
  auto listed = for_each_entry(dir.fd(), [&](const char* name, const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
    if (st.st_uid != ::geteuid() || (st.st_mode & kOthers) == 0 || has_further_names(st)) return;
    // Opened without following a link and judged again on what was opened, so an entry
    // swapped for a link meanwhile never passes a change on to what it leads to.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
    const int entry = ::openat(dir.fd(), name, flags);
    if (entry < 0) return;
    if (restrict_opened(entry, st.st_mode & S_IFMT)) ++changed;
    ::close(entry);
  });
  if (!listed) return listed.failure();
  return changed;
}

Result<std::optional<unsigned>> foreign_owner_of_folder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<unsigned>();
    return system_error(errno);
  }
  if (st.st_uid != ::geteuid()) return std::optional<unsigned>(st.st_uid);
  if (!S_ISLNK(st.st_mode)) return std::optional<unsigned>();
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::optional<unsigned>();
    return system_error(errno);
  }
  if (st.st_uid != ::geteuid()) return std::optional<unsigned>(st.st_uid);
  return std::optional<unsigned>();
}

namespace {

// Makes the folder for what is set aside: a new one (mkdir fails on any existing name, a
// link included), then opened without following a link and given 0700 whatever the umask
// took away.
Result<Descriptor> make_aside_folder(int parent, const std::string& base, std::string& made) {
  for (int n = 1;; ++n) {
    std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    if (::mkdirat(parent, name.c_str(), 0700) != 0) {
      if (errno == EEXIST && n < 1000) continue;
      return system_error(errno);
    }
    const int fd = open_retrying(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return system_error(errno);
    Descriptor held(fd);
    if (::fchmod(fd, 0700) != 0) return system_error(errno);
    made = std::move(name);
    return held;
  }
}

}  // namespace

Result<SetAsideEntries> set_aside_foreign_entries(const std::string& folder,
                                                  const std::vector<std::string_view>& link_names,
                                                  const std::string& aside_name) {
  const std::string folded = internal::folded_path(folder);
  auto opened = internal::open_marked_folder(folded);
  if (!opened) {
    if (opened.error_kind() == ErrorKind::kNotFound) return SetAsideEntries{};
    return opened.failure();
  }
  const int dir = opened->fd();
  std::vector<std::string> names;
  auto listed = for_each_entry(dir, [&](const char* name, const struct stat& st) {
    const bool foreign = st.st_uid != ::geteuid();
    const bool kept_name_link = (S_ISLNK(st.st_mode) || has_further_names(st)) &&
                                std::find(link_names.begin(), link_names.end(), name) != link_names.end();
    if (foreign || kept_name_link) names.emplace_back(name);
  });
  if (!listed) return listed.failure();
  SetAsideEntries result;
  if (names.empty()) return result;
  std::string made;
  auto aside = make_aside_folder(dir, aside_name, made);
  if (!aside) return aside.failure();
  result.folder = folded + "/" + made;
  for (const std::string& name : names) {
    const std::string path = folded + "/" + name;
    // The name moves, never what it leads to; a folder of another user keeps its content.
    if (internal::io_fault("rename", path)) {
      result.stuck.push_back({path, std::string(internal::kSimulatedFailure)});
    } else if (::renameat(dir, name.c_str(), aside->fd(), name.c_str()) != 0) {
      result.stuck.push_back({path, system_error(errno).message});
    } else {
      result.moved.push_back(name);
    }
  }
  return result;
}

}  // namespace tarvo::platform
