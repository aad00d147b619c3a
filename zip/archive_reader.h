// Reading a ZIP archive, held in memory or read from an opened file by seeking: the end
// record (ZIP64 too), the central directory, each member's local header and its data,
// unpacked with a CRC-32 check, whole or as a stream of pieces. From a file only the end
// records, the directory and the members asked for are read, so a document of gigabytes
// costs what its small members cost.
// Invariants: the member list is the central directory's, in its order, and never
// changes; member names are the stored bytes, compared exactly. Nothing is unpacked past
// the archive's member size cap (the bomb guard), and no directory is held past
// kMaxDirectoryEntries and kMaxDirectoryBytes. Failures of the archive as a whole come
// from open_*; a damaged, encrypted or foreign-method member fails only itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::zip {

namespace internal {
class Source;
}

// No member is unpacked to more than this many bytes.
inline constexpr uint64_t kMaxMemberSize = uint64_t{512} * 1024 * 1024;

// The central directory is read whole and kept as a list; it may hold at most this many
// entries and bytes. Office documents hold tens to a few thousand members; a directory
// past these is refused before it is read, so its size, which comes from the file, never
// becomes an allocation.
inline constexpr uint64_t kMaxDirectoryEntries = 100'000;
inline constexpr uint64_t kMaxDirectoryBytes = uint64_t{16} * 1024 * 1024;

// What the central directory says of one member (ZIP64 sizes and offset already applied).
struct MemberInfo {
  std::string name;                // as stored, not converted
  uint16_t method = 0;             // compression method number, possibly unsupported
  uint16_t flags = 0;              // general-purpose bit flags
  uint16_t dos_time = 0;           // modification time and date, MS-DOS format
  uint16_t dos_date = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;  // declared; the data may claim otherwise
  uint32_t external_attributes = 0;
  uint64_t local_header_offset = 0;

  bool is_encrypted() const;
  bool is_directory() const;  // the name ends with "/"
};

// A member that passed the open checks: its local header is sound, it is not encrypted
// and its method is one of the four. Valid only with the Archive it came from.
struct Member {
  size_t index = 0;
  MemberInfo info;
  uint64_t data_offset = 0;  // where its packed data starts in the archive
};

class Archive {
 public:
  // Parses the end record and the central directory of `bytes`, which the Archive keeps.
  // Errors (all about the archive as a whole):
  //   "Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)"
  //   "Mehrteilige ZIP-Archive werden nicht unterstuetzt"
  //   "ZIP64-Endesatz beschaedigt"
  //   "Zentralverzeichnis liegt ausserhalb der Datei"
  //   "Zentralverzeichnis zu gross ({} Eintraege, {} Bytes; hoechstens {} Eintraege und {}
  //     Bytes)" with what the end record claims and the two caps
  //   "Zentralverzeichnis beschaedigt (Eintrag {})" / "ZIP64-Angaben von Eintrag {} fehlen"
  //     with the entry's position from 0.
  // `max_member_size` is the bomb cap; only tests pass less than the default.
  static Result<Archive> open_memory(std::string bytes, uint64_t max_member_size = kMaxMemberSize);

  // The same for a file opened through the safe open, read through its descriptor by
  // position (never by its path again): its length now, the end records near its end, the
  // central directory; members later, as they are opened and read. `file` must outlive the
  // Archive and everything read through it. Further error: "Lesefehler: {}" with the
  // system's text when a read fails; "Not a regular file" (the system's wording) for a
  // folder, FIFO or device.
  static Result<Archive> open_opened(const platform::OpenedFile& file, uint64_t max_member_size = kMaxMemberSize);

  // The same for the file at `path`, opened for reading and held by the Archive. A file
  // that cannot be opened gives the system's text unchanged.
  static Result<Archive> open_file(const std::string& path, uint64_t max_member_size = kMaxMemberSize);

  // Number of members (central directory entries).
  size_t size() const { return members_.size(); }
  // The central directory's record of member `index` (< size()).
  const MemberInfo& info(size_t index) const { return members_[index]; }
  // Position of the first member with exactly this name, or nothing.
  std::optional<size_t> find(std::string_view name) const;

  // Checks member `index` before reading. Errors:
  //   "Eintrag {} existiert nicht" (index out of range)
  //   "Lokaler Kopf von '{}' beschaedigt"
  //   "Lokaler Kopf von '{}' nicht lesbar: {}" (from a file: the system's text)
  //   "Daten von '{}' reichen ueber das Dateiende hinaus"
  //   "'{}' ist verschluesselt"
  //   "Kompressionsmethode {} von '{}' wird nicht unterstuetzt"
  Result<Member> open(size_t index) const;
  // The same for the first member with this name; "Eintrag nicht gefunden: {}" when none.
  Result<Member> open_by_name(std::string_view name) const;

  // The member's unpacked bytes. Errors:
  //   "Entpackt zu gross: '{}' ({} Bytes, hoechstens {} erlaubt)" (declared size over the
  //     cap; nothing is allocated)
  //   "Entpackt zu gross: '{}' (mehr als {} Bytes)" (the data inflates past the cap)
  //   "Daten von '{}' beschaedigt: {}" with the codec's words
  //   "Groesse von '{}' stimmt nicht ({} statt {} Bytes)" (actual, declared)
  //   "Pruefsumme von '{}' stimmt nicht (CRC-32)"
  //   "Daten von '{}' reichen ueber das Dateiende hinaus" (from a file that shrank)
  //   "Daten von '{}' nicht lesbar: {}" (from a file: the system's text)
  Result<std::string> read(const Member& member) const;

  // The same bytes handed to `take` in order, in pieces of at most a few hundred KiB, as
  // they are unpacked; the packed data is read from the file a part at a time. The same
  // checks and errors as read, but the size and the CRC-32 are known only at the end: a
  // caller keeps nothing of a read that fails.
  using Take = std::function<void(std::string_view piece)>;
  Result<void> read_pieces(const Member& member, const Take& take) const;
  // open_by_name, then read.
  Result<std::string> read_by_name(std::string_view name) const;

  uint64_t max_member_size() const { return max_member_size_; }
  // Lowers the cap for every later read to `cap` when that is below it; never raises it.
  // A caller that knows what the members declare can keep a member that lies about its
  // size from unpacking far past the largest honest one.
  void lower_member_cap(uint64_t cap) {
    if (cap < max_member_size_) max_member_size_ = cap;
  }

 private:
  Archive() = default;

  static Result<Archive> open_source(std::shared_ptr<const internal::Source> source, uint64_t max_member_size);

  std::shared_ptr<const internal::Source> source_;
  std::vector<MemberInfo> members_;
  std::unordered_map<std::string, size_t> first_by_name_;
  uint64_t max_member_size_ = kMaxMemberSize;
};

}  // namespace tarvo::zip
