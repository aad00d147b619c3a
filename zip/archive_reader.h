// Reading a ZIP archive held whole in memory: the end record (ZIP64 too), the central
// directory, each member's local header and its data, unpacked with a CRC-32 check.
// Invariants: the member list is the central directory's, in its order, and never
// changes; member names are the stored bytes, compared exactly. Nothing is unpacked past
// the archive's member size cap (the bomb guard). Failures of the archive as a whole
// come from open_*; a damaged, encrypted or foreign-method member fails only itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"

namespace tarvo::zip {

// No member is unpacked to more than this many bytes.
inline constexpr uint64_t kMaxMemberSize = uint64_t{512} * 1024 * 1024;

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
  //   "Zentralverzeichnis beschaedigt (Eintrag {})" / "ZIP64-Angaben von Eintrag {} fehlen"
  //     with the entry's position from 0.
  // `max_member_size` is the bomb cap; only tests pass less than the default.
  static Result<Archive> open_memory(std::string bytes, uint64_t max_member_size = kMaxMemberSize);

  // The same for the whole content of a file. A file that cannot be read gives the
  // system's text unchanged (platform::read_file); callers that must tell that apart from
  // a damaged archive read the file themselves and call open_memory.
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
  Result<std::string> read(const Member& member) const;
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

  std::shared_ptr<const std::string> bytes_;
  std::vector<MemberInfo> members_;
  std::unordered_map<std::string, size_t> first_by_name_;
  uint64_t max_member_size_ = kMaxMemberSize;
};

}  // namespace tarvo::zip
