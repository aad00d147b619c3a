// A small file that one process keeps open and rewrites in place for every update (a
// statistic written many times a second): one positioned write at the start, no
// truncation and no close, so the file system never has to flush it early. Other
// processes may write or replace the same file meanwhile; the holder notices that by the
// file's stamp (inode, size, modification time) and reads it again before its next
// write. A crash of the holder loses at most the update it was writing.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/result.h"

namespace tarvo::platform {

class KeptFile {
 public:
  KeptFile() = default;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile();

  // Whether `path` still names the file this holder wrote last and nobody wrote it since:
  // the same inode, and the size and modification time that our last write left. False
  // when nothing is open, the path is gone or names another file, or another writer
  // changed it (a write in the same clock tick of the file system that keeps the size
  // can go unnoticed; the last writer wins then, as without this holder).
  bool unchanged_since_last_write(const std::string& path) const;

  // (Re)opens `path` for reading and writing, creating it when missing (0644 less the
  // umask; 0600 in a private folder, platform/private_folder.h), following links as an
  // ordinary open does (below a private folder none), never truncating, and gives its
  // whole content. Errors: "Not a regular file"; the system's text; the refusals of a
  // private folder. The fault seam is asked as "read" with the path.
  Result<std::string> open_and_read(const std::string& path);

  // Writes `bytes` at the start of the open file with one positioned write; whatever lay
  // beyond `bytes` stays (the caller pads to `size()` when it needs the old tail
  // covered). Errors: "the file is not open"; the system's text. The fault seam is asked
  // as "write" with the path given to open_and_read.
  Result<void> write_at_start(std::string_view bytes);

  // Closes the file; the next unchanged_since_last_write answers false.
  void close();

  // The open file's length as last seen (after open_and_read or the last write).
  uint64_t size() const { return stamp_.size; }

 private:
  int fd_ = -1;
  std::string path_;
  FileStamp stamp_;
};

}  // namespace tarvo::platform
