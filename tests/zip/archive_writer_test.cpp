// The ZIP writer: archives it builds read back member for member with each member's
// method, time, name flag and attributes; misuse is refused with a text.
#include "zip/archive_writer.h"

#include <gtest/gtest.h>

#include "zip/archive_reader.h"
#include "tests/support/result_matchers.h"

namespace tarvo::zip {
namespace {

// The multiplier and the increment are both odd, so x alternates between even and odd and every
// second round appends the tag. Two rounds thus give two noise bytes and 17 bytes of repeated
// text, a mix of incompressible and compressible data. The seed is fixed, so each run gets the
// same bytes; resize cuts off what the last round added beyond size.
std::string noisy_text(size_t size) {
  std::string s;
  uint32_t x = 7;
  while (s.size() < size) {
    x = x * 1664525 + 1013904223;
    s += static_cast<char>(x >> 24);
    if (x & 1) s += "<w:t>Absatz</w:t>";
  }
  s.resize(size);
  return s;
}

TEST(ArchiveWriter, RoundTripsEveryMethod) {
  const int64_t when = 1715953530;  // 2024-05-17 13:45:30 UTC
  struct Entry {
    std::string name;
    uint16_t method;
    std::vector<std::string> pieces;  // written by one write call each
  };
  const std::string big = noisy_text(700 * 1024);
  std::vector<Entry> entries;
  for (uint16_t method : {kStored, kDeflated, kBzip2, kZstd}) {
    std::string m = std::to_string(method);
    entries.push_back({"small" + m + ".xml", method, {"<a:t>Hallo</a:t>"}});
    entries.push_back({"empty" + m + ".xml", method, {}});
    // The pieces are 1000, 300000 and 415800 bytes long, and the reader must return them joined
    // without a seam.
    entries.push_back({"big" + m + ".bin", method, {big.substr(0, 1000), big.substr(1000, 300000), big.substr(301000)}});
  }
  entries.push_back({"Grüße/Übersicht.txt", kDeflated, {"ä"}});
  entries.push_back({"word/", kStored, {}});

  ArchiveWriter writer;
  for (const Entry& e : entries) {
    // No call ends an entry: the next start_entry closes the one before it, and finish closes the
    // last. The entries without pieces go through this with no write at all.
    ASSERT_OK(writer.start_entry(e.name, {e.method, when})) << e.name;
    for (const std::string& piece : e.pieces) ASSERT_OK(writer.write(piece)) << e.name;
  }
  auto bytes = writer.finish();
  ASSERT_OK(bytes);

  auto archive = Archive::open_memory(*bytes);
  ASSERT_OK(archive);
  ASSERT_EQ(archive->size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const MemberInfo& info = archive->info(i);
    EXPECT_EQ(info.name, entries[i].name);
    EXPECT_EQ(info.method, entries[i].method) << info.name;
    // A DOS time packs hours, minutes and halved seconds: 13 << 11 | 45 << 5 | 15 is 0x6DAF. The
    // date packs years since 1980, month and day: 44 << 9 | 5 << 5 | 17 is 0x58B1.
    EXPECT_EQ(info.dos_time, 0x6DAF) << info.name;  // 13:45:30
    EXPECT_EQ(info.dos_date, 0x58B1) << info.name;  // 2024-05-17
    // Bit 11 marks a name as UTF-8; it must be set for the one non-ASCII name and stay clear for
    // the rest.
    EXPECT_EQ((info.flags & 0x0800) != 0, info.name.starts_with("Grü")) << info.name;
    std::string expected;
    for (const std::string& piece : entries[i].pieces) expected += piece;
    auto member = archive->open(i);
    ASSERT_OK(member);
    auto data = archive->read(*member);
    ASSERT_OK(data) << info.name;
    // Compared as a bool so that a failure prints the name, not 700 KiB of binary data.
    EXPECT_TRUE(*data == expected) << info.name;
  }
  EXPECT_TRUE(archive->info(archive->size() - 1).is_directory());
  // The upper 16 bits hold the Unix mode, in octal with the file type: 040755 is a directory,
  // 0100644 a regular file. This relies on "word/" being the last entry.
  EXPECT_EQ(archive->info(archive->size() - 1).external_attributes >> 16, 040755u);
  EXPECT_EQ(archive->info(0).external_attributes >> 16, 0100644u);
}

TEST(ArchiveWriter, TimesOutsideTheFormatAreClamped) {
  ArchiveWriter writer;
  // Time 0 is in 1970, before the first year a DOS date can hold.
  ASSERT_OK(writer.start_entry("old", {kStored, 0}));
  ASSERT_OK(writer.start_entry("odd", {kStored, 1715953531}));  // odd seconds round down
  auto bytes = writer.finish();
  ASSERT_OK(bytes);
  auto archive = Archive::open_memory(*bytes);
  ASSERT_OK(archive);
  EXPECT_EQ(archive->info(0).dos_date, (1 << 5) | 1);  // 1980-01-01
  EXPECT_EQ(archive->info(0).dos_time, 0);
  EXPECT_EQ(archive->info(1).dos_time, 0x6DAF);
}

TEST(ArchiveWriter, EmptyArchiveIsValid) {
  ArchiveWriter writer;
  auto bytes = writer.finish();
  ASSERT_OK(bytes);
  // An end record without a comment takes 22 bytes, so nothing else is written.
  EXPECT_EQ(bytes->size(), 22u);
  auto archive = Archive::open_memory(*bytes);
  ASSERT_OK(archive);
  EXPECT_EQ(archive->size(), 0u);
}

TEST(ArchiveWriter, RefusesMisuse) {
  {
    ArchiveWriter writer;
    auto wrote = writer.write("x");
    ASSERT_FALSE(wrote.ok());
    EXPECT_EQ(wrote.error(), "Kein Eintrag begonnen");
    auto lzma = writer.start_entry("a", {14, 0});
    ASSERT_FALSE(lzma.ok());
    EXPECT_EQ(lzma.error(), "Kompressionsmethode 14 wird nicht unterstuetzt");
    auto unnamed = writer.start_entry("", {kStored, 0});
    ASSERT_FALSE(unnamed.ok());
    EXPECT_EQ(unnamed.error(), "Eintragsname fehlt");
    // Refused names and methods leave the writer usable.
    ASSERT_OK(writer.start_entry("a", {kStored, 0}));
    ASSERT_OK(writer.write("abc"));
    ASSERT_OK(writer.finish());
    auto again = writer.finish();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "Archiv ist bereits abgeschlossen");
    auto late = writer.start_entry("b", {kStored, 0});
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error(), "Archiv ist bereits abgeschlossen");
  }
  {
    ArchiveWriter writer;
    // ZIP stores the name length in 16 bits, so 65535 bytes is the most a name can have.
    auto long_name = writer.start_entry(std::string(70000, 'n'), {kStored, 0});
    ASSERT_FALSE(long_name.ok());
    EXPECT_EQ(long_name.error(), "Eintragsname zu lang (70000 Bytes)");
  }
}

}  // namespace
}  // namespace tarvo::zip
