// The file browser's disk changes at the system's edge: no replace on rename, removal
// that never leaves the folder through a link, copies made anew and never half-kept.
#include "platform/disk_changes.h"

#include "platform/safe_open.h"
#include "tests/support/result_matchers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh scratch folder and deletes it with everything in it afterwards. The
// tests build small trees there with the standard library, call the disk functions on them and
// then look at the disk again, so a refused change is judged by its error code and by what still
// stands. A DiskStatus is empty on success, so EXPECT_FALSE around a call means that it worked.
class DiskChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a mutable string of
    // this exact ending.
    std::string tmpl = (fs::temp_directory_path() / "tarvo-disk-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(DiskChangesTest, RenameNeverReplaces) {
  std::ofstream(at("a")) << "a";
  std::ofstream(at("b")) << "b";
  // The target is never created. A check that follows links would take "lose" for a free name, so
  // EEXIST below shows that the link itself counts as taken.
  fs::create_symlink(at("nirgends"), at("lose"));
  struct Case {
    const char* to;
    int code;  // 0: renamed
  };
  // The success has to come last: the refused renames leave "a" where it is, while the move to "c"
  // uses it up and would turn any later case into ENOENT.
  const Case cases[] = {{"b", EEXIST}, {"lose", EEXIST}, {"c", 0}};
  for (const Case& c : cases) {
    DiskStatus failed = rename_no_replace(at("a"), at(c.to));
    EXPECT_EQ(failed ? failed->code : 0, c.code) << c.to;
  }
  EXPECT_TRUE(fs::exists(at("c")));
  DiskStatus missing = rename_no_replace(at("fehlt"), at("d"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text, "No such file or directory (os error 2)");
  // The explicit length 3 keeps the NUL and the "x" in the string. Built from the literal alone it
  // would end at "c", which exists since the loop, and the rename would have a valid source.
  DiskStatus nul = rename_no_replace(std::string("c\0x", 3), at("d"));
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->text, "file name contained an unexpected NUL byte");
}

TEST_F(DiskChangesTest, RemovalStaysInsideTheFolder) {
  const std::string outside = at("draussen");
  fs::create_directories(outside + "/unter");
  std::ofstream(outside + "/unter/kostbar") << "x";
  fs::create_directories(at("baum/a/b"));
  std::ofstream(at("baum/a/b/datei")) << "x";
  // Two ways out of the tree: a folder link deep inside it and a file link at its top. Following
  // either one during removal would reach "kostbar", which is checked at the end.
  fs::create_directory_symlink(outside, at("baum/a/link"));
  fs::create_symlink(outside + "/unter/kostbar", at("baum/datei-link"));
  fs::create_directory_symlink(outside, at("nur-link"));

  EXPECT_FALSE(remove_entry_tree(at("nur-link")));
  EXPECT_FALSE(remove_entry_tree(at("baum")));
  // symlink_status looks at the link itself, so the answer does not depend on whether the target
  // exists.
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("nur-link"))));
  EXPECT_FALSE(fs::exists(at("baum")));
  EXPECT_TRUE(fs::exists(outside + "/unter/kostbar"));
  // A top entry that is already gone is reported as an error, not counted as a successful removal.
  DiskStatus again = remove_entry_tree(at("baum"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->code, ENOENT);
}

TEST_F(DiskChangesTest, CopyMakesANewEntry) {
  std::ofstream(at("quelle")) << "inhalt";
  std::ofstream(at("besetzt")) << "alt";
  // The target is relative on purpose: a copy that resolved the link would store a full path or
  // the file's content instead of "quelle".
  fs::create_symlink("quelle", at("relativ"));
  fs::create_directories(at("ordner"));

  EXPECT_FALSE(copy_entry(at("quelle"), at("kopie")));
  std::ifstream copied(at("kopie"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "inhalt");
  DiskStatus taken = copy_entry(at("quelle"), at("besetzt"));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->code, EEXIST);
  EXPECT_FALSE(copy_entry(at("relativ"), at("relativ2")));
  EXPECT_EQ(fs::read_symlink(at("relativ2")), "quelle");  // the link's own text, unchanged
  DiskStatus folder = copy_entry(at("ordner"), at("ordner2"));
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->code, EISDIR);
}

