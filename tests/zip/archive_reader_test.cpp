// The ZIP reader against archives from other writers, against hand-assembled archives in
// every layout it must accept (data descriptors, ZIP64, comments), and against broken,
// encrypted, foreign and bomb archives, where it must fail for the archive or for the
// one member as the case may be; and the same read from an opened file by seeking, with
// directories and offsets that lie about the file, members larger than one read, and a
// file that shrinks or fails while it is read.
#include "zip/archive_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/files.h"
#include "platform/safe_open.h"
#include "tests/support/result_matchers.h"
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

// Bytes no codec can pack much smaller, so that packed data is as large as the plain.
std::string noise(size_t size) {
  std::string s(size, '\0');
  uint64_t x = 88172645463325252ull;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>((x * 0x2545F4914F6CDD1Dull) >> 56);
  }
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
    ASSERT_OK(archive) << layout.name;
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
  ASSERT_OK(streamed);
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
  ASSERT_OK(zstd);
  EXPECT_EQ(read_or_error(*zstd, "zstd.txt"), text);
}

TEST(ArchiveReader, KeepsDirectoryOrderAndExactNames) {
  std::vector<RawMember> members = {packed_member("b.xml", kStored, "first"), packed_member("a.xml", kStored, "x"),
                                    packed_member("b.xml", kStored, "second"), packed_member("dir/", kStored, "")};
  auto archive = Archive::open_memory(build_raw_archive(members));
  ASSERT_OK(archive);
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
    ASSERT_OK(archive) << c.member.name;
    EXPECT_EQ(read_or_error(*archive, "ok.txt"), "gut") << c.member.name;
    auto member = archive->open(0);
    if (c.stage == open) {
      ASSERT_FALSE(member.ok()) << c.member.name;
      EXPECT_EQ(member.error(), c.error);
      continue;
    }
    ASSERT_OK(member) << c.member.name;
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
    ASSERT_OK(archive);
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
    ASSERT_OK(capped);
    EXPECT_EQ(read_or_error(*capped, "bomb.xml"), "ERROR: Entpackt zu gross: 'bomb.xml' (mehr als 1048576 Bytes)")
        << method;
    // Under a cap it fits, the lie is caught by the size check instead.
    auto roomy = Archive::open_memory(bytes, 4 * cap);
    ASSERT_OK(roomy);
    EXPECT_EQ(read_or_error(*roomy, "bomb.xml"), "ERROR: Groesse von 'bomb.xml' stimmt nicht (2097152 statt 100 Bytes)")
        << method;
  }
  // Exactly at the cap is allowed.
  auto exact = Archive::open_memory(build_raw_archive({packed_member("full.bin", kDeflated, std::string(cap, 'a'))}), cap);
  ASSERT_OK(exact);
  EXPECT_EQ(read_or_error(*exact, "full.bin").size(), cap);
}

// A caller that knows the largest declared size lowers the cap to it; raising is ignored.
TEST(ArchiveReader, LoweredCapStopsALiarEarlyAndNeverRises) {
  RawMember bomb = packed_member("bomb.xml", kDeflated, std::string(1 << 20, '\0'));
  bomb.declared_size = 100;
  auto archive = Archive::open_memory(build_raw_archive({bomb, packed_member("a.xml", kStored, "12345")}));
  ASSERT_OK(archive);
  archive->lower_member_cap(200);
  archive->lower_member_cap(kMaxMemberSize);
  EXPECT_EQ(archive->max_member_size(), 200u);
  EXPECT_EQ(read_or_error(*archive, "bomb.xml"), "ERROR: Entpackt zu gross: 'bomb.xml' (mehr als 200 Bytes)");
  EXPECT_EQ(read_or_error(*archive, "a.xml"), "12345");
}

// A temporary folder for archives written to disk, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-zip-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string path = path_ + "/" + name;
    EXPECT_OK(platform::write_file(path, bytes));
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

platform::OpenedFile open_for_reading(const std::string& path) {
  auto file = platform::open_file(path, platform::OpenFor::kReading);
  EXPECT_OK(file) << path;
  return std::move(file).value();
}

// Reads every member of `a` as the reader gives it, or its error.
std::vector<std::string> read_all(const Archive& a) {
  std::vector<std::string> out;
  for (size_t i = 0; i < a.size(); ++i) {
    auto member = a.open(i);
    if (!member.ok()) {
      out.push_back("ERROR: " + member.error());
      continue;
    }
    auto data = a.read(*member);
    out.push_back(data.ok() ? *data : "ERROR: " + data.error());
  }
  return out;
}

