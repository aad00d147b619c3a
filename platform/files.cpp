#include "platform/files.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/internal/private_mode.h"
#include "platform/internal/private_open.h"
#include "platform/internal/scratch_write.h"
#include "platform/internal/write_all.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace tarvo::platform {
namespace {

std::mutex g_fault_mutex;
IoFaultHook g_fault_hook;

bool fault(std::string_view op, const std::string& path) { return internal::io_fault(op, path); }

Error simulated() { return Error(std::string(internal::kSimulatedFailure)); }
Error nul_in_path() { return Error(std::string(internal::kNulInPath)); }

Result<void> write_fd_file(const std::string& path, std::string_view bytes, bool sync) {
  auto opened =
      internal::open_by_path(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, internal::creation_mode(path, 0644));
  if (!opened) return opened.failure();
  const int fd = *opened;
  auto written = internal::write_all_at(fd, bytes, 0);
  if (written && sync && ::fsync(fd) != 0) written = system_error(errno);
  if (::close(fd) != 0 && written) written = system_error(errno);
  return written;
}

}  // namespace

bool internal::io_fault(std::string_view op, const std::string& path) {
  std::lock_guard lock(g_fault_mutex);
  return g_fault_hook && g_fault_hook(op, path);
}

void set_io_fault_for_testing(IoFaultHook hook) {
  std::lock_guard lock(g_fault_mutex);
  g_fault_hook = std::move(hook);
}

Result<std::string> read_file(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("read", path)) return simulated();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; such files are refused below.
  auto opened = internal::open_by_path(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (!opened) return opened.failure();
  const int fd = *opened;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    if (err == EINVAL) return Error("Not a regular file");
    return system_error(err);
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return system_error(err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<void> write_file(const std::string& path, std::string_view bytes, bool flush_to_disk) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("write", path)) return simulated();
  return write_fd_file(path, bytes, flush_to_disk);
}

namespace {

// Opens the folder `path` lies in (links on the way followed, as any path is, except
// below a private folder) and writes the file's name there through the scratch write.
Result<void> replace_by_path(const std::string& path, std::string_view bytes, internal::ModeRule mode) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("replace", path)) return simulated();
  if (auto place = internal::private_place_of(path)) {
    if (!*place) return place->failure();
    // The rename puts a file of the user's own in place of whatever had the name.
    Result<FileIdentity> written = internal::write_through_scratch(
        {.folder = (*place)->folder.fd(), .name = (*place)->name, .bytes = bytes, .mode = mode, .seam_path = path});
    if (!written) return written.failure();
    return {};
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return system_error(EISDIR);
  int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return system_error(errno);
  Result<FileIdentity> written =
      internal::write_through_scratch({.folder = dirfd, .name = name, .bytes = bytes, .mode = mode, .seam_path = path});
  ::close(dirfd);
  if (!written) return written.failure();
  return {};
}

}  // namespace

Result<void> replace_file_atomically(const std::string& path, std::string_view bytes) {
  // In a private folder no wider mode is kept: the file is the owner's alone afterwards.
  const bool private_file = !internal::private_root_of(path).empty();
  return replace_by_path(path, bytes, private_file ? internal::ModeRule::kPrivate : internal::ModeRule::kKeepReplaced);
}

Result<void> replace_private_file(const std::string& path, std::string_view bytes) {
  return replace_by_path(path, bytes, internal::ModeRule::kPrivate);
}

namespace {

// A name to hand to the *at calls: below a private folder its place, opened by the rule of
// private_folder.h; elsewhere the path from the working folder.
struct NameAt {
  std::optional<internal::PrivatePlace> place;
  std::string path;
  int folder() const { return place ? place->folder.fd() : AT_FDCWD; }
  const char* name() const { return place ? place->name.c_str() : path.c_str(); }
};

Result<NameAt> name_at(const std::string& path) {
  NameAt at;
  if (auto place = internal::private_place_of(path)) {
    if (!*place) return place->failure();
    at.place = std::move(**place);
  } else {
    at.path = path;
  }
  return at;
}

}  // namespace

Result<void> rename_file(const std::string& from, const std::string& to) {
  if (internal::holds_nul(from) || internal::holds_nul(to)) return nul_in_path();
  if (fault("rename", from)) return simulated();
  auto source = name_at(from);
  if (!source) return source.failure();
  auto target = name_at(to);
  if (!target) return target.failure();
  if (::renameat(source->folder(), source->name(), target->folder(), target->name()) != 0) return system_error(errno);
  return {};
}