TEST_F(DiskChangesTest, ListingRecordsAndIdentity) {
  fs::create_directories(at("ordner/x"));
  std::ofstream(at("ordner/y")) << "123";
  fs::create_directory_symlink(at("ordner"), at("link"));
  auto records = read_folder_records(dir_);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // A link to a folder is not recorded as a directory, so of the two entries only "ordner" has the
  // flag.
  for (const FolderRecord& r : *records) EXPECT_EQ(r.is_directory, r.name == "ordner") << r.name;
  EXPECT_EQ(count_folder_entries(at("ordner")), 2u);
  // A missing folder counts as 0, just like an empty one. Whoever must tell them apart needs
  // read_folder_records, which returns the error.
  EXPECT_EQ(count_folder_entries(at("fehlt")), 0u);
  auto missing = read_folder_records(at("fehlt"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  // The names alone: the same entries, a link among them, and the same errors.
  auto names = read_folder_names(dir_);
  ASSERT_TRUE(names);
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"link", "ordner"}));
  // A link given as the folder's own path is followed, unlike a link found among the entries: the
  // two names are "x" and "y" from "ordner".
  auto through_link = read_folder_names(at("link"));
  ASSERT_TRUE(through_link);
  EXPECT_EQ(through_link->size(), 2u);
  EXPECT_EQ(read_folder_names(at("fehlt")).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_folder_names(at("ordner/y")).error(), "Not a directory (os error 20)");

  auto folder_id = path_identity(at("ordner"));
  auto link_id = path_identity(at("link"));
  ASSERT_TRUE(folder_id && link_id);
  EXPECT_EQ(folder_id->inode, link_id->inode);  // a link leads to its target's identity
  EXPECT_FALSE(path_identity(at("fehlt")));
}

// Names inside opened folders: what stands there, a rename that never replaces and never
// leaves the opened folders, and new folders that are never made through a link.
TEST_F(DiskChangesTest, NamesInOpenedFolders) {
  fs::create_directory(at("von"));
  fs::create_directory(at("nach"));
  fs::create_directory(at("draussen"));
  std::ofstream(at("von/a")) << "a";
  std::ofstream(at("nach/b")) << "b";
  fs::create_symlink(at("nirgends"), at("nach/lose"));
  fs::create_symlink(at("draussen"), at("nach/link"));
  // Both folders stay open for the whole test. The later steps rename "von" and put a link in its
  // place, and still work through these handles.
  auto from = open_file(at("von"), OpenFor::kReading);
  auto to = open_file(at("nach"), OpenFor::kReading);
  ASSERT_TRUE(from.ok() && to.ok());

  // The type describes the name itself, leads_to_directory what lies behind it. "lose" is a link
  // with no target and so gives false, "link" gives true.
  const struct {
    const char* name;
    EntryType type;
    bool directory;
  } kinds[] = {{"b", EntryType::kFile, false}, {"lose", EntryType::kLink, false}, {"link", EntryType::kLink, true}};
  for (const auto& k : kinds) {
    auto info = entry_info_in(*to, k.name);
    ASSERT_OK(info) << k.name;
    EXPECT_EQ(info->type, k.type) << k.name;
    EXPECT_EQ(info->leads_to_directory, k.directory) << k.name;
  }
  EXPECT_FALSE(entry_info_in(*to, "fehlt").ok());
  EXPECT_FALSE(entry_info_in(*to, "..").ok());

  const struct {
    const char* to;
    // "link" must give EEXIST rather than take "a" into the folder behind it, and "../x" is
    // refused as a name before it can leave the folder. "c" is last because it moves "a" away.
    int code;  // 0: renamed
  } renames[] = {{"b", EEXIST}, {"lose", EEXIST}, {"link", EEXIST}, {"../x", EINVAL}, {"c", 0}};
  for (const auto& r : renames) {
    DiskStatus failed = rename_in(*from, "a", *to, r.to);
    EXPECT_EQ(failed ? failed->code : 0, r.code) << r.to;
  }
  EXPECT_TRUE(fs::exists(at("nach/c")));
  EXPECT_TRUE(fs::is_empty(at("draussen")));

  // A swapped folder above does not move the change: the opened one is used.
  fs::rename(at("von"), at("von-alt"));
  fs::create_symlink(at("draussen"), at("von"));
  // "d" exists only in the renamed folder. Looking up "von" by path again would lead through the
  // link to "draussen" and find no "d".
  std::ofstream(at("von-alt/d")) << "d";
  EXPECT_FALSE(rename_in(*from, "d", *to, "d"));
  EXPECT_TRUE(fs::exists(at("nach/d")));

  // New folders: never through an existing name, a link included.
  for (const char* taken : {"b", "lose", "link"}) {
    auto made = create_folder_in(*to, taken);
    ASSERT_FALSE(made.ok()) << taken;
    EXPECT_EQ(made.error(), "File exists") << taken;
  }
  auto made = create_folder_in(*to, "neu");
  ASSERT_OK(made);
  EXPECT_EQ(made->kind(), OpenedKind::kDirectory);
  EXPECT_EQ(made->real_path(), fs::canonical(at("nach/neu")).string());
  auto inner = open_in(*made, "..", OpenFor::kReading);
  EXPECT_FALSE(inner.ok());
  // Opening an existing entry does follow a link, in contrast to create_folder_in, and real_path
  // then names the target.
  auto followed = open_in(*to, "link", OpenFor::kReading);
  ASSERT_OK(followed);
  EXPECT_EQ(followed->real_path(), fs::canonical(at("draussen")).string());
  EXPECT_TRUE(fs::is_empty(at("draussen")));
}