// Members whose packed data takes more than one read from the file (1 MiB), in every
// layout: from an opened file the archive reads exactly as from memory.
TEST(ArchiveReaderFromFile, ReadsAsFromMemoryInEveryLayout) {
  TempFolder dir;
  const std::string plain = noise(1024 * 1024 + 100'000);
  const struct {
    const char* name;
    bool descriptor, zip64;
    std::string comment;
  } layouts[] = {
      {"plain", false, false, ""},
      {"descriptor", true, false, ""},
      {"zip64", false, true, ""},
      {"comment with a signature", false, false, std::string("PK\x05\x06 steht im Kommentar", 27)},
      // The longest comment puts the end record as far from the file's end as it gets,
      // with the ZIP64 locator right before it.
      {"zip64 with the longest comment", false, true, std::string(0xFFFF, 'c')},
  };
  std::vector<RawMember> packed;
  for (uint16_t method : {kStored, kDeflated, kBzip2, kZstd}) {
    packed.push_back(packed_member("m" + std::to_string(method) + ".bin", method, plain));
    ASSERT_GT(packed.back().packed.size(), 1024u * 1024) << "packed data must need more than one read";
  }
  packed.push_back(packed_member("leer.txt", kDeflated, ""));
  // Cut short in the second read, each packed member is damaged, as it is in memory.
  std::vector<RawMember> cut(packed.begin() + 1, packed.begin() + 4);
  for (RawMember& m : cut) m.packed.resize(m.packed.size() - 1000);
  const std::string cut_bytes = build_raw_archive(cut);
  const platform::OpenedFile cut_file = open_for_reading(dir.write("cut.zip", cut_bytes));
  auto cut_archive = Archive::open_opened(cut_file);
  ASSERT_OK(cut_archive);
  const std::vector<std::string> cut_read = read_all(*cut_archive);
  EXPECT_EQ(cut_read, read_all(*Archive::open_memory(cut_bytes)));
  for (const std::string& result : cut_read) EXPECT_THAT(result, StartsWith("ERROR: Daten von 'm"));
  EXPECT_THAT(cut_read[0], HasSubstr("unerwartetes Ende der Daten"));

  for (const auto& layout : layouts) {
    std::vector<RawMember> members = packed;
    for (RawMember& m : members) {
      m.descriptor = layout.descriptor;
      m.zip64_extra = layout.zip64;
    }
    const std::string bytes = build_raw_archive(members, RawOptions{layout.zip64, layout.comment});
    const platform::OpenedFile file = open_for_reading(dir.write("a.zip", bytes));
    auto from_file = Archive::open_opened(file);
    ASSERT_OK(from_file) << layout.name;
    auto from_memory = Archive::open_memory(bytes);
    ASSERT_OK(from_memory) << layout.name;
    ASSERT_EQ(from_file->size(), 5u) << layout.name;
    const std::vector<std::string> read = read_all(*from_file);
    EXPECT_TRUE(read == read_all(*from_memory)) << layout.name;
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(read[i] == plain) << layout.name << " " << i << ": " << read[i].substr(0, 100);
    EXPECT_EQ(read[4], "") << layout.name;

    // In pieces: the same bytes, none larger than one read.
    for (size_t i = 0; i < 4; ++i) {
      std::string joined;
      size_t pieces = 0, largest = 0;
      auto done = from_file->read_pieces(*from_file->open(i), [&](std::string_view piece) {
        joined.append(piece);
        ++pieces;
        largest = std::max(largest, piece.size());
      });
      ASSERT_OK(done) << layout.name << " " << i;
      EXPECT_TRUE(joined == plain) << layout.name << " " << i;
      EXPECT_GE(pieces, 2u) << layout.name << " " << i;
      EXPECT_LE(largest, 1024u * 1024) << layout.name << " " << i;
    }
  }
}

// What a file may lie about, judged on the few bytes read from it.
TEST(ArchiveReaderFromFile, RefusesDirectoriesAndOffsetsThatLie) {
  TempFolder dir;
  const std::string good = build_raw_archive({packed_member("a.xml", kDeflated, "Hallo"), packed_member("b.xml", kStored, "Welt")});
  const size_t end = good.size() - 22;
  auto with = [&](std::string bytes, size_t at, std::string_view put) {
    bytes.replace(at, put.size(), put);
    return bytes;
  };
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const std::string zip64 = build_raw_archive({packed_member("a.xml", kStored, "Hallo")}, RawOptions{true, ""});
  const size_t zip64_record = zip64.size() - 22 - 20 - 56;
  // A ZIP64 end record that claims 2^40 entries: refused before anything is reserved.
  const std::string many = with(zip64, zip64_record + 24, std::string("\0\0\0\0\0\x01\0\0\0\0\0\0\0\x01\0\0", 16));
  // A directory of 16 MiB and one byte, all of it zeros in a sparse file.
  std::string huge_directory(22, '\0');
  huge_directory.replace(0, 4, le32(0x06054b50));
  huge_directory.replace(12, 4, le32(static_cast<uint32_t>(kMaxDirectoryBytes + 1)));

  const struct {
    const char* name;
    std::string bytes;
    uint64_t hole = 0;  // zeros the file gets before `bytes`, kept as a hole
    std::string error;
  } cases[] = {
      {"no end record", "kein Archiv", 0, "Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)"},
      {"end record cut off", good.substr(0, good.size() - 3), 0,
       "Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)"},
      {"directory offset past the end record", with(good, end + 16, le32(static_cast<uint32_t>(end + 1))), 0,
       "Zentralverzeichnis liegt ausserhalb der Datei"},
      {"directory larger than the file before the end record", with(good, end + 12, le32(0x7FFFFFFF)), 0,
       "Zentralverzeichnis liegt ausserhalb der Datei"},
      {"directory cut short: the count claims three", with(good, end + 8, std::string("\x03\0\x03\0", 4)), 0,
       "Zentralverzeichnis beschaedigt (Eintrag 2)"},
      {"ZIP64 count of 2^40 entries", many, 0,
       "Zentralverzeichnis zu gross (1099511627776 Eintraege, 51 Bytes; hoechstens 100000 Eintraege und 16777216 Bytes)"},
      {"directory of 16 MiB", huge_directory, kMaxDirectoryBytes + 1,
       "Zentralverzeichnis zu gross (0 Eintraege, 16777217 Bytes; hoechstens 100000 Eintraege und 16777216 Bytes)"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write("x.zip", c.hole == 0 ? c.bytes : "");
    if (c.hole > 0) {
      // Appended after the hole, which the file system stores as nothing.
      std::filesystem::resize_file(path, c.hole);
      std::ofstream(path, std::ios::binary | std::ios::app) << c.bytes;
    }
    const platform::OpenedFile file = open_for_reading(path);
    auto archive = Archive::open_opened(file);
    ASSERT_FALSE(archive.ok()) << c.name;
    EXPECT_EQ(archive.error(), c.error) << c.name;
  }

  // Offsets of one member that point past the end fail that member only.
  RawMember far = packed_member("weit.xml", kStored, "x");
  far.local_offset_shift = 1 << 20;
  RawMember long_data = packed_member("lang.xml", kStored, "abc");
  const std::string members = build_raw_archive({far, packed_member("gut.xml", kStored, "gut"), long_data});
  // The central directory's packed size of lang.xml (its third entry) grows past the file.
  const size_t third = members.rfind(std::string("PK\x01\x02", 4));
  const platform::OpenedFile file = open_for_reading(dir.write("m.zip", with(members, third + 20, le32(1000))));
  auto archive = Archive::open_opened(file);
  ASSERT_OK(archive);
  EXPECT_EQ(read_all(*archive), (std::vector<std::string>{"ERROR: Lokaler Kopf von 'weit.xml' beschaedigt", "gut",
                                                          "ERROR: Daten von 'lang.xml' reichen ueber das Dateiende hinaus"}));
}

// The archive reads the file when asked, not when opened: a file that shrinks or fails
// in between fails the member being read, with its own text.
TEST(ArchiveReaderFromFile, AFileThatShrinksOrFailsFailsTheRead) {
  TempFolder dir;
  const std::string plain = noise(3 * 1024 * 1024);
  const std::string bytes = build_raw_archive({packed_member("gross.bin", kDeflated, plain), packed_member("klein.txt", kStored, "k")});
  const std::string path = dir.write("s.zip", bytes);
  const platform::OpenedFile file = open_for_reading(path);
  auto archive = Archive::open_opened(file);
  ASSERT_OK(archive);
  auto member = archive->open(0);
  ASSERT_OK(member);

  platform::set_io_fault_for_testing([](std::string_view op, const std::string& p) { return op == "read" && p.ends_with("s.zip"); });
  EXPECT_EQ(archive->read(*member).error(), "Daten von 'gross.bin' nicht lesbar: simulated I/O failure");
  EXPECT_EQ(archive->open(1).error(), "Lokaler Kopf von 'klein.txt' nicht lesbar: simulated I/O failure");
  EXPECT_EQ(Archive::open_opened(file).error(), "Lesefehler: simulated I/O failure");
  platform::set_io_fault_for_testing(nullptr);

  std::filesystem::resize_file(path, 2 * 1024 * 1024);
  auto data = archive->read(*member);
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error(), "Daten von 'gross.bin' reichen ueber das Dateiende hinaus");

  // A folder is no archive.
  const platform::OpenedFile folder = open_for_reading(dir.path());
  EXPECT_EQ(Archive::open_opened(folder).error(), "Not a regular file");
}

TEST(ArchiveReader, OpenFileGivesTheSystemsTextForAMissingFile) {
  auto archive = Archive::open_file("/nonexistent/dir/file.zip");
  ASSERT_FALSE(archive.ok());
  EXPECT_THAT(archive.error(), HasSubstr("No such file"));
}

}  // namespace
}  // namespace tarvo::zip
