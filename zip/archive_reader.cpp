#include "zip/archive_reader.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/opened_reads.h"
#include "zip/internal/codec.h"
#include "zip/internal/compression_libraries.h"
#include "zip/internal/records.h"
#include "zip/method.h"

namespace tarvo::zip {

namespace internal {

// Where an archive's bytes come from. A read gives the bytes from `offset` on, fewer than
// asked only where the bytes end; the view lives in `scratch` or in the source's own
// memory until the next read with the same scratch.
class Source {
 public:
  virtual ~Source() = default;
  uint64_t size() const { return size_; }
  virtual Result<std::string_view> read(uint64_t offset, size_t length, std::string& scratch) const = 0;

 protected:
  explicit Source(uint64_t size) : size_(size) {}

 private:
  uint64_t size_;
};

}  // namespace internal

namespace {

using namespace internal;

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::string bytes) : Source(bytes.size()), bytes_(std::move(bytes)) {}
  Result<std::string_view> read(uint64_t offset, size_t length, std::string&) const override {
    if (offset >= bytes_.size()) return std::string_view();
    return std::string_view(bytes_).substr(offset, length);
  }

 private:
  std::string bytes_;
};

// Reads by position through the descriptor; `owned` holds the file when the Archive
// opened it itself, else the caller keeps `file` alive.
class FileSource final : public Source {
 public:
  FileSource(const platform::OpenedFile* file, uint64_t size) : Source(size), file_(file) {}
  FileSource(std::unique_ptr<platform::OpenedFile> owned, uint64_t size)
      : Source(size), owned_(std::move(owned)), file_(owned_.get()) {}
  Result<std::string_view> read(uint64_t offset, size_t length, std::string& scratch) const override {
    auto bytes = platform::read_opened_range(*file_, offset, length);
    if (!bytes) return Error(bytes.error());
    scratch = std::move(bytes).value();
    return std::string_view(scratch);
  }

 private:
  std::unique_ptr<platform::OpenedFile> owned_;
  const platform::OpenedFile* file_;
};

// Packed data is read and unpacked this much at a time.
constexpr size_t kReadPart = 1024 * 1024;
// The largest ratio raw deflate reaches; beyond it a declared size is surely a lie and
// not worth reserving for.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr size_t kUnpackPiece = 256 * 1024;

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

Result<std::string_view> read_exactly(const Source& source, uint64_t offset, size_t length, std::string& scratch,
                                      const char* short_text) {
  auto bytes = source.read(offset, length, scratch);
  if (!bytes) return Error("Lesefehler: " + bytes.error());
  if (bytes->size() < length) return Error(short_text);
  return bytes;
}

// Only the file's tail is read to find the end record: the longest comment, the record
// and the ZIP64 locator that may stand before it. Positions below are the file's.
Result<EndRecord> read_end_record(const Source& source) {
  constexpr const char* kNotFound = "Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)";
  const uint64_t size = source.size();
  const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(size, kZip64LocatorSize + kEndSize + kMaxCommentSize));
  const uint64_t tail_start = size - tail_size;
  std::string scratch;
  auto tail = read_exactly(source, tail_start, tail_size, scratch, kNotFound);
  if (!tail) return Error(tail.error());
  std::string_view b = *tail;
  auto found = find_end_record(b);
  if (!found) return Error(kNotFound);
  // The search starts no more than the comment's length before the record's latest place,
  // so the 20 bytes before any record it finds lie in the tail whenever they lie in the file.
  size_t e = *found;
  const uint64_t end_at = tail_start + e;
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
    const uint64_t loc_at = tail_start + loc;
    uint64_t z = get64(b, loc + 8);
    uint32_t total_disks = get32(b, loc + 16);
    if (z > loc_at || loc_at - z < kZip64EndMinSize) return Error("ZIP64-Endesatz beschaedigt");
    std::string record_scratch;
    auto record = read_exactly(source, z, kZip64EndMinSize, record_scratch, "ZIP64-Endesatz beschaedigt");
    if (!record) return Error(record.error());
    std::string_view zr = *record;
    if (get32(zr, 0) != kZip64EndSig) return Error("ZIP64-Endesatz beschaedigt");
    if (total_disks > 1) return Error("Mehrteilige ZIP-Archive werden nicht unterstuetzt");
    disk = get32(zr, 16);
    cd_disk = get32(zr, 20);
    r.entries = get64(zr, 32);
    r.cd_size = get64(zr, 40);
    r.cd_offset = get64(zr, 48);
    if (r.cd_offset > z || r.cd_size > z - r.cd_offset) return Error("Zentralverzeichnis liegt ausserhalb der Datei");
    if (disk != 0 || cd_disk != 0) return Error("Mehrteilige ZIP-Archive werden nicht unterstuetzt");
    return r;
  }
  if (disk != 0 || cd_disk != 0) return Error("Mehrteilige ZIP-Archive werden nicht unterstuetzt");
  if (r.cd_offset > end_at || r.cd_size > end_at - r.cd_offset) return Error("Zentralverzeichnis liegt ausserhalb der Datei");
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
  return open_source(std::make_shared<MemorySource>(std::move(bytes)), max_member_size);
}

