// The ZIP reader against archives from other writers, against hand-assembled archives in
// every layout it must accept (data descriptors, ZIP64, comments), and against broken,
// encrypted, foreign and bomb archives, where it must fail for the archive or for the
// one member as the case may be.
#include "zip/archive_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/zip/raw_archive.h"
#include "zip/method.h"

namespace tarvo::zip {
namespace {

using testing::build_raw_archive;
using testing::packed_member;
using testing::RawMember;
using testing::RawOptions;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string fixture(const char* name) { return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string(); }

// Text with some repetition and some noise, longer than one codec piece (256 KiB).
std::string sample_text(size_t size) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < size) {
    x = x * 1103515245 + 12345;
    s += "Zeile ";
    s += std::to_string(x >> 8);
    s += (x & 0x100) ? " Grüße\n" : " \x01\xff\n";
  }
  s.resize(size);
  return s;
}

std::string read_or_error(const Archive& a, std::string_view name) {
  auto data = a.read_by_name(name);
  return data.ok() ? *data : "ERROR: " + data.error();
}

TEST(ArchiveReader, ReadsEveryMethodInEveryLayout) {
  const std::string plain = sample_text(300 * 1024);
  struct Layout {
    const char* name;
    bool descriptor, descriptor_signature, zip64_extra, zip64_end;
    std::string comment;
  };
  const Layout layouts[] = {
      {"plain", false, false, false, false, ""},
      {"descriptor", true, true, false, false, ""},
      {"descriptor without signature", true, false, false, false, ""},
      {"zip64", false, false, true, true, ""},
      // The comment holds an end-record signature; the real end record must still win.
      {"comment", false, false, false, false, std::string("note PK\x05\x06 inside", 18)},
  };
  for (const Layout& layout : layouts) {
    std::vector<RawMember> members;
    for (uint16_t method : {kStored, kDeflated, kBzip2, kZstd}) {
      RawMember m = packed_member("m" + std::to_string(method) + ".bin", method, plain);
      m.descriptor = layout.descriptor;
      m.descriptor_signature = layout.descriptor_signature;
      m.zip64_extra = layout.zip64_extra;
      members.push_back(m);
    }
    members.push_back(packed_member("empty.txt", kDeflated, ""));
    auto archive = Archive::open_memory(build_raw_archive(members, RawOptions{layout.zip64_end, layout.comment}));
    ASSERT_TRUE(archive.ok()) << layout.name << ": " << archive.error();
    ASSERT_EQ(archive->size(), 5u) << layout.name;
    for (uint16_t method : {kStored, kDeflated, kBzip2, kZstd}) {
      std::string name = "m" + std::to_string(method) + ".bin";
      EXPECT_EQ(archive->info(*archive->find(name)).method, method) << layout.name;
      EXPECT_TRUE(read_or_error(*archive, name) == plain) << layout.name << " " << name << ": "
                                                          << read_or_error(*archive, name).substr(0, 200);
    }
    EXPECT_EQ(read_or_error(*archive, "empty.txt"), "") << layout.name;
  }
}

TEST(ArchiveReader, ReadsArchivesOfOtherWriters) {
  const std::string text = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "Grüße aus dem Archiv. ";
    return s;
  }();
  // Python's zipfile writing into a pipe: every member has a data descriptor.
  auto streamed = Archive::open_file(fixture("zipfile_streamed.zip"));
  ASSERT_TRUE(streamed.ok()) << streamed.error();
  ASSERT_EQ(streamed->size(), 3u);
  const std::pair<const char*, uint16_t> expected[] = {{"stored.txt", kStored}, {"deflated.txt", kDeflated},
                                                      {"bzip2.txt", kBzip2}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(streamed->info(i).name, expected[i].first);
    EXPECT_EQ(streamed->info(i).method, expected[i].second);
    EXPECT_NE(streamed->info(i).flags & 0x08, 0);
    EXPECT_EQ(read_or_error(*streamed, expected[i].first), text);
  }
  // A frame made by the zstd command-line tool.
  auto zstd = Archive::open_file(fixture("zstd_cli.zip"));
  ASSERT_TRUE(zstd.ok()) << zstd.error();
  EXPECT_EQ(read_or_error(*zstd, "zstd.txt"), text);
}

