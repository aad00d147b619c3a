// A ZIP assembler for the reader's tests that writes every field as told, including the
// wrong ones: declared sizes that lie, flags the reader must refuse, data descriptors,
// ZIP64 records. It shares no code with the library's writer; its CRC-32 is its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip/internal/codec.h"

namespace tarvo::zip::testing {

inline uint32_t crc32_of(std::string_view data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

struct RawMember {
  std::string name;
  uint16_t method = 0;
  std::string packed;  // the bytes that go into the archive as the member's data
  uint32_t crc = 0;
  uint64_t declared_size = 0;  // the unpacked size the headers claim
  uint16_t flags = 0;
  bool descriptor = false;            // zeros in the local header, a data descriptor after the data
  bool descriptor_signature = true;   // the descriptor's optional signature
  bool zip64_extra = false;           // sizes and offset only in the ZIP64 extra field
  int64_t local_offset_shift = 0;     // moves the central directory's pointer to the local header
};

// A member whose data is `plain` packed with `method` by the library's codec, with a
// correct CRC and size.
inline RawMember packed_member(std::string name, uint16_t method, std::string_view plain) {
  RawMember m;
  m.name = std::move(name);
  m.method = method;
  internal::Packer packer(method);
  (void)packer.start();
  (void)packer.feed(plain, m.packed);
  (void)packer.finish(m.packed);
  m.crc = crc32_of(plain);
  m.declared_size = plain.size();
  return m;
}

inline void put16(std::string& o, uint64_t v) {
  for (int i = 0; i < 2; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void put32(std::string& o, uint64_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void put64(std::string& o, uint64_t v) {
  for (int i = 0; i < 8; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct RawOptions {
  bool zip64_end = false;  // saturated end record, ZIP64 end record and locator
  std::string comment;
};

inline std::string build_raw_archive(const std::vector<RawMember>& members, const RawOptions& options = {}) {
  std::string out;
  std::vector<uint64_t> offsets;
  for (const RawMember& m : members) {
    offsets.push_back(out.size());
    std::string extra;
    if (m.zip64_extra) {
      put16(extra, 1);
      put16(extra, 16);
      put64(extra, m.declared_size);
      put64(extra, m.packed.size());
    }
    put32(out, 0x04034b50);
    put16(out, 45);
    put16(out, m.flags | (m.descriptor ? 0x08 : 0));
    put16(out, m.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, m.descriptor ? 0 : m.crc);
    put32(out, m.descriptor ? 0 : (m.zip64_extra ? 0xFFFFFFFF : m.packed.size()));
    put32(out, m.descriptor ? 0 : (m.zip64_extra ? 0xFFFFFFFF : m.declared_size));
    put16(out, m.name.size());
    put16(out, extra.size());
    out += m.name;
    out += extra;
    out += m.packed;
    if (m.descriptor) {
      if (m.descriptor_signature) put32(out, 0x08074b50);
      put32(out, m.crc);
      put32(out, m.packed.size());
      put32(out, m.declared_size);
    }
  }
  uint64_t cd_offset = out.size();
  for (size_t i = 0; i < members.size(); ++i) {
    const RawMember& m = members[i];
    uint64_t offset = offsets[i] + m.local_offset_shift;
    std::string extra;
    if (m.zip64_extra) {
      put16(extra, 1);
      put16(extra, 24);
      put64(extra, m.declared_size);
      put64(extra, m.packed.size());
      put64(extra, offset);
    }
    put32(out, 0x02014b50);
    put16(out, 0x032D);
    put16(out, 45);
    put16(out, m.flags | (m.descriptor ? 0x08 : 0));
    put16(out, m.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, m.crc);
    put32(out, m.zip64_extra ? 0xFFFFFFFF : m.packed.size());
    put32(out, m.zip64_extra ? 0xFFFFFFFF : m.declared_size);
    put16(out, m.name.size());
    put16(out, extra.size());
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, m.zip64_extra ? 0xFFFFFFFF : offset);
    out += m.name;
    out += extra;
  }
  uint64_t cd_size = out.size() - cd_offset;
  if (options.zip64_end) {
    uint64_t record = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 0x032D);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, members.size());
    put64(out, members.size());
    put64(out, cd_size);
    put64(out, cd_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, options.zip64_end ? 0xFFFF : members.size());
  put16(out, options.zip64_end ? 0xFFFF : members.size());
  put32(out, options.zip64_end ? 0xFFFFFFFF : cd_size);
  put32(out, options.zip64_end ? 0xFFFFFFFF : cd_offset);
  put16(out, options.comment.size());
  out += options.comment;
  return out;
}

}  // namespace tarvo::zip::testing
