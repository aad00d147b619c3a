// The safe open: the one way a tool reaches a file in a shared folder. A path is opened
// first and judged afterwards on what was really opened, so that no link swapped between
// a check and the open can lead anywhere else: the caller reads (or, later, writes) the
// descriptor it judged, never the path again. What decides is `real_path`, the place the
// kernel reports for the open descriptor (/proc/self/fd), every link resolved.
//
// Why open-then-ask rather than openat2 with RESOLVE_BENEATH from the share's folder:
// shared folders hold absolute links that stay inside them, and a shared folder may itself
// be reached through a link; RESOLVE_BENEATH refuses both. It would also not say where the
// file finally lies, which the level needs anyway. Magic links (/proc/self/fd/N,
// /proc/PID/root) are refused while opening with openat2's RESOLVE_NO_MAGICLINKS where the
// kernel has it; without it they are still judged by their real path like any link.
// Hard links cannot be told apart from the file they share: every name is the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_walk.h"
#include "platform/result.h"

namespace tarvo::platform {

enum class OpenedKind { kFile, kDirectory, kOther };
enum class OpenFor { kReading, kReadingAndWriting };

// An open descriptor and what it is. Moves only; closes the descriptor when destroyed.
class OpenedFile {
 public:
  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile();

  // Where the opened file really lies: an absolute path, every link resolved, as the
  // kernel names the descriptor at the moment of opening.
  const std::string& real_path() const { return real_path_; }
  OpenedKind kind() const { return kind_; }
  // The size when it was opened (a folder's as the file system reports it).
  uint64_t size() const { return size_; }
  // A path that names exactly this open file ("/proc/self/fd/N"), for a library that only
  // takes paths: opening it reaches this file again, whatever its name now leads to. Valid
  // while this object lives.
  std::string descriptor_path() const;
  int descriptor() const { return fd_; }

  // Made by the functions below, which own the descriptor until they hand it over.
  OpenedFile(int fd, std::string real_path, OpenedKind kind, uint64_t size);

 private:
  int fd_ = -1;
  std::string real_path_;
  OpenedKind kind_ = OpenedKind::kOther;
  uint64_t size_ = 0;
};

// Opens the file or folder at `path`, following links (below a private folder none, and
// only the user's own is opened: platform/private_folder.h; a relative path counts from the
// working folder), for reading, or for reading and writing without truncating it (a
// folder cannot be opened for writing: "Is a directory"). A FIFO is opened without waiting
// for a writer and reported as kOther. Errors: the system's text ("No such file or
// directory", "Too many levels of symbolic links" also for a magic link, "Is a
// directory", "Permission denied", …); "file name contained an unexpected NUL byte";
// "No such file or directory" for a file removed while it was being opened; "the opened
// file has no place in the file system" when the descriptor names no path (a pipe or
// socket reached through a magic link) or /proc cannot tell.
Result<OpenedFile> open_file(const std::string& path, OpenFor access);

// A place the kernel found for a path, every link resolved, held by a descriptor that
// opens nothing there: no device is started, no FIFO waited for, no read right needed.
// So `real_path` can be judged before anything is opened, and open_located then opens
// exactly that file (the descriptor holds it): a link swapped in between leads nowhere
// else. Moves only; lets the descriptor go when destroyed.
class LocatedFile {
 public:
  LocatedFile(LocatedFile&& other) noexcept;
  LocatedFile& operator=(LocatedFile&& other) noexcept;
  LocatedFile(const LocatedFile&) = delete;
  LocatedFile& operator=(const LocatedFile&) = delete;
  ~LocatedFile();
  // As OpenedFile::real_path: where it lies, as the kernel names the descriptor.
  const std::string& real_path() const { return real_path_; }
  // Made by locate_file.
  LocatedFile(int fd, std::string real_path);

 private:
  int fd_ = -1;
  std::string real_path_;
  friend Result<OpenedFile> open_located(const LocatedFile& place, OpenFor access);
};
// Finds where `path` leads, as open_file would (a relative path counts from the working
// folder). Errors: those of open_file that come from the way there ("No such file or
// directory", "Not a directory", "Too many levels of symbolic links", "Permission denied"
// for a folder on the way, the NUL text, "the opened file has no place in the file
// system"); the rights on the file itself are asked only by open_located.
Result<LocatedFile> locate_file(const std::string& path);
// Opens the located file as open_file does; its real path is the one that was located.
// Errors: the system's text for what open_file refuses on the file itself ("Permission
// denied", "Is a directory" for writing a folder, "No such device or address" for a
// socket, …); "No such file or directory" when its last name went away meanwhile.
Result<OpenedFile> open_located(const LocatedFile& place, OpenFor access);
// Opens for reading the entry of `folder`'s listing that was listed as a regular file
// (no link), relative to the held folder and without following any link, waiting for a
// FIFO or asking for a terminal: what is opened must still be a regular file with the
// inode it was listed with, on the folder's device, else it was replaced since the
// listing and is closed unread. Its real path is the folder's joined with the name.
// Errors: "Not a regular file" for an entry not listed as one, or when something else
// stands there now; "Too many levels of symbolic links" for a link swapped in; "the file
// was replaced after it was listed"; the system's text ("Permission denied", "No such
// file or directory", …); "Invalid argument" for a name that is not one component.
Result<OpenedFile> open_listed_file(const HeldFolder& folder, const DirEntry& entry);

// Opens the entry `name` (one component, no "/", not "." or "..") of the opened folder,
// following a link there, as open_file does for a path: the result's real path says where
// it really lies. Errors as open_file, and "Invalid argument" for a bad name or a folder
// that is not one.
Result<OpenedFile> open_in(const OpenedFile& folder, std::string_view name, OpenFor access);

// Creates a new folder named `name` (one component) in the opened folder, mode `mode`
// (0755 unless given) less the umask, and opens it without following a link: an existing
// entry of that name, a link included, fails with "File exists" (kind kExists) and is
// never entered. Errors as open_file, and "Invalid argument" for a bad name or a folder
// that is not one.
Result<OpenedFile> create_folder_in(const OpenedFile& folder, std::string_view name, unsigned mode = 0755);

// The whole content of an opened regular file, read from its descriptor from the start.
// Errors: "Not a regular file" for anything else; the system's text.
Result<std::string> read_opened_file(const OpenedFile& file);

// How much read_opened_text reads at a time: small enough that a piece is still in the
// cache when it is checked, large enough that the reads cost little beside the copying.
inline constexpr size_t kOpenedTextPiece = 256 * 1024;

struct OpenedText {
  std::string bytes;
  bool well_formed_utf8 = false;
};

// The whole content of an opened regular file, as read_opened_file gives it, and whether
// it is well-formed UTF-8 (as is_valid_utf8 of platform/utf8.h answers). The file is read
// in pieces of kOpenedTextPiece and each is checked right after it arrived; a character
// cut at a piece's end is checked with the next piece. Once a bad sequence is found the
// rest is read without checking. Errors as read_opened_file.
Result<OpenedText> read_opened_text(const OpenedFile& file);

}  // namespace tarvo::platform
