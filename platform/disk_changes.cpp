// Folder records, identities and the file browser's changes on disk, on the *at() calls
// so that a deletion walks folders by descriptor and never follows a link.
#include "platform/disk_changes.h"
#include "platform/system_error.h"

#include "platform/internal/path_text.h"
#include "platform/random.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tarvo::platform {
namespace {

// Null means no fault is injected. Atomic, so a test may set or clear it while another thread is
// changing the disk.
std::atomic<DiskFaultHook> g_disk_fault{nullptr};

// Asks the hook for an error number; 0 lets the real call go ahead. The pointer is loaded once, so
// a hook cleared between the test and the call cannot become a call through null.
int injected(std::string_view op, const std::string& path) {
  DiskFaultHook hook = g_disk_fault.load();
  return hook ? hook(op, path) : 0;
}

// For ENOENT (2) this gives "No such file or directory (os error 2)".
std::string error_text(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

DiskError disk_error(int code) { return {code, error_text(code)}; }

// A path holding NUL must be refused before c_str() reaches the system: the call would stop at the
// NUL and act on a shorter path. The code is EINVAL, but the text names the real cause.
DiskError nul_error() { return {EINVAL, std::string(internal::kNulInPath)}; }

// closedir also closes the descriptor under the stream, so code that has handed its descriptor to
// fdopendir must not close it again.
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir != nullptr) ::closedir(dir);
  }
};

std::chrono::system_clock::time_point to_time_point(const struct timespec& ts) {
  using namespace std::chrono;
  // The sum is made in nanoseconds and then cut to the clock's own tick, which may be coarser.
  return system_clock::time_point(duration_cast<system_clock::duration>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

// Empties the folder open as `fd` (which this call owns and closes), depth first.
DiskStatus empty_folder(int fd) {
  // On success the stream owns `fd` and the closer below ends both; on failure `fd` is still ours.
  // errno is saved first because close may overwrite it.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    ::close(fd);
    return disk_error(err);
  }
  DirCloser closer{dir};
  // Names first, removals after: readdir's position is unspecified once the folder changes.
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Only a cleared errno tells the two apart, and an unnoticed error would leave names behind.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      if (errno != 0) return disk_error(errno);
      break;
    }
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.emplace_back(d->d_name);
  }
  for (const std::string& name : names) {
    struct stat st {};
    // An entry that has vanished since the listing is already what the caller wants, so ENOENT
    // moves on to the next name. Any other error stops the run, and what was removed before it
    // stays removed.
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return disk_error(errno);
    }
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW: a folder swapped for a link since the stat is refused, not entered.
      int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) return disk_error(errno);
      // The nested call owns and closes `child`, whatever its outcome. Each level of nesting keeps
      // its own folder open until everything below it is gone.
      if (auto failed = empty_folder(child)) return failed;
      // Without AT_REMOVEDIR unlinkat refuses a folder, and with it only an empty one goes, hence
      // the recursion first.
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return disk_error(errno);
    } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      return disk_error(errno);
    }
  }
  return std::nullopt;
}

DiskStatus write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    // write may take less than it was given: of 65536 bytes with 40000 taken, `data` moves on by
    // 40000 and the loop offers the remaining 25536. A signal before any byte was taken (EINTR)
    // just repeats the call.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return disk_error(errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return std::nullopt;
}

DiskStatus copy_regular(const std::string& from, const std::string& to, mode_t mode) {
  // copy_entry saw a regular file here; if a link has taken its place since, O_NOFOLLOW makes the
  // open fail instead of copying the link's target.
  int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return disk_error(errno);
  // O_EXCL refuses an existing `to` with EEXIST. It also means that past this point the file is
  // one this call created, which is what allows the unlink after a failure. The mask drops the
  // file type from the mode: 0100644 becomes 0644.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return disk_error(err);
  }
  DiskStatus failed;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = disk_error(errno);
      break;
    }
    if (n == 0) break;
    // The assignment is the test: a DiskStatus holding a value is a failure, and an empty one lets
    // the loop read the next block.
    if ((failed = write_all(out, buffer, static_cast<size_t>(n)))) break;
  }
  // The source is removed after this returns: the copy must be on disk first.
  if (!failed && ::fsync(out) != 0) failed = disk_error(errno);
  // close can still report a write error, so it counts as a failure of the copy, unless an earlier
  // error is already recorded: the first one is what the caller sees.
  if (::close(out) != 0 && !failed) failed = disk_error(errno);
  ::close(in);
  if (failed) ::unlink(to.c_str());
  return failed;
}

}  // namespace