TEST_F(DiskChangesTest, RemovalOnlyOfTheEntryThatWasDescribed) {
  auto folder = open_file(dir_, OpenFor::kReading);
  ASSERT_OK(folder);
  // The result is dereferenced unchecked, so the name must exist when this is called.
  auto print = [&](const char* name) { return *entry_fingerprint_in(*folder, name); };
  auto removal = [&](const char* name, const EntryFingerprint& expected) {
    DiskStatus failed = remove_entry_in_if_same(*folder, name, expected);
    return failed ? failed->code : 0;
  };
  // Described and unchanged: removed, a file as a folder tree.
  std::ofstream(at("datei")) << "abc";
  EXPECT_EQ(removal("datei", print("datei")), 0);
  EXPECT_FALSE(fs::exists(at("datei")));

  fs::create_directories(at("ordner/innen"));
  std::ofstream(at("ordner/innen/x")) << "x";
  // Only direct children count: "innen" is one entry, and the file "x" below it adds nothing.
  EXPECT_EQ(print("ordner").entries, 1u);
  EXPECT_EQ(removal("ordner", print("ordner")), 0);
  EXPECT_FALSE(fs::exists(at("ordner")));

  // Another file renamed onto the name, a file moved into a described empty folder: put
  // back, nothing removed.
  std::ofstream(at("alt")) << "alt";
  const EntryFingerprint old = print("alt");
  std::ofstream(at("neu")) << "NEU";
  // The rename replaces "alt" with a different file of the same length, three bytes, so name and
  // size alone could not reveal the swap.
  fs::rename(at("neu"), at("alt"));
  EXPECT_EQ(removal("alt", old), ESTALE);
  std::string kept;
  std::getline(std::ifstream(at("alt")), kept);
  EXPECT_EQ(kept, "NEU");  // put back under its name

  fs::create_directory(at("leer"));
  const EntryFingerprint empty = print("leer");
  // The folder is still the same one, but it was described with no entries and now holds one,
  // which is enough to refuse the removal.
  std::ofstream(at("leer/wichtig")) << "W";
  EXPECT_EQ(removal("leer", empty), ESTALE);
  EXPECT_TRUE(fs::exists(at("leer/wichtig")));

  // A name that is not there gives ENOENT, kept apart from ESTALE for an entry that differs from
  // its description.
  EXPECT_EQ(removal("fehlt", old), ENOENT);
  // The iterator returns dot names too, so an entry left under a temporary name would raise the
  // count to 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // "alt" and "leer", nothing hidden
}

}  // namespace
}  // namespace tarvo::platform