TEST(ArchiveReader, KeepsDirectoryOrderAndExactNames) {
  std::vector<RawMember> members = {packed_member("b.xml", kStored, "first"), packed_member("a.xml", kStored, "x"),
                                    packed_member("b.xml", kStored, "second"), packed_member("dir/", kStored, "")};
  auto archive = Archive::open_memory(build_raw_archive(members));
  ASSERT_TRUE(archive.ok());
  ASSERT_EQ(archive->size(), 4u);
  EXPECT_EQ(archive->info(0).name, "b.xml");
  EXPECT_EQ(archive->info(1).name, "a.xml");
  EXPECT_TRUE(archive->info(3).is_directory());
  EXPECT_EQ(archive->find("b.xml"), 0u);  // the first of two equal names
  EXPECT_EQ(archive->find("A.xml"), std::nullopt);
  EXPECT_EQ(read_or_error(*archive, "b.xml"), "first");
  EXPECT_EQ(read_or_error(*archive, "nope.xml"), "ERROR: Eintrag nicht gefunden: nope.xml");
  auto beyond = archive->open(4);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error(), "Eintrag 4 existiert nicht");
}

TEST(ArchiveReader, RefusesWhatIsNoArchive) {
  const std::string good = build_raw_archive({packed_member("a.txt", kDeflated, "Hallo")});
  auto with = [&](size_t at, std::string_view bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const size_t end = good.size() - 22;
  std::string zip64 = build_raw_archive({packed_member("a.txt", kStored, "Hallo")}, RawOptions{true, ""});
  std::string zip64_bad_pointer = zip64;
  zip64_bad_pointer[zip64.size() - 22 - 20 + 8] ^= 0x01;  // the locator's offset of the ZIP64 end record

  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty", "", "Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)"},
      {"plain text", "Hallo Welt, das ist kein Archiv, nur ein Text.",
       "Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)"},
      {"end record cut off", good.substr(0, good.size() - 5),
       "Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)"},
      {"directory offset past its end", with(end + 16, std::string("\x00\x01\x00\x00", 4)),
       "Zentralverzeichnis liegt ausserhalb der Datei"},
      {"more entries than the directory holds", with(end + 8, std::string("\x02\x00\x02\x00", 4)),
       "Zentralverzeichnis beschaedigt (Eintrag 1)"},
      {"second disk", with(end + 4, std::string("\x01\x00", 2)), "Mehrteilige ZIP-Archive werden nicht unterstuetzt"},
      {"ZIP64 locator pointing elsewhere", zip64_bad_pointer, "ZIP64-Endesatz beschaedigt"},
  };
  for (const auto& c : cases) {
    auto archive = Archive::open_memory(c.bytes);
    ASSERT_FALSE(archive.ok()) << c.name;
    EXPECT_EQ(archive.error(), c.error) << c.name;
  }
}

TEST(ArchiveReader, BadMemberFailsAloneAtOpenOrRead) {
  RawMember encrypted = packed_member("secret.xml", kDeflated, "geheim");
  encrypted.flags = 0x01;
  RawMember foreign = packed_member("lzma.xml", kStored, "abc");
  foreign.method = 14;
  RawMember moved = packed_member("moved.xml", kStored, "abc");
  moved.local_offset_shift = 1;
  RawMember wrong_crc = packed_member("crc.xml", kDeflated, "Inhalt");
  wrong_crc.crc ^= 1;
  RawMember wrong_size = packed_member("size.xml", kStored, "0123456789");
  wrong_size.declared_size = 5;
  RawMember garbage = packed_member("garbage.xml", kDeflated, "abc");
  garbage.packed = "\xff\xff\xff\xff";
  RawMember too_big = packed_member("bomb.xml", kDeflated, "x");
  too_big.declared_size = uint64_t{600} * 1024 * 1024;

  enum Stage { open, read };
  const struct {
    RawMember member;
    Stage stage;
    std::string error;
  } cases[] = {
      {encrypted, open, "'secret.xml' ist verschluesselt"},
      {foreign, open, "Kompressionsmethode 14 von 'lzma.xml' wird nicht unterstuetzt"},
      {moved, open, "Lokaler Kopf von 'moved.xml' beschaedigt"},
      {wrong_crc, read, "Pruefsumme von 'crc.xml' stimmt nicht (CRC-32)"},
      {wrong_size, read, "Groesse von 'size.xml' stimmt nicht (10 statt 5 Bytes)"},
      {garbage, read, "Daten von 'garbage.xml' beschaedigt: invalid block type"},
      // Refused from the header alone, before anything is allocated.
      {too_big, read, "Entpackt zu gross: 'bomb.xml' (629145600 Bytes, hoechstens 536870912 erlaubt)"},
  };
  for (const auto& c : cases) {
    auto archive = Archive::open_memory(build_raw_archive({c.member, packed_member("ok.txt", kDeflated, "gut")}));
    ASSERT_TRUE(archive.ok()) << c.member.name << ": " << archive.error();
    EXPECT_EQ(read_or_error(*archive, "ok.txt"), "gut") << c.member.name;
    auto member = archive->open(0);
    if (c.stage == open) {
      ASSERT_FALSE(member.ok()) << c.member.name;
      EXPECT_EQ(member.error(), c.error);
      continue;
    }
    ASSERT_TRUE(member.ok()) << c.member.name << ": " << member.error();
    auto data = archive->read(*member);
    ASSERT_FALSE(data.ok()) << c.member.name;
    EXPECT_EQ(data.error(), c.error);
  }
}