Result<std::vector<FolderRecord>> read_folder_records(const std::string& path) {
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Error(error_text(errno), error_kind_of(errno));
  DirCloser closer{dir};
  const int fd = ::dirfd(dir);
  std::vector<FolderRecord> records;
  for (;;) {
    const dirent* d = ::readdir(dir);
    if (d == nullptr) break;  // an error ends the listing; what was read stays
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // Looked up through the open folder, so renaming the path above it during the listing changes
    // nothing. Not following links is what lets is_link be set, and keeps is_directory false for a
    // link to a folder.
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    FolderRecord record;
    record.name = std::move(name);
    record.is_directory = S_ISDIR(st.st_mode);
    record.is_link = S_ISLNK(st.st_mode);
    record.size = static_cast<uint64_t>(st.st_size);
    record.modified = to_time_point(st.st_mtim);
    records.push_back(std::move(record));
  }
  return records;
}

Result<std::vector<std::string>> read_folder_names(const std::string& path) {
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Error(error_text(errno), error_kind_of(errno));
  DirCloser closer{dir};
  std::vector<std::string> names;
  // Null ends the loop after the last entry and on a read error alike, so an error midway returns
  // the names read so far as a success.
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.emplace_back(d->d_name);
  }
  return names;
}

uint32_t count_folder_entries(const std::string& path) {
  // A result of 0 does not tell an empty folder from one that could not be opened.
  if (internal::holds_nul(path)) return 0;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return 0;
  DirCloser closer{dir};
  uint32_t count = 0;
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) ++count;
  }
  return count;
}

std::optional<PathIdentity> path_identity(const std::string& path) {
  if (internal::holds_nul(path) || path.empty()) return std::nullopt;
  struct statx sx {};
  // Flags of 0 follow links, unlike the lstat in entry_exists. statx succeeds even when the file
  // system lacks a requested field; stx_mask says which ones were really filled in, so each is
  // checked before use.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return std::nullopt;
  if ((sx.stx_mask & STATX_INO) == 0) return std::nullopt;
  PathIdentity id;
  // statx gives the device in two halves; makedev joins them into the single number that st_dev
  // holds elsewhere.
  id.device = static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
  id.inode = sx.stx_ino;
  id.has_birth = (sx.stx_mask & STATX_BTIME) != 0;
  if (id.has_birth) {
    id.birth_seconds = sx.stx_btime.tv_sec;
    id.birth_nanoseconds = sx.stx_btime.tv_nsec;
  }
  return id;
}

