// A written path found on a real tree whose names are decomposed (NFD), as files copied
// from a Mac often are: each name is reached as spelled, else by its NFC form, one folder
// at a time and through links; two entries with one NFC form and neither spelled as
// written are named, not chosen. A new name counts as taken when it stands there in
// another form.
#include "core/path_on_disk.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/access_fixture.h"

namespace tarvo::core {
namespace {

// "Übergabe", "Ördner", "Ärger" composed and decomposed.
const std::string kFileNfc = "\u00dcbergabe.txt", kFileNfd = "U\u0308bergabe.txt";
const std::string kDirNfc = "\u00d6rdner", kDirNfd = "O\u0308rdner";
const std::string kInnerNfc = "\u00c4rger.txt", kInnerNfd = "A\u0308rger.txt";
// Twins: "Öl-Ü.txt" composed and decomposed stand side by side; a spelling that mixes
// both forms is neither.
const std::string kTwinNfc = "\u00d6l-\u00dc.txt", kTwinNfd = "O\u0308l-U\u0308.txt", kTwinMixed = "\u00d6l-U\u0308.txt";

class PathOnDiskTest : public testing::AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    s_ = tree();
    make_file(s_ + "/" + kFileNfd);
    make_file(s_ + "/" + kDirNfd + "/Notiz.txt");
    make_file(s_ + "/" + kDirNfd + "/" + kInnerNfd);
    make_file(s_ + "/" + kTwinNfc);
    make_file(s_ + "/" + kTwinNfd);
    make_link(s_ + "/" + kDirNfd, s_ + "/Verweis");
  }
  std::string s_;
};

TEST_F(PathOnDiskTest, EachNameIsReachedAsSpelledElseByItsComposedForm) {
  const std::string s = s_;
  const struct {
    const char* name;
    std::string written;
    std::string found;
  } cases[] = {
      {"as listed", s + "/" + kFileNfd, s + "/" + kFileNfd},
      {"composed", s + "/" + kFileNfc, s + "/" + kFileNfd},
      {"a folder composed, a plain name in it", s + "/" + kDirNfc + "/Notiz.txt", s + "/" + kDirNfd + "/Notiz.txt"},
      {"both composed", s + "/" + kDirNfc + "/" + kInnerNfc, s + "/" + kDirNfd + "/" + kInnerNfd},
      {"a new name below a decomposed folder stays as written", s + "/" + kDirNfc + "/" + kFileNfc,
       s + "/" + kDirNfd + "/" + kFileNfc},
      {"below a missing folder all stays as written", s + "/fehlt/" + kDirNfc, s + "/fehlt/" + kDirNfc},
      {"twins: the composed one", s + "/" + kTwinNfc, s + "/" + kTwinNfc},
      {"twins: the decomposed one", s + "/" + kTwinNfd, s + "/" + kTwinNfd},
      {"through a link", s + "/Verweis/" + kInnerNfc, s + "/Verweis/" + kInnerNfd},
      // "//", "." and ".." are the kernel's: kept, and walked as it walks them.
      {"// and .", s + "//./" + kFileNfc, s + "//./" + kFileNfd},
      {"..", s + "/" + kDirNfc + "/../" + kFileNfc, s + "/" + kDirNfd + "/../" + kFileNfd},
      {"a closing /", s + "/" + kDirNfc + "/", s + "/" + kDirNfd + "/"},
      // Found as written in one look: the same as the walk gives.
      {"as on disk, through a link and ..", s + "/Verweis/../" + kFileNfd, s + "/Verweis/../" + kFileNfd},
      {"as on disk, a closing /", s + "//" + kDirNfd + "/", s + "//" + kDirNfd + "/"},
  };
  for (const auto& c : cases) {
    const PathOnDisk on_disk = path_on_disk(c.written);
    EXPECT_EQ(on_disk.path, c.found) << c.name;
    EXPECT_FALSE(on_disk.ambiguity) << c.name;
  }
}

TEST_F(PathOnDiskTest, TwoEntriesWithTheFormAndNeitherAsWrittenAreNamedNotChosen) {
  for (const std::string& below : {std::string(), "/" + kInnerNfc}) {
    const PathOnDisk on_disk = path_on_disk(s_ + "/" + kTwinMixed + below);
    EXPECT_EQ(on_disk.path, s_ + "/" + kTwinMixed + below);
    ASSERT_TRUE(on_disk.ambiguity);
    // Both names, each also as the bytes an AI can send percent-encoded; either order.
    EXPECT_NE(on_disk.ambiguity->find("'" + kTwinNfc + "' (%C3%96l-%C3%9C.txt)"), std::string::npos) << *on_disk.ambiguity;
    EXPECT_NE(on_disk.ambiguity->find("'" + kTwinNfd + "' (O%CC%88l-U%CC%88.txt)"), std::string::npos) << *on_disk.ambiguity;
    EXPECT_TRUE(on_disk.ambiguity->starts_with("Name nicht eindeutig: In " + s_ + " stehen 2 Einträge"))
        << *on_disk.ambiguity;
  }
}

TEST_F(PathOnDiskTest, AnArgumentIsDecodedAndFoundOnlyWhenItIsAnAbsoluteLocalPath) {
  const std::string s = s_;
  const std::string percent_nfc = "%C3%9Cbergabe.txt";
  const struct {
    const char* name;
    std::string raw;
    bool uri;
    std::string found;
  } cases[] = {
      {"percent escapes", s + "/" + percent_nfc, false, s + "/" + kFileNfd},
      {"a file address", "file://" + s + "/" + percent_nfc, true, s + "/" + kFileNfd},
      // Where the row takes no address, "file://..." is a relative name, kept as written.
      {"no address here", "file://" + s + "/" + kFileNfc, false, "file://" + s + "/" + kFileNfc},
      {"a relative path", kDirNfc + "/" + kFileNfd, false, kDirNfc + "/" + kFileNfd},
      // A cloud path is judged in NFC.
      {"a cloud path", "dropbox://" + kFileNfd, false, "dropbox://" + kFileNfc},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_path_on_disk(c.raw, c.uri).path, c.found) << c.name;
}

TEST_F(PathOnDiskTest, ANameStandingThereInAnotherFormIsTaken) {
  Result<platform::OpenedFile> folder = platform::open_file(s_, platform::OpenFor::kReading);
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_TRUE(name_taken_in(*folder, kFileNfc));
  EXPECT_TRUE(name_taken_in(*folder, kFileNfd));
  EXPECT_TRUE(name_taken_in(*folder, kTwinMixed));
  // The item being renamed does not take its own name in another form.
  EXPECT_FALSE(name_taken_in(*folder, kFileNfc, kFileNfd));
  EXPECT_TRUE(name_taken_in(*folder, kTwinMixed, kTwinNfd));
  EXPECT_FALSE(name_taken_in(*folder, "frei.txt"));
}

}  // namespace
}  // namespace tarvo::core