TEST(ArchiveReader, TruncatedStreamsAreDamaged) {
  const std::string plain = sample_text(100 * 1024);
  for (uint16_t method : {kDeflated, kBzip2, kZstd}) {
    RawMember m = packed_member("cut.xml", method, plain);
    m.packed.resize(m.packed.size() / 2);
    auto archive = Archive::open_memory(build_raw_archive({m}));
    ASSERT_TRUE(archive.ok());
    std::string result = read_or_error(*archive, "cut.xml");
    EXPECT_THAT(result, StartsWith("ERROR: Daten von 'cut.xml' beschaedigt: ")) << method;
  }
}

// A member that declares a harmless size but inflates past the cap is stopped by the
// running limit, whatever its method. The cap is lowered to 1 MiB to keep this light.
TEST(ArchiveReader, BombThatLiesAboutItsSizeStopsAtTheCap) {
  const uint64_t cap = 1024 * 1024;
  const std::string zeros(2 * cap, '\0');
  for (uint16_t method : {kStored, kDeflated, kBzip2, kZstd}) {
    RawMember bomb = packed_member("bomb.xml", method, zeros);
    bomb.declared_size = 100;
    std::string bytes = build_raw_archive({bomb});
    auto capped = Archive::open_memory(bytes, cap);
    ASSERT_TRUE(capped.ok());
    EXPECT_EQ(read_or_error(*capped, "bomb.xml"), "ERROR: Entpackt zu gross: 'bomb.xml' (mehr als 1048576 Bytes)")
        << method;
    // Under a cap it fits, the lie is caught by the size check instead.
    auto roomy = Archive::open_memory(bytes, 4 * cap);
    ASSERT_TRUE(roomy.ok());
    EXPECT_EQ(read_or_error(*roomy, "bomb.xml"), "ERROR: Groesse von 'bomb.xml' stimmt nicht (2097152 statt 100 Bytes)")
        << method;
  }
  // Exactly at the cap is allowed.
  auto exact = Archive::open_memory(build_raw_archive({packed_member("full.bin", kDeflated, std::string(cap, 'a'))}), cap);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(read_or_error(*exact, "full.bin").size(), cap);
}

// A caller that knows the largest declared size lowers the cap to it; raising is ignored.
TEST(ArchiveReader, LoweredCapStopsALiarEarlyAndNeverRises) {
  RawMember bomb = packed_member("bomb.xml", kDeflated, std::string(1 << 20, '\0'));
  bomb.declared_size = 100;
  auto archive = Archive::open_memory(build_raw_archive({bomb, packed_member("a.xml", kStored, "12345")}));
  ASSERT_TRUE(archive.ok());
  archive->lower_member_cap(200);
  archive->lower_member_cap(kMaxMemberSize);
  EXPECT_EQ(archive->max_member_size(), 200u);
  EXPECT_EQ(read_or_error(*archive, "bomb.xml"), "ERROR: Entpackt zu gross: 'bomb.xml' (mehr als 200 Bytes)");
  EXPECT_EQ(read_or_error(*archive, "a.xml"), "12345");
}

TEST(ArchiveReader, OpenFileGivesTheSystemsTextForAMissingFile) {
  auto archive = Archive::open_file("/nonexistent/dir/file.zip");
  ASSERT_FALSE(archive.ok());
  EXPECT_THAT(archive.error(), HasSubstr("No such file"));
}

}  // namespace
}  // namespace tarvo::zip
