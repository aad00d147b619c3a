/*
 * Builds a ZIP archive without ZIP64 in the memory buffer out_, one entry after another.
 * start_entry closes the entry before it and appends a local header with blank sums, write feeds
 * data through the packer into out_, and end_entry fills in the sums. finish then appends the
 * central directory and end record from entries_ and gives the buffer away. At most one entry is
 * open, the last in entries_, and packer_ is set just while it is. Failures that may leave half an
 * entry behind set broken_, after which calls are refused.
 */
#include "zip/archive_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/plain_text.h"
#include "zip/internal/codec.h"
#include "zip/internal/compression_libraries.h"
#include "zip/internal/records.h"

namespace tarvo::zip {
namespace {

using namespace internal;

constexpr uint64_t kMax32 = 0xFFFFFFFF;
constexpr size_t kMaxEntries = 0xFFFF;
// Made by Unix (3), format version 6.3, the first to name Zstandard.
constexpr uint16_t kVersionMadeBy = (3 << 8) | 63;
// The Unix mode goes in the upper 16 bits: a regular file with rw-r--r--, and below a folder with
// rwxr-xr-x.
constexpr uint32_t kFileAttributes = 0100644u << 16;
constexpr uint32_t kFolderAttributes = (040755u << 16) | 0x10;  // 0x10: the MS-DOS folder bit

// The result is the format version times ten, so 20 means 2.0. A folder needs 2.0 even when
// stored.
uint16_t version_needed(uint16_t method, bool folder) {
  if (folder) return 20;
  switch (method) {
    case kStored: return 10;
    case kBzip2: return 46;
    case kZstd: return 63;
    default: return 20;
  }
}

// MS-DOS time and date of a UTC moment, clamped to the years 1980 to 2107.
void to_dos(int64_t unix_seconds, uint16_t& dos_time, uint16_t& dos_date) {
  using namespace std::chrono;
  constexpr int64_t kEarliest = 315532800;  // 1980-01-01T00:00:00Z
  constexpr int64_t kLatest = 4354819198;   // 2107-12-31T23:59:58Z
  int64_t t = std::clamp(unix_seconds, kEarliest, kLatest);
  sys_seconds tp{seconds{t}};
  sys_days day = floor<days>(tp);
  year_month_day ymd{day};
  hh_mm_ss hms{tp - day};
  // Hours, minutes and two-second steps take 5, 6 and 5 bits, so an odd second rounds down:
  // 14:30:21 gives 14<<11 | 30<<5 | 10 = 29642. The date below packs the years since 1980, month
  // and day: 2024-03-05 gives 44<<9 | 3<<5 | 5 = 22629.
  dos_time = static_cast<uint16_t>(hms.hours().count() << 11 | hms.minutes().count() << 5 | hms.seconds().count() / 2);
  dos_date = static_cast<uint16_t>((static_cast<int>(ymd.year()) - 1980) << 9 | static_cast<unsigned>(ymd.month()) << 5 |
                                   static_cast<unsigned>(ymd.day()));
}

}  // namespace

// Defined here because destroying packer_ needs the complete Packer type.
ArchiveWriter::ArchiveWriter() = default;
ArchiveWriter::~ArchiveWriter() = default;

Result<void> ArchiveWriter::check_usable() const {
  if (broken_) return Error("Archiv nach einem frueheren Fehler unvollstaendig");
  if (finished_) return Error("Archiv ist bereits abgeschlossen");
  return {};
}

// A half-written entry cannot be taken back, so after a failure the writer only refuses.
Result<void> ArchiveWriter::fail(std::string text) {
  broken_ = true;
  packer_.reset();
  return Error(std::move(text));
}

Result<void> ArchiveWriter::start_entry(std::string_view name, const EntryOptions& options) {
  if (auto usable = check_usable(); !usable.ok()) return usable;
  if (!is_supported_method(options.method))
    return Error(fmt::format("Kompressionsmethode {} wird nicht unterstuetzt", options.method));
  if (name.empty()) return Error("Eintragsname fehlt");
  if (name.size() > 0xFFFF) return Error(fmt::format("Eintragsname zu lang ({} Bytes)", name.size()));
  // Comes after the argument checks, so a refused method or name leaves the current entry open for
  // more data.
  if (auto ended = end_entry(); !ended.ok()) return fail(ended.error());
  if (entries_.size() >= kMaxEntries) return Error("Zu viele Eintraege fuer ein Archiv ohne ZIP64");
  if (out_.size() > kMax32) return Error("Archiv ist zu gross fuer ein Archiv ohne ZIP64");

  // Started before any header byte is written, so a failure here leaves the archive intact and
  // need not go through fail.
  auto packer = std::make_unique<Packer>(options.method);
  if (auto started = packer->start(); !started.ok()) return started;

  Entry e;
  e.name = std::string(name);
  e.method = options.method;
  // Names beyond ASCII are taken to be UTF-8 and marked so; other readers assume CP437.
  e.flags = platform::is_ascii(name) ? 0 : kFlagUtf8Name;
  to_dos(options.modified.value_or(platform::unix_seconds()), e.dos_time, e.dos_date);
  // Taken before the header is appended: end_entry patches relative to it and the central
  // directory stores it.
  e.local_header_offset = out_.size();

  // CRC and sizes are left zero and filled in when the entry ends.
  put32(out_, kLocalHeaderSig);
  put16(out_, version_needed(e.method, e.name.back() == '/'));
  put16(out_, e.flags);
  put16(out_, e.method);
  put16(out_, e.dos_time);
  put16(out_, e.dos_date);
  put32(out_, 0);
  put32(out_, 0);
  put32(out_, 0);
  put16(out_, static_cast<uint16_t>(e.name.size()));
  // No extra field, so the data begins right after the name; end_entry relies on that.
  put16(out_, 0);
  out_ += e.name;

  entries_.push_back(std::move(e));
  packer_ = std::move(packer);
  return {};
}

Result<void> ArchiveWriter::write(std::string_view data) {
  if (auto usable = check_usable(); !usable.ok()) return usable;
  if (!packer_) return Error("Kein Eintrag begonnen");
  Entry& e = entries_.back();
  // Checked before anything changes, so an oversized piece is refused whole and the entry stays
  // usable. At 4294967290 bytes, 10 more would make 4294967300, past the limit of 4294967295.
  if (e.uncompressed_size + data.size() > kMax32)
    return Error(fmt::format("'{}' ist zu gross fuer ein Archiv ohne ZIP64", e.name));
  // Continues from the previous value over the unpacked bytes, so splitting the data into several
  // writes gives the same sum.
  e.crc32 = static_cast<uint32_t>(internal::zlib().crc32_z(e.crc32, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  e.uncompressed_size += data.size();
  if (auto fed = packer_->feed(data, out_); !fed.ok()) return fail(fed.error());
  return {};
}

Result<void> ArchiveWriter::end_entry() {
  // Having no open entry counts as success, which lets start_entry and finish call this
  // unconditionally.
  if (!packer_) return {};
  auto packer = std::move(packer_);
  // Must run before the size is measured, as it may still append packed bytes.
  if (auto done = packer->finish(out_); !done.ok()) return done;
  Entry& e = entries_.back();
  // For an entry at offset 0 named a.txt the data starts at 30 + 5 = 35; if out_ now holds 135
  // bytes, the packed size is 100.
  uint64_t data_start = e.local_header_offset + kLocalHeaderSize + e.name.size();
  e.compressed_size = out_.size() - data_start;
  if (e.compressed_size > kMax32) return Error(fmt::format("'{}' ist zu gross fuer ein Archiv ohne ZIP64", e.name));
  // The CRC, packed size and unpacked size stand 14, 18 and 22 bytes into the local header, where
  // start_entry wrote zeros.
  set32(out_, e.local_header_offset + 14, e.crc32);
  set32(out_, e.local_header_offset + 18, static_cast<uint32_t>(e.compressed_size));
  set32(out_, e.local_header_offset + 22, static_cast<uint32_t>(e.uncompressed_size));
  return {};
}

Result<std::string> ArchiveWriter::finish() {
  if (auto usable = check_usable(); !usable.ok()) return Error(usable.error());
  if (auto ended = end_entry(); !ended.ok()) return Error(fail(ended.error()).error());
  // Set before the directory is appended, so no later call can add entries behind it, even if the
  // size check below fails.
  finished_ = true;

  uint64_t cd_offset = out_.size();
  for (const Entry& e : entries_) {
    bool folder = e.name.back() == '/';
    put32(out_, kCentralHeaderSig);
    put16(out_, kVersionMadeBy);
    put16(out_, version_needed(e.method, folder));
    put16(out_, e.flags);
    put16(out_, e.method);
    put16(out_, e.dos_time);
    put16(out_, e.dos_date);
    put32(out_, e.crc32);
    put32(out_, static_cast<uint32_t>(e.compressed_size));
    put32(out_, static_cast<uint32_t>(e.uncompressed_size));
    put16(out_, static_cast<uint16_t>(e.name.size()));
    put16(out_, 0);  // extra field
    put16(out_, 0);  // comment
    put16(out_, 0);  // disk
    put16(out_, 0);  // internal attributes
    put32(out_, folder ? kFolderAttributes : kFileAttributes);
    put32(out_, static_cast<uint32_t>(e.local_header_offset));
    out_ += e.name;
  }
  uint64_t cd_size = out_.size() - cd_offset;
  // The directory's size is known only once it is written; both values must fit the 32-bit fields
  // below.
  if (cd_offset > kMax32 || cd_size > kMax32) return Error("Archiv ist zu gross fuer ein Archiv ohne ZIP64");

  put32(out_, kEndSig);
  put16(out_, 0);
  put16(out_, 0);
  // Entries on this disk, then in total. The cast loses nothing, as start_entry stops at
  // kMaxEntries.
  put16(out_, static_cast<uint16_t>(entries_.size()));
  put16(out_, static_cast<uint16_t>(entries_.size()));
  put32(out_, static_cast<uint32_t>(cd_size));
  put32(out_, static_cast<uint32_t>(cd_offset));
  // No comment, so the end record is the last 22 bytes; an archive without entries consists of
  // these alone.
  put16(out_, 0);
  return std::move(out_);
}

}  // namespace tarvo::zip
