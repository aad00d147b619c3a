// One folder's listing for the walks over shared folders: each entry's name, whether it
// is a link, and what it is once links are followed, plus the folder's own identity
// (device and inode). A walk that follows links keeps the identity of every folder on its
// current path, so that a link back to one of them cannot make it run for ever.
// A walk may also hold each folder open (HeldFolder) and reach its entries relative to
// it: a name above it that changes meanwhile cannot move the walk elsewhere, and a folder
// entry swapped for a link after the listing is not entered. Its files are opened with
// open_listed_file (platform/safe_open.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tarvo::platform {

// What an entry is when links are followed. kMissing: a link whose target does not
// exist (or that loops on itself).
enum class EntryKind { kDirectory, kFile, kOther, kMissing };

// Which file a path leads to, whatever name it was reached by.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct DirEntry {
  std::string name;
  bool is_link = false;
  EntryKind kind = EntryKind::kOther;  // following links
  uint64_t inode = 0;                  // the entry's own, as listed (a link's, not its target's)
};

struct DirListing {
  FileIdentity identity;  // of the listed folder itself (following links)
  std::vector<DirEntry> entries;
};

// The entries of the folder at `path` (links followed to reach it), in the order the file
// system returns them, "." and ".." left out. An entry whose kind cannot be read (no
// access) is left out. Error: the system's text when the folder cannot be opened or is no
// folder (e.g. "Not a directory"); "file name contained an unexpected NUL byte" for a
// path holding a NUL byte.
Result<DirListing> list_directory(const std::string& path);

// A folder held open by a walk, with where it really lies when it was opened (a folder
// renamed elsewhere while held keeps that name: what it holds was listed there). Moves
// only; closes the descriptor when destroyed.
class HeldFolder {
 public:
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  // Where the folder really lies: an absolute path, every link resolved.
  const std::string& real_path() const { return real_path_; }
  const FileIdentity& identity() const { return identity_; }
  int descriptor() const { return fd_; }

  // Made by the functions below, which own the descriptor until they hand it over.
  HeldFolder(int fd, std::string real_path, FileIdentity identity);

 private:
  int fd_ = -1;
  std::string real_path_;
  FileIdentity identity_;
};

// Opens the folder at `path`, following links (a relative path counts from the working
// folder); its real path is the one the kernel names the descriptor by. Errors as
// list_directory ("Not a directory", "No such file or directory", the NUL text, …), and
// "the opened file has no place in the file system" when /proc cannot name it.
Result<HeldFolder> hold_folder(const std::string& path);

// Opens the folder `entry` of `parent`'s listing relative to `parent`. An entry listed as
// no link is opened without following any link, so one swapped for a link since the
// listing is refused ("Not a directory", as for a file there): its real path is the
// parent's joined with the name. A link is followed from `parent` and its real path is
// the one the kernel names; the caller judges where it lies. Errors: the system's text;
// "Invalid argument" for a name that is not one component.
Result<HeldFolder> hold_subfolder(const HeldFolder& parent, const DirEntry& entry);

// The entries of a held folder as list_directory gives them, its identity the held one.
// Error: the system's text.
Result<DirListing> list_held(const HeldFolder& folder);

}  // namespace tarvo::platform
