/*
 * Answers from an opened file's descriptor alone; its real path only tells the fault seam which
 * file is meant, and the seam is asked before the read or the fstat.
 */
#include "platform/opened_reads.h"
#include "platform/system_error.h"

#include "platform/internal/io_fault.h"
#include "platform/internal/write_all.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvo::platform {

Result<std::string> read_opened_range(const OpenedFile& file, uint64_t offset, size_t length) {
  if (file.kind() == OpenedKind::kOther) return Error("Not a regular file");
  if (internal::io_fault("read", file.real_path())) return Error(std::string(internal::kSimulatedFailure));
  // The whole `length` is allocated before reading, even when the file holds far less.
  std::string bytes(length, '\0');
  Result<size_t> filled = internal::read_all_at(file.descriptor(), bytes.data(), length, static_cast<off_t>(offset));
  if (!filled) return filled.failure();
  // Without the cut a short read would end in zero bytes: 100 bytes asked at offset 950 of a
  // 1000-byte file give 50.
  bytes.resize(*filled);
  return bytes;
}

Result<OpenedMetadata> opened_metadata(const OpenedFile& file) {
  if (internal::io_fault("stat", file.real_path())) return Error(std::string(internal::kSimulatedFailure));
  struct stat st {};
  if (::fstat(file.descriptor(), &st) != 0) return system_error(errno);
  OpenedMetadata meta;
  meta.size = static_cast<uint64_t>(st.st_size);
  meta.modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  meta.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return meta;
}

}  // namespace tarvo::platform
