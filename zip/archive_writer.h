// Building a new ZIP archive in memory, entry by entry, each with its own compression
// method at that method's default level. Each entry gets the time it is given (or the
// current one) and default attributes (a file readable by all, or a folder when the name
// ends with "/"); no comments, no extra fields. Sizes and CRC-32 go into the local
// header, so no data descriptors are written. No ZIP64 records: an entry or archive of
// 4 GiB or more, or more than 65,535 entries, is an error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "zip/method.h"

namespace tarvo::zip {

namespace internal {
class Packer;
}

struct EntryOptions {
  uint16_t method = kDeflated;
  // Modification time in Unix seconds (UTC); nothing means the clock's time at
  // start_entry. Times before 1980 are written as 1980-01-01 00:00:00, the earliest
  // the format can hold; odd seconds are rounded down.
  std::optional<int64_t> modified;
};

class ArchiveWriter {
 public:
  ArchiveWriter();
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Ends the entry before (if any) and starts a new one. Errors:
  //   "Kompressionsmethode {} wird nicht unterstuetzt"
  //   "Eintragsname fehlt" / "Eintragsname zu lang ({} Bytes)"
  //   "Zu viele Eintraege fuer ein Archiv ohne ZIP64"
  //   "Archiv ist bereits abgeschlossen"
  //   "Archiv nach einem frueheren Fehler unvollstaendig" (any earlier error but a refused
  //     name or method leaves the writer unusable; the same holds for write and finish)
  //   and the errors of ending the entry before (see write).
  Result<void> start_entry(std::string_view name, const EntryOptions& options = {});

  // Appends `data` to the current entry and packs it at once. Errors:
  //   "Kein Eintrag begonnen"
  //   "'{}' ist zu gross fuer ein Archiv ohne ZIP64" (4 GiB or more, unpacked or packed)
  //   "Komprimierung nicht moeglich: {}"
  Result<void> write(std::string_view data);

  // Ends the last entry, appends the central directory and the end record and hands
  // over the archive's bytes; the writer is spent afterwards. Errors: those of ending
  // the last entry, "Archiv ist zu gross fuer ein Archiv ohne ZIP64",
  // "Archiv ist bereits abgeschlossen".
  Result<std::string> finish();

 private:
  struct Entry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t dos_time = 0;
    uint16_t dos_date = 0;
    uint32_t crc32 = 0;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint64_t local_header_offset = 0;
  };

  Result<void> check_usable() const;
  Result<void> fail(std::string text);
  Result<void> end_entry();

  std::string out_;
  std::vector<Entry> entries_;
  std::unique_ptr<internal::Packer> packer_;  // set while an entry is open
  bool finished_ = false;
  bool broken_ = false;
};

}  // namespace tarvo::zip
