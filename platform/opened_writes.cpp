// The opened file's real folder, checked to still hold it, and the scratch write there.
#include "platform/opened_writes.h"

#include "platform/private_folder.h"
#include "platform/system_error.h"
#include "platform/internal/io_fault.h"
#include "platform/internal/path_text.h"
#include "platform/internal/read_link.h"
#include "platform/internal/scratch_write.h"
#include "platform/internal/write_all.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tarvo::platform {
namespace {

Error simulated() { return Error(std::string(internal::kSimulatedFailure)); }

// Closes a descriptor when it goes out of scope.
struct Fd {
  // -1 stands for no descriptor, since 0 is a valid one.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens `folder` (an absolute real path) as a folder and makes sure it is that folder: a
// component swapped for a link since it was resolved leads elsewhere, which its
// descriptor's own path then shows.
Result<int> open_real_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  // O_NOFOLLOW would guard only the last component; comparing the whole path the kernel gives for
  // the descriptor notices a link at any level. When that path cannot be read, the folder is
  // refused as well.
  auto real = internal::read_link("/proc/self/fd/" + std::to_string(fd));
  if (!real || *real != folder) {
    ::close(fd);
    return Error(std::string(kMovedWhileWriting));
  }
  return fd;
}

// Needs an absolute path. "/home/u/a.txt" gives "/home/u"; for "/a.txt" the slash is at 0 and the
// cut would leave an empty string, so the root is named outright.
std::string parent_of_real(const std::string& real) {
  const size_t slash = real.rfind('/');
  return slash == 0 ? "/" : real.substr(0, slash);
}

}  // namespace

// Compares two views of the file before writing: what the descriptor holds now, and what its name
// in the real folder leads to. Only when both are the same inode does the scratch write start.
Result<void> replace_opened_file_atomically(const OpenedFile& file, std::string_view bytes, const CopyRights* rights) {
  if (file.kind() != OpenedKind::kFile) return Error("Not a regular file");
  const std::string& real = file.real_path();
  if (internal::io_fault("replace", real)) return simulated();
  struct stat now {};
  if (::fstat(file.descriptor(), &now) != 0) return system_error(errno);
  // No name is left for this inode: it was deleted or renamed over, and writing would bring back a
  // file that somebody removed.
  if (now.st_nlink == 0) return Error(std::string(kMovedWhileWriting));

  auto opened = open_real_folder(parent_of_real(real));
  if (!opened) return opened.failure();
  // Held until the return, so the check of the name and the scratch write use the same folder even
  // if its path changes in between.
  Fd folder{*opened};
  const std::string name = real.substr(real.rfind('/') + 1);
  struct stat entry {};
  // Inode numbers are unique only within one device, so both are compared. The entry itself is
  // looked at, so a link put under the name does not pass for the file it leads to.
  if (::fstatat(folder.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || entry.st_dev != now.st_dev ||
      entry.st_ino != now.st_ino) {
    return Error(std::string(kMovedWhileWriting));
  }

  Result<FileIdentity> written = internal::write_through_scratch(
      {.folder = folder.fd, .name = name, .bytes = bytes, .rights = rights, .seam_path = real});
  if (!written) return written.failure();
  return {};
}

namespace {

// Shared by both public overloads; `rights` is null when the new file is no copy of another. The
// name is checked before the seam is asked, so a bad name gives its own error even under a
// simulated fault.
Result<void> create_new_file_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                internal::ModeRule mode, const CopyRights* rights) {
  // A system call would stop at the NUL and create a file with a shorter name than the one asked
  // for.
  if (internal::holds_nul(name)) return Error(std::string(internal::kNulInPath));
  // Only a single component stays inside the opened folder; a "/" or ".." would lead the write
  // elsewhere.
  if (folder.kind() != OpenedKind::kDirectory || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string_view::npos) {
    return system_error(EINVAL);
  }
  const std::string leaf(name);
  // The root already ends in its slash: "a" in "/" is "/a", not "//a".
  const std::string where = folder.real_path() == "/" ? "/" + leaf : folder.real_path() + "/" + leaf;
  if (internal::io_fault("write", where)) return simulated();

  // Never over an entry that appeared meanwhile (a link planted under the name included).
  Result<FileIdentity> written = internal::write_through_scratch({.folder = folder.descriptor(),
                                                                  .name = leaf,
                                                                  .bytes = bytes,
                                                                  .mode = mode,
                                                                  .rights = rights,
                                                                  .rename = internal::RenameRule::kNoReplace,
                                                                  .seam_path = where});
  if (!written) return written.failure();
  return {};
}

}  // namespace

Result<void> create_file_atomically_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                       bool owner_only) {
  return create_new_file_in(folder, name, bytes,
                            owner_only ? internal::ModeRule::kPrivate : internal::ModeRule::kKeepReplaced, nullptr);
}

Result<void> create_file_atomically_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                       const CopyRights& rights) {
  return create_new_file_in(folder, name, bytes, internal::ModeRule::kKeepReplaced, &rights);
}

Result<void> append_to_opened_file(const OpenedFile& file, std::string_view bytes) {
  if (file.kind() != OpenedKind::kFile) return Error("Not a regular file");
  if (internal::io_fault("append", file.real_path())) return simulated();
  // The length is asked afresh, so bytes added since the file was opened are kept and the new ones
  // go after them.
  struct stat now {};
  if (::fstat(file.descriptor(), &now) != 0) return system_error(errno);
  return internal::write_all_at(file.descriptor(), bytes, now.st_size);
}

Result<void> set_opened_file_mode(const OpenedFile& file, unsigned mode) {
  if (file.kind() != OpenedKind::kFile) return Error("Not a regular file");
  if (internal::io_fault("chmod", file.real_path())) return simulated();
  // Keeps the permission, set-user-ID, set-group-ID and sticky bits and drops any file type bits
  // that came along.
  mode_t wanted = static_cast<mode_t>(mode & 07777);
  // Judged by the real path, so a file reached through a link from outside is still restricted.
  // Only the bits of group and others go: 04755 becomes 04700.
  if (really_lies_in_private_folder(file.real_path())) wanted &= ~static_cast<mode_t>(077);
  if (::fchmod(file.descriptor(), wanted) != 0) return system_error(errno);
  return {};
}

Result<void> set_opened_file_length(const OpenedFile& file, uint64_t length) {
  if (file.kind() != OpenedKind::kFile) return Error("Not a regular file");
  if (internal::io_fault("truncate", file.real_path())) return simulated();
  // A `length` beyond the end makes the file longer: 100 bytes set to 150 gain 50 zero bytes.
  if (::ftruncate(file.descriptor(), static_cast<off_t>(length)) != 0) return system_error(errno);
  return {};
}

}  // namespace tarvo::platform
