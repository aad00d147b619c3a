// One folder's listing for the walks over shared folders: each entry's name, whether it
// is a link, and what it is once links are followed, plus the folder's own identity
// (device and inode). A walk that follows links keeps the identity of every folder on its
// current path, so that a link back to one of them cannot make it run for ever.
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

}  // namespace tarvo::platform