Result<void> remove_file(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("remove", path)) return simulated();
  auto at = name_at(path);
  if (!at) return at.failure();
  if (::unlinkat(at->folder(), at->name(), 0) != 0) return system_error(errno);
  return {};
}

Result<void> check_appendable(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("append", path)) return simulated();
  auto opened =
      internal::open_by_path(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, internal::creation_mode(path, 0644));
  if (!opened) return opened.failure();
  ::close(*opened);
  return {};
}

Result<void> create_file_if_missing(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("write", path)) return simulated();
  // O_NONBLOCK: an existing FIFO is opened without waiting for a reader, and left alone.
  auto opened = internal::open_by_path(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                       internal::creation_mode(path, 0644));
  if (!opened) {
    // A link or another user's file in a private folder is no file to leave as it is.
    if (opened.error_kind() == ErrorKind::kNotOwn) return opened.failure();
    // Something that cannot be opened for writing (a folder, a file without write
    // permission) has the name: nothing is created, which is all this promises.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return {};
    return opened.failure();
  }
  ::close(*opened);
  return {};
}

Result<void> create_directories(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("mkdir", path)) return simulated();
  std::error_code ec;
  const std::string root = internal::private_root_of(path);
  if (root.empty()) {
    std::filesystem::create_directories(path, ec);
    if (ec && !is_directory(path)) return Error(ec.message());
    return {};
  }
  if (auto refused = internal::private_folder_refusal(root)) return *refused;
  // Each folder missing on the way to the private one, and the private one, is made 0700:
  // with a default ACL above (setfacl -d -m u:other:rwx ~), a folder asked for with group
  // write gets the other user's entry in effect, since the umask then does not apply; with
  // 0700 the mask leaves it nothing. A folder that exists keeps its modes.
  bool made = false;
  for (size_t end = root.find('/', 1); end != std::string::npos; end = root.find('/', end + 1)) {
    if (::mkdir(root.substr(0, end).c_str(), 0700) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return system_error(errno);
    }
  }
  // Whenever a folder on the way is made, the way is judged as it is now, before the
  // private folder is made in it and anything there is opened: a folder someone made
  // meanwhile is seen as it is. Once trusted, nobody else can change the way after.
  struct stat st {};
  const bool missing = ::lstat(root.c_str(), &st) != 0 && errno == ENOENT;
  if (made || missing) {
    if (auto refused = internal::judge_way_after_making(root)) return *refused;
  }
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return system_error(errno);
  // Below it each is made and entered from the one above, never through a link, and must
  // be the user's own (private_folder.h).
  auto opened = internal::open_marked_folder(root);
  if (!opened) return opened.error_kind() == ErrorKind::kNotFolder ? system_error(EEXIST) : opened.failure();
  Descriptor folder = std::move(*opened);
  const std::string folded = internal::folded_path(path);
  for (size_t at = root.size() + 1; at < folded.size();) {
    size_t end = folded.find('/', at);
    if (end == std::string::npos) end = folded.size();
    const std::string name = folded.substr(at, end - at);
    if (name == "..") return system_error(EINVAL);
    if (::mkdirat(folder.fd(), name.c_str(), 0700) != 0 && errno != EEXIST) return system_error(errno);
    internal::PrivatePlace place{std::move(folder), name, folded.substr(0, end)};
    auto next = internal::open_in_place(place, O_RDONLY | O_DIRECTORY, 0);
    if (!next) return next.error_kind() == ErrorKind::kNotFolder ? system_error(EEXIST) : next.failure();
    folder = Descriptor(*next);
    at = end + 1;
  }
  return {};
}

bool path_exists(const std::string& path) {
  if (internal::holds_nul(path)) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  if (internal::holds_nul(path)) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileStamp> file_stamp(const std::string& path) {
  auto stamp = query_file_stamp(path);
  if (!stamp) return std::nullopt;
  return *stamp;
}

namespace {

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = static_cast<uint64_t>(st.st_size);
  s.inode = static_cast<uint64_t>(st.st_ino);
  return s;
}

}  // namespace

Result<FileStamp> query_file_stamp(const std::string& path) {
  if (internal::holds_nul(path)) return nul_in_path();
  if (fault("stat", path)) return simulated();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return system_error(errno);
  return stamp_of(st);
}

Result<std::optional<FileStamp>> query_file_stamp_if_present(const std::string& path) {
  if (internal::holds_nul(path)) return std::optional<FileStamp>();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::optional<FileStamp>();
  if (fault("stat", path)) return simulated();
  return std::optional<FileStamp>(stamp_of(st));
}

}  // namespace tarvo::platform