Result<Archive> Archive::open_opened(const platform::OpenedFile& file, uint64_t max_member_size) {
  // The length now, not when it was opened: the end records are found from it.
  if (file.kind() != platform::OpenedKind::kFile) return Error("Not a regular file");
  auto meta = platform::opened_metadata(file);
  if (!meta) return Error("Lesefehler: " + meta.error());
  return open_source(std::make_shared<FileSource>(&file, meta->size), max_member_size);
}

Result<Archive> Archive::open_file(const std::string& path, uint64_t max_member_size) {
  auto file = platform::open_file(path, platform::OpenFor::kReading);
  if (!file) return Error(file.error());
  if (file->kind() != platform::OpenedKind::kFile) return Error("Not a regular file");
  auto meta = platform::opened_metadata(*file);
  if (!meta) return Error("Lesefehler: " + meta.error());
  auto owned = std::make_unique<platform::OpenedFile>(std::move(file).value());
  return open_source(std::make_shared<FileSource>(std::move(owned), meta->size), max_member_size);
}

Result<Archive> Archive::open_source(std::shared_ptr<const Source> source, uint64_t max_member_size) {
  Archive a;
  a.source_ = std::move(source);
  a.max_member_size_ = max_member_size;

  auto end = read_end_record(*a.source_);
  if (!end.ok()) return Error(end.error());
  if (end->entries > kMaxDirectoryEntries || end->cd_size > kMaxDirectoryBytes)
    return Error(fmt::format("Zentralverzeichnis zu gross ({} Eintraege, {} Bytes; hoechstens {} Eintraege und {} Bytes)",
                             end->entries, end->cd_size, kMaxDirectoryEntries, kMaxDirectoryBytes));
  std::string scratch;
  auto directory = read_exactly(*a.source_, end->cd_offset, static_cast<size_t>(end->cd_size), scratch,
                                "Zentralverzeichnis liegt ausserhalb der Datei");
  if (!directory) return Error(directory.error());
  std::string_view cd = *directory;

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

std::optional<size_t> Archive::find(std::string_view name) const {
  auto it = first_by_name_.find(std::string(name));
  if (it == first_by_name_.end()) return std::nullopt;
  return it->second;
}

Result<Member> Archive::open(size_t index) const {
  if (index >= members_.size()) return Error(fmt::format("Eintrag {} existiert nicht", index));
  const MemberInfo& m = members_[index];
  const uint64_t size = source_->size();
  const uint64_t at = m.local_header_offset;
  if (at > size || size - at < kLocalHeaderSize) return Error(fmt::format("Lokaler Kopf von '{}' beschaedigt", m.name));
  std::string scratch;
  auto header = source_->read(at, kLocalHeaderSize, scratch);
  if (!header) return Error(fmt::format("Lokaler Kopf von '{}' nicht lesbar: {}", m.name, header.error()));
  std::string_view h = *header;
  if (h.size() < kLocalHeaderSize || get32(h, 0) != kLocalHeaderSig)
    return Error(fmt::format("Lokaler Kopf von '{}' beschaedigt", m.name));
  // The local header's own sizes are zero when a data descriptor follows the data; the
  // central directory's are always right, so only its name and extra lengths count here.
  uint64_t data = at + kLocalHeaderSize + get16(h, 26) + get16(h, 28);
  if (data > size) return Error(fmt::format("Lokaler Kopf von '{}' beschaedigt", m.name));
  if (m.compressed_size > size - data)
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

Result<void> Archive::read_pieces(const Member& member, const Take& take) const {
  const MemberInfo& m = member.info;
  if (m.uncompressed_size > max_member_size_)
    return Error(fmt::format("Entpackt zu gross: '{}' ({} Bytes, hoechstens {} erlaubt)", m.name, m.uncompressed_size,
                             max_member_size_));
  const auto too_large = [&] {
    return Error(fmt::format("Entpackt zu gross: '{}' (mehr als {} Bytes)", m.name, max_member_size_));
  };
  if (m.method == kStored && m.compressed_size > max_member_size_) return too_large();

  uint64_t produced = 0;
  uLong crc = 0;
  // Counted and checked against the cap before the caller sees a piece.
  const Unpacker::Take counted = [&](std::string_view piece) {
    if (produced + piece.size() > max_member_size_) return false;
    produced += piece.size();
    crc = internal::zlib().crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
    take(piece);
    return true;
  };

  // Some writers store an empty file under a compression method with no data at all.
  const bool nothing = m.compressed_size == 0 && m.uncompressed_size == 0;
  if (!nothing) {
    std::unique_ptr<Unpacker> unpacker;
    if (m.method != kStored) unpacker = std::make_unique<Unpacker>(m.method);
    std::string scratch;
    uint64_t offset = member.data_offset;
    uint64_t left = m.compressed_size;
    // At least one part, if an empty one: a packed member without data is damaged.
    do {
      const size_t length = static_cast<size_t>(std::min<uint64_t>(left, kReadPart));
      auto part = source_->read(offset, length, scratch);
      if (!part) return Error(fmt::format("Daten von '{}' nicht lesbar: {}", m.name, part.error()));
      // The file shrank since the archive was opened.
      if (part->size() < length) return Error(fmt::format("Daten von '{}' reichen ueber das Dateiende hinaus", m.name));
      offset += length;
      left -= length;
      if (!unpacker) {
        if (!counted(*part)) return too_large();
        continue;
      }
      std::string detail;
      switch (unpacker->feed(*part, left == 0, counted, detail)) {
        case Unpacker::Step::more: continue;
        case Unpacker::Step::done: left = 0; break;
        case Unpacker::Step::stopped: return too_large();
        case Unpacker::Step::damaged: return Error(fmt::format("Daten von '{}' beschaedigt: {}", m.name, detail));
      }
    } while (left > 0);
  }
  if (produced != m.uncompressed_size)
    return Error(fmt::format("Groesse von '{}' stimmt nicht ({} statt {} Bytes)", m.name, produced, m.uncompressed_size));
  if (static_cast<uint32_t>(crc) != m.crc32) return Error(fmt::format("Pruefsumme von '{}' stimmt nicht (CRC-32)", m.name));
  return {};
}

Result<std::string> Archive::read(const Member& member) const {
  const MemberInfo& m = member.info;
  std::string out;
  uint64_t plausible = m.method == kStored ? m.compressed_size : m.compressed_size * kDeflateMaxRatio + kUnpackPiece;
  out.reserve(static_cast<size_t>(std::min({m.uncompressed_size, max_member_size_, plausible})));
  auto done = read_pieces(member, [&](std::string_view piece) { out.append(piece); });
  if (!done) return Error(done.error());
  return out;
}

Result<std::string> Archive::read_by_name(std::string_view name) const {
  auto member = open_by_name(name);
  if (!member.ok()) return Error(member.error());
  return read(*member);
}

}  // namespace tarvo::zip