bool entry_exists(const std::string& path) {
  if (internal::holds_nul(path)) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void set_disk_fault_for_testing(DiskFaultHook hook) { g_disk_fault.store(hook); }

DiskStatus rename_no_replace(const std::string& from, const std::string& to) {
  if (internal::holds_nul(from) || internal::holds_nul(to)) return nul_error();
  // Asked before the disk is touched, so an injected error leaves both names as they were.
  if (int code = injected("rename", from)) return disk_error(code);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
  // EINVAL is how renameat2 reports a file system without RENAME_NOREPLACE. Every other error,
  // EEXIST and EXDEV among them, is the final answer and must not reach the plain rename below,
  // which replaces.
  if (errno != EINVAL) return disk_error(errno);
  // Some file systems cannot promise "no replace"; test, then rename, as well as they allow.
  if (entry_exists(to)) return disk_error(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return disk_error(errno);
  return std::nullopt;
}

DiskStatus remove_entry_tree(const std::string& path) {
  if (internal::holds_nul(path)) return nul_error();
  if (int code = injected("remove", path)) return disk_error(code);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return disk_error(errno);
  // Because lstat described the entry itself, a link to a folder takes this branch and only the
  // link is unlinked.
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0) return disk_error(errno);
    return std::nullopt;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return disk_error(errno);
  if (auto failed = empty_folder(fd)) return failed;
  // Works only on an empty folder: an entry added after empty_folder made its list makes this fail
  // rather than disappear unseen.
  if (::rmdir(path.c_str()) != 0) return disk_error(errno);
  return std::nullopt;
}

namespace {

// The *at() calls stay inside the opened folder only for such names: "a/b" or ".." would be
// resolved through other folders, and a name starting with "/" would ignore the descriptor
// altogether.
bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         !internal::holds_nul(name);
}

// Avoids a double slash at the root: "/" and "a" give "/a", "/srv" and "a" give "/srv/a". The
// result is only reported, to the fault hook and in error texts; the changes themselves go through
// the descriptor.
std::string joined(const OpenedFile& folder, std::string_view name) {
  std::string path = folder.real_path();
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

DiskStatus remove_entry_in(const OpenedFile& folder, std::string_view name) {
  if (!is_single_name(name)) return disk_error(EINVAL);
  // A string_view need not end in NUL, which the system calls require, so the name is copied.
  const std::string entry(name);
  if (int code = injected("remove", joined(folder, name))) return disk_error(code);
  const int dirfd = folder.descriptor();
  struct stat st {};
  if (::fstatat(dirfd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return disk_error(errno);
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(dirfd, entry.c_str(), 0) != 0) return disk_error(errno);
    return std::nullopt;
  }
  // O_NOFOLLOW: a folder swapped for a link since the stat is refused, not entered.
  int fd = ::openat(dirfd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return disk_error(errno);
  if (auto failed = empty_folder(fd)) return failed;
  if (::unlinkat(dirfd, entry.c_str(), AT_REMOVEDIR) != 0) return disk_error(errno);
  return std::nullopt;
}

namespace {

// renameat2 without replacing; where the file system lacks RENAME_NOREPLACE, a plain
// rename, for names that are our own random ones.
int rename_beside(int dirfd, const std::string& from, const std::string& to) {
  // Both names are looked up from the same descriptor, so the entry cannot leave the folder. The
  // result is 0 or an error number, not a DiskStatus.
  if (::renameat2(dirfd, from.c_str(), dirfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  struct stat st {};
  if (::fstatat(dirfd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(dirfd, from.c_str(), dirfd, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// Renames the entry aside, takes its fingerprint under the new name, and removes it only if that
// equals `expected`. Comparing under the original name would leave a moment in which another entry
// could take its place before the removal. Every failure after the first rename goes through
// put_back.
DiskStatus remove_entry_in_if_same(const OpenedFile& folder, std::string_view name, const EntryFingerprint& expected) {
  if (!is_single_name(name)) return disk_error(EINVAL);
  const std::string entry(name);
  if (int code = injected("remove", joined(folder, name))) return disk_error(code);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string aside = ".tarvo-delete-";
  // Each byte becomes two digits, high half first: 0xa7 gives "a7", so 8 bytes make the 16 digits.
  for (unsigned char byte : random_bytes(8)) {
    aside += kHex[byte >> 4];
    aside += kHex[byte & 15];
  }
  const int dirfd = folder.descriptor();
  if (int err = rename_beside(dirfd, entry, aside)) return disk_error(err);
  // `code` is the reason for giving up and is reported when the entry has its name again. If it
  // cannot be renamed back, whatever the cause, the result is EEXIST with the hidden path, since
  // the caller could not find the entry otherwise.
  auto put_back = [&](int code) -> DiskError {
    if (rename_beside(dirfd, aside, entry) == 0) return disk_error(code);
    DiskError kept = disk_error(EEXIST);
    kept.kept_at = joined(folder, aside);
    kept.text += ": " + kept.kept_at;
    return kept;
  };
  // The rename does not disturb the comparison: it keeps device, inode, birth time, size and
  // modification time, and the fingerprint leaves out the change time, which a rename may alter. A
  // fingerprint that cannot be taken counts as a mismatch and also ends in ESTALE.
  auto now = entry_fingerprint_in(folder, aside);
  if (!now || *now != expected) return put_back(ESTALE);
  if (now->type != EntryType::kDirectory) {
    if (::unlinkat(dirfd, aside.c_str(), 0) != 0) return put_back(errno);
    return std::nullopt;
  }
  int fd = ::openat(dirfd, aside.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return put_back(errno);
  // Only the number of the inner failure is passed on; put_back makes its text anew. What is left
  // of the folder returns to its old name.
  if (auto failed = empty_folder(fd)) return put_back(failed->code);
  if (::unlinkat(dirfd, aside.c_str(), AT_REMOVEDIR) != 0) return put_back(errno);
  return std::nullopt;
}

// Also false for a name that is not one component, and when the entry's record cannot be read.
bool entry_exists_in(const OpenedFile& folder, std::string_view name) {
  if (!is_single_name(name)) return false;
  const std::string entry(name);
  struct stat st {};
  return ::fstatat(folder.descriptor(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

DiskStatus copy_entry(const std::string& from, const std::string& to) {
  if (internal::holds_nul(from) || internal::holds_nul(to)) return nul_error();
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return disk_error(errno);
  if (S_ISLNK(st.st_mode)) {
    // For a link st_size is the length of its target, but some file systems, /proc for one, report
    // 0, and then 4096 is assumed. readlink adds no NUL and returns the length, so a target "a/b"
    // gets a buffer of 4 bytes and is cut back to 3.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return disk_error(errno);
    target.resize(static_cast<size_t>(n));
    // symlink itself fails with EEXIST when `to` is taken, so no separate test is needed.
    if (::symlink(target.c_str(), to.c_str()) != 0) return disk_error(errno);
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) return disk_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return disk_error(EINVAL);
  return copy_regular(from, to, st.st_mode);
}

Result<EntryInfo> entry_info_in(const OpenedFile& folder, std::string_view name) {
  // is_single_name refuses NUL as well, but would end in "Invalid argument"; testing first gives
  // the caller the NUL text.
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  if (!is_single_name(name)) return Error(error_text(EINVAL), error_kind_of(EINVAL));
  const std::string leaf(name);
  struct stat st {};
  if (::fstatat(folder.descriptor(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Error(error_text(errno), error_kind_of(errno));
  EntryInfo info;
  info.type = S_ISREG(st.st_mode)   ? EntryType::kFile
              : S_ISDIR(st.st_mode) ? EntryType::kDirectory
              : S_ISLNK(st.st_mode) ? EntryType::kLink
                                    : EntryType::kOther;
  info.leads_to_directory = info.type == EntryType::kDirectory;
  if (info.type == EntryType::kLink) {
    struct stat target {};
    // Flags of 0 follow the link this time. A dangling link or an unreadable target is no error
    // here; it just does not lead to a folder.
    info.leads_to_directory = ::fstatat(folder.descriptor(), leaf.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
  }
  return info;
}

namespace {

EntryType entry_type_of(uint32_t mode) {
  return S_ISREG(mode) ? EntryType::kFile : S_ISDIR(mode) ? EntryType::kDirectory : S_ISLNK(mode) ? EntryType::kLink
                                                                                                 : EntryType::kOther;
}

EntryFingerprint fingerprint_of(const struct statx& sx) {
  EntryFingerprint print;
  print.type = entry_type_of(sx.stx_mode);
  print.device = static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
  print.inode = sx.stx_ino;
  // When the file system gives no birth time the field stays empty, and two empty ones compare
  // equal, so the remaining fields decide. Otherwise 5 s and 20 ns become 5000000020.
  if ((sx.stx_mask & STATX_BTIME) != 0)
    print.birth_ns = static_cast<int64_t>(sx.stx_btime.tv_sec) * 1'000'000'000 + sx.stx_btime.tv_nsec;
  if (print.type != EntryType::kDirectory) {
    print.size = sx.stx_size;
    print.modified_ns = static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1'000'000'000 + sx.stx_mtime.tv_nsec;
  }
  return print;
}

}  // namespace

Result<EntryFingerprint> entry_fingerprint_in(const OpenedFile& folder, std::string_view name) {
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  if (!is_single_name(name)) return Error(error_text(EINVAL));
  const std::string leaf(name);
  constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
  struct statx sx {};
  // Opening is itself the test for a folder. A stat followed by an open could describe one entry
  // and count the contents of another.
  const int fd = ::openat(folder.descriptor(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Not a folder (ENOTDIR), or a link (ELOOP): described as the entry itself.
    if (errno != ENOTDIR && errno != ELOOP) return Error(error_text(errno));
    if (::statx(folder.descriptor(), leaf.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &sx) != 0)
      return Error(error_text(errno));
    return fingerprint_of(sx);
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return Error(error_text(err));
  }
  DirCloser closer{dir};
  // The empty name with AT_EMPTY_PATH describes the open descriptor itself, not whatever stands at
  // `name` by now.
  if (::statx(fd, "", AT_EMPTY_PATH, kWanted, &sx) != 0) return Error(error_text(errno));
  EntryFingerprint print = fingerprint_of(sx);
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      // Unlike read_folder_records, a read error here fails the whole call: a partial count would
      // look like a changed folder when fingerprints are compared.
      if (errno != 0) return Error(error_text(errno));
      break;
    }
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) ++print.entries;
  }
  return print;
}

DiskStatus rename_in(const OpenedFile& from_folder, std::string_view from_name, const OpenedFile& to_folder,
                     std::string_view to_name) {
  if (internal::holds_nul(from_name) || internal::holds_nul(to_name)) return nul_error();
  if (!is_single_name(from_name) || !is_single_name(to_name)) return disk_error(EINVAL);
  // The hook is asked only once both names have passed, so a bad name gives its own error even
  // while a fault is set.
  if (int code = injected("rename", joined(from_folder, from_name))) return disk_error(code);
  const std::string from(from_name), to(to_name);
  const int from_fd = from_folder.descriptor(), to_fd = to_folder.descriptor();
  // The descriptors may belong to the same folder or to two; across file systems the call fails
  // with EXDEV, which is returned as it is.
  if (::renameat2(from_fd, from.c_str(), to_fd, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
  if (errno != EINVAL) return disk_error(errno);
  // As rename_no_replace: a file system that cannot promise "no replace" is tested first.
  struct stat st {};
  if (::fstatat(to_fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return disk_error(EEXIST);
  if (::renameat(from_fd, from.c_str(), to_fd, to.c_str()) != 0) return disk_error(errno);
  return std::nullopt;
}

}  // namespace tarvo::platform
