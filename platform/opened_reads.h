// Reading from a file opened through the safe open (platform/safe_open.h), by its
// descriptor: part of its bytes, and its metadata now. The tools that page through large
// files read only what they need and never reach the file by its path again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/dir_walk.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::platform {

// Up to `length` bytes of the opened file from byte `offset`; fewer at the end of the
// file, none at or past it. Errors: "Not a regular file" for a FIFO, socket or device;
// the system's text otherwise ("Is a directory" for a folder). The fault seam of
// platform/files.h is asked as "read" with the opened file's real path.
Result<std::string> read_opened_range(const OpenedFile& file, uint64_t offset, size_t length);

// What the opened file's descriptor reports now: its length (a folder's as the file
// system gives it), its last modification and which file it is (device and inode, the
// same whatever name leads to it). Error: the system's text; the fault seam is
// asked as "stat" with the real path.
struct OpenedMetadata {
  uint64_t size = 0;
  std::chrono::system_clock::time_point modified;
  FileIdentity identity;
};
Result<OpenedMetadata> opened_metadata(const OpenedFile& file);

}  // namespace tarvo::platform
