#include "zip/archive_reader.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/files.h"
#include "zip/internal/codec.h"
#include "zip/internal/compression_libraries.h"
#include "zip/internal/records.h"
#include "zip/method.h"

namespace tarvo::zip {
namespace {

using namespace internal;

struct EndRecord {
  uint64_t entries = 0;
  uint64_t cd_size = 0;
  uint64_t cd_offset = 0;
};

// The end record is the last 22 bytes before a comment of up to 64 KiB. Scanning back
// from the end finds the real one first even when the comment holds the signature.
std::optional<size_t> find_end_record(std::string_view b) {
  if (b.size() < kEndSize) return std::nullopt;
  size_t last = b.size() - kEndSize;
  size_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
  for (size_t pos = last + 1; pos-- > first;) {
    if (get32(b, pos) == kEndSig && pos + kEndSize + get16(b, pos + 20) <= b.size()) return pos;
  }
  return std::nullopt;
}

Result<EndRecord> read_end_record(std::string_view b) {
  auto pos = find_end_record(b);
  if (!pos) return Error("Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)");
  size_t e = *pos;
  uint32_t disk = get16(b, e + 4);
  uint32_t cd_disk = get16(b, e + 6);
  EndRecord r;
  r.entries = get16(b, e + 10);
  r.cd_size = get32(b, e + 12);
  r.cd_offset = get32(b, e + 16);

  // A ZIP64 locator right before the end record points to the ZIP64 end record, whose
  // 64-bit counts replace the saturated ones.
  if (e >= kZip64LocatorSize && get32(b, e - kZip64LocatorSize) == kZip64LocatorSig) {
    size_t loc = e - kZip64LocatorSize;
    uint64_t z = get64(b, loc + 8);
    uint32_t total_disks = get32(b, loc + 16);
    if (z > loc || loc - z < kZip64EndMinSize || get32(b, z) != kZip64EndSig) return Error("ZIP64-Endesatz beschaedigt");
    if (total_disks > 1) return Error("Mehrteilige ZIP-Archive werden nicht unterstuetzt");
    disk = get32(b, z + 16);
    cd_disk = get32(b, z + 20);
    r.entries = get64(b, z + 32);
    r.cd_size = get64(b, z + 40);
    r.cd_offset = get64(b, z + 48);
    if (r.cd_offset > z || r.cd_size > z - r.cd_offset) return Error("Zentralverzeichnis liegt ausserhalb der Datei");
    if (disk != 0 || cd_disk != 0) return Error("Mehrteilige ZIP-Archive werden nicht unterstuetzt");
    return r;
  }
  if (disk != 0 || cd_disk != 0) return Error("Mehrteilige ZIP-Archive werden nicht unterstuetzt");
  if (r.cd_offset > e || r.cd_size > e - r.cd_offset) return Error("Zentralverzeichnis liegt ausserhalb der Datei");
  return r;
}

// Applies the ZIP64 extra field: the 64-bit values follow in this order, each present
// only when its 32-bit field is saturated.
Result<void> apply_zip64_extra(std::string_view extra, MemberInfo& m, bool need_usize, bool need_csize,
                               bool need_offset, size_t index) {
  size_t p = 0;
  while (p + 4 <= extra.size()) {
    uint16_t id = get16(extra, p);
    size_t len = get16(extra, p + 2);
    if (p + 4 + len > extra.size()) break;
    if (id == kZip64ExtraId) {
      std::string_view f = extra.substr(p + 4, len);
      size_t q = 0;
      auto take = [&](uint64_t& v) {
        if (q + 8 > f.size()) return false;
        v = get64(f, q);
        q += 8;
        return true;
      };
      if ((need_usize && !take(m.uncompressed_size)) || (need_csize && !take(m.compressed_size)) ||
          (need_offset && !take(m.local_header_offset)))
        return Error(fmt::format("ZIP64-Angaben von Eintrag {} fehlen", index));
      return {};
    }
    p += 4 + len;
  }
  if (need_usize || need_csize || need_offset) return Error(fmt::format("ZIP64-Angaben von Eintrag {} fehlen", index));
  return {};
}

}  // namespace

bool MemberInfo::is_encrypted() const { return (flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0; }

bool MemberInfo::is_directory() const { return !name.empty() && name.back() == '/'; }

Result<Archive> Archive::open_memory(std::string bytes, uint64_t max_member_size) {
  Archive a;
  a.bytes_ = std::make_shared<const std::string>(std::move(bytes));
  a.max_member_size_ = max_member_size;
  std::string_view b = *a.bytes_;

  auto end = read_end_record(b);
  if (!end.ok()) return Error(end.error());
  std::string_view cd = b.substr(end->cd_offset, end->cd_size);

  // The count comes from outside: reserve no more than the directory can hold.
  a.members_.reserve(std::min<uint64_t>(end->entries, cd.size() / kCentralHeaderSize));
  size_t p = 0;
  for (uint64_t i = 0; i < end->entries; ++i) {
    if (p + kCentralHeaderSize > cd.size() || get32(cd, p) != kCentralHeaderSig)
      return Error(fmt::format("Zentralverzeichnis beschaedigt (Eintrag {})", i));
    size_t name_len = get16(cd, p + 28);
    size_t extra_len = get16(cd, p + 30);
    size_t comment_len = get16(cd, p + 32);
    size_t total = kCentralHeaderSize + name_len + extra_len + comment_len;
    if (p + total > cd.size()) return Error(fmt::format("Zentralverzeichnis beschaedigt (Eintrag {})", i));

    MemberInfo m;
    m.flags = get16(cd, p + 8);
    m.method = get16(cd, p + 10);
    m.dos_time = get16(cd, p + 12);
    m.dos_date = get16(cd, p + 14);
    m.crc32 = get32(cd, p + 16);
    uint32_t csize = get32(cd, p + 20);
    uint32_t usize = get32(cd, p + 24);
    m.external_attributes = get32(cd, p + 38);
    uint32_t offset = get32(cd, p + 42);
    m.compressed_size = csize;
    m.uncompressed_size = usize;
    m.local_header_offset = offset;
    m.name.assign(cd.substr(p + kCentralHeaderSize, name_len));
    auto z64 = apply_zip64_extra(cd.substr(p + kCentralHeaderSize + name_len, extra_len), m, usize == kSaturated32,
                                 csize == kSaturated32, offset == kSaturated32, i);
    if (!z64.ok()) return Error(z64.error());

    a.first_by_name_.emplace(m.name, a.members_.size());
    a.members_.push_back(std::move(m));
    p += total;
  }
  return a;
}

Result<Archive> Archive::open_file(const std::string& path, uint64_t max_member_size) {
  auto bytes = platform::read_file(path);
  if (!bytes.ok()) return Error(bytes.error());
  return open_memory(std::move(bytes).value(), max_member_size);
}

std::optional<size_t> Archive::find(std::string_view name) const {
  auto it = first_by_name_.find(std::string(name));
  if (it == first_by_name_.end()) return std::nullopt;
  return it->second;
}

Result<Member> Archive::open(size_t index) const {
  if (index >= members_.size()) return Error(fmt::format("Eintrag {} existiert nicht", index));
  const MemberInfo& m = members_[index];
  std::string_view b = *bytes_;
  uint64_t at = m.local_header_offset;
  if (at > b.size() || b.size() - at < kLocalHeaderSize || get32(b, at) != kLocalHeaderSig)
    return Error(fmt::format("Lokaler Kopf von '{}' beschaedigt", m.name));
  // The local header's own sizes are zero when a data descriptor follows the data; the
  // central directory's are always right, so only its name and extra lengths count here.
  uint64_t data = at + kLocalHeaderSize + get16(b, at + 26) + get16(b, at + 28);
  if (data > b.size()) return Error(fmt::format("Lokaler Kopf von '{}' beschaedigt", m.name));
  if (m.compressed_size > b.size() - data)
    return Error(fmt::format("Daten von '{}' reichen ueber das Dateiende hinaus", m.name));
  if (m.is_encrypted()) return Error(fmt::format("'{}' ist verschluesselt", m.name));
  if (!is_supported_method(m.method))
    return Error(fmt::format("Kompressionsmethode {} von '{}' wird nicht unterstuetzt", m.method, m.name));
  return Member{index, m, data};
}

Result<Member> Archive::open_by_name(std::string_view name) const {
  auto index = find(name);
  if (!index) return Error(fmt::format("Eintrag nicht gefunden: {}", name));
  return open(*index);
}

Result<std::string> Archive::read(const Member& member) const {
  const MemberInfo& m = member.info;
  if (m.uncompressed_size > max_member_size_)
    return Error(fmt::format("Entpackt zu gross: '{}' ({} Bytes, hoechstens {} erlaubt)", m.name, m.uncompressed_size,
                             max_member_size_));
  std::string_view packed = std::string_view(*bytes_).substr(member.data_offset, m.compressed_size);
  std::string out;
  std::string detail;
  switch (internal::unpack(m.method, packed, m.uncompressed_size, max_member_size_, out, detail)) {
    case internal::UnpackStatus::ok: break;
    case internal::UnpackStatus::too_large:
      return Error(fmt::format("Entpackt zu gross: '{}' (mehr als {} Bytes)", m.name, max_member_size_));
    case internal::UnpackStatus::damaged:
      return Error(fmt::format("Daten von '{}' beschaedigt: {}", m.name, detail));
  }
  if (out.size() != m.uncompressed_size)
    return Error(fmt::format("Groesse von '{}' stimmt nicht ({} statt {} Bytes)", m.name, out.size(), m.uncompressed_size));
  uLong crc = internal::zlib().crc32_z(0L, reinterpret_cast<const Bytef*>(out.data()), out.size());
  if (static_cast<uint32_t>(crc) != m.crc32) return Error(fmt::format("Pruefsumme von '{}' stimmt nicht (CRC-32)", m.name));
  return out;
}

Result<std::string> Archive::read_by_name(std::string_view name) const {
  auto member = open_by_name(name);
  if (!member.ok()) return Error(member.error());
  return read(*member);
}

}  // namespace tarvo::zip
