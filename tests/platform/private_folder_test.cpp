// A folder marked private: under the usual umask 022 every writer of the platform makes
// what it creates there the owner's alone, while the same writers outside keep the usual
// modes; the repair of a folder made before with wider modes, which changes nothing
// through a link below it (a hard link neither); every reader and writer below it, which
// follows no link, opens no file with a further hard link and uses nothing of another
// user's; and the start's setting aside of what was left there.
// Another user is made with chown, which only root may do: those cases say so and are
// skipped elsewhere.
#include "platform/private_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/internal/io_fault.h"
#include "platform/kept_file.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "platform/shared_log.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/posix_acl.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

// The permission bits of what the path names itself (a link as the link), or -1.
int mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

class PrivateFolderTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    saved_umask_ = ::umask(022);
    base_ = make_temp_dir("private");
    private_ = base_ + "/studio.velmar.zub";
    open_ = base_ + "/offen";
    fs::create_directories(open_);
    mark_private_folder(private_);
  }
  void TearDown() override {
    ::umask(saved_umask_);
    AppDataTest::TearDown();
  }

  void make(const std::string& path, int mode) {
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
  }

  mode_t saved_umask_ = 0;
  std::string base_, private_, open_;
};

struct Writer {
  const char* name;
  std::function<bool(const std::string& folder)> write;  // writes "<folder>/<name>"
  int private_mode;
  int usual_mode;
};

// Each writer makes a file named after itself in the folder it is given.
TEST_F(PrivateFolderTest, EveryWriterMakesFilesThereTheOwnersAlone) {
  const Writer writers[] = {
      {"write_file", [](const std::string& d) { return write_file(d + "/write_file", "x").ok(); }, 0600, 0644},
      {"replace_file_atomically",
       [](const std::string& d) { return replace_file_atomically(d + "/replace_file_atomically", "x").ok(); }, 0600,
       0644},
      {"check_appendable", [](const std::string& d) { return check_appendable(d + "/check_appendable").ok(); }, 0600,
       0644},
      {"create_file_if_missing",
       [](const std::string& d) { return create_file_if_missing(d + "/create_file_if_missing").ok(); }, 0600, 0644},
      {"append_line", [](const std::string& d) { return append_line(d + "/append_line", "x").ok(); }, 0600, 0644},
      {"lock file", [](const std::string& d) { return ExclusiveFileLock::acquire(d + "/lock file").ok(); }, 0600,
       0644},
      {"kept file",
       [](const std::string& d) {
         KeptFile kept;
         return kept.open_and_read(d + "/kept file").ok();
       },
       0600, 0644},
      {"made executable",
       [](const std::string& d) {
         if (!write_file(d + "/made executable", "x").ok()) return false;
         auto opened = open_file(d + "/made executable", OpenFor::kReading);
         return opened.ok() && set_opened_file_mode(*opened, 0755).ok();
       },
       0700, 0755},
      {"folders", [](const std::string& d) { return create_directories(d + "/folders/below").ok(); }, 0700, 0755},
  };
  ASSERT_OK(create_directories(private_));
  EXPECT_EQ(mode_of(private_), 0700);
  for (const Writer& w : writers) {
    ASSERT_TRUE(w.write(private_)) << w.name;
    ASSERT_TRUE(w.write(open_)) << w.name;
    EXPECT_EQ(mode_of(private_ + "/" + w.name), w.private_mode) << w.name;
    EXPECT_EQ(mode_of(open_ + "/" + w.name), w.usual_mode) << w.name;
  }
  EXPECT_EQ(mode_of(private_ + "/folders/below"), 0700);
}

// The folder and the path of a file are often spelled differently ("//", "/./", a
// relative APPDATA); a folder made with its parents gets 0700 on the way to the marked one
// too, while a folder above that existed keeps its modes.
TEST_F(PrivateFolderTest, SpellingsOfThePathAndFoldersAboveIt) {
  const std::string deeper = base_ + "/neu/studio.velmar.zub";
  mark_private_folder(deeper + "/");
  ::chmod(base_.c_str(), 0755);
  ASSERT_OK(create_directories(base_ + "//neu/./studio.velmar.zub/sub"));
  EXPECT_EQ(mode_of(base_), 0755);
  EXPECT_EQ(mode_of(base_ + "/neu"), 0700);
  EXPECT_EQ(mode_of(deeper), 0700);
  EXPECT_EQ(mode_of(deeper + "/sub"), 0700);
  ASSERT_OK(write_file(base_ + "/neu//studio.velmar.zub/./a.json", "x"));
  EXPECT_EQ(mode_of(deeper + "/a.json"), 0600);

  const std::string cwd = fs::current_path().string();
  fs::current_path(base_);
  mark_private_folder("relativ/studio.velmar.zub");
  const bool made = create_directories("relativ/studio.velmar.zub").ok() &&
                    write_file(base_ + "/relativ/studio.velmar.zub/b.json", "x").ok();
  fs::current_path(cwd);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(base_ + "/relativ/studio.velmar.zub"), 0700);
  EXPECT_EQ(mode_of(base_ + "/relativ/studio.velmar.zub/b.json"), 0600);

  // A name that merely begins like the folder is not in it.
  ASSERT_OK(write_file(base_ + "/neu/studio.velmar.zub-key.txt", "x"));
  EXPECT_EQ(mode_of(base_ + "/neu/studio.velmar.zub-key.txt"), 0644);
  EXPECT_FALSE(lies_in_private_folder(base_ + "/neu/studio.velmar.zub-key.txt"));
  EXPECT_TRUE(lies_in_private_folder(deeper));
}

// A folder above with a default ACL that names another user (setfacl -d -m u:12345:rwx):
// what is made there inherits the entry, and under it the umask does not apply. Every
// folder made on the way to the marked one, and what is made in it, leaves that user no
// right in effect; the folder above keeps its modes and its ACL. Once something on the
// way is made the mark's judge looks at the way before the marked folder is made, and
// only then: a refusal of it fails the call and every call below the folder, until it is
// lifted.
TEST_F(PrivateFolderTest, FoldersMadeOnTheWayLeaveADefaultAclsEntryNoRightAndAreJudged) {
  const std::string home = make_temp_dir("home");
  ::chmod(home.c_str(), 0755);
  if (testing::set_acl(home, "u::rwx,g::r-x,o::r-x,u:12345:rwx", true) == ENOTSUP) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
  }
  const std::string marked = home + "/.local/share/studio.velmar.zub";
  // Shared with the judge, which the mark keeps for the rest of the process.
  auto judged_ptr = std::make_shared<std::vector<std::string>>();
  auto verdict_ptr = std::make_shared<std::optional<std::string>>();
  std::vector<std::string>& judged = *judged_ptr;
  std::optional<std::string>& verdict = *verdict_ptr;
  mark_private_folder(marked, [judged_ptr, verdict_ptr](const std::string& folder) {
    judged_ptr->push_back(folder);
    return *verdict_ptr;
  });
  ASSERT_OK(create_directories(marked + "/webview"));
  ASSERT_OK(write_file(marked + "/tarvo-state.json", "{}"));
  EXPECT_EQ(judged, std::vector<std::string>{marked});
  for (const char* made : {"/.local", "/.local/share", "/.local/share/studio.velmar.zub",
                           "/.local/share/studio.velmar.zub/webview"}) {
    EXPECT_EQ(mode_of(home + made), 0700) << made;
    EXPECT_EQ(testing::effective_acl_perms(home + made, 12345), 0) << made;  // named, masked out
  }
  EXPECT_EQ(mode_of(marked + "/tarvo-state.json"), 0600);
  EXPECT_EQ(testing::effective_acl_perms(marked + "/tarvo-state.json", 12345), 0);
  EXPECT_EQ(mode_of(home), 0755);
  EXPECT_EQ(testing::effective_acl_perms(home, 12345), -1);  // its own access ACL names nobody

  // Nothing made on the way (a folder in the marked one is not on it): not judged again.
  ASSERT_OK(create_directories(marked + "/icons"));
  EXPECT_EQ(judged.size(), 1u);

  // Made again after it was removed, and refused this time.
  fs::remove_all(home + "/.local");
  verdict = "Weg nicht sicher";
  auto refused = create_directories(marked);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Weg nicht sicher");
  EXPECT_EQ(refused.error_kind(), ErrorKind::kNotOwn);
  EXPECT_EQ(judged.size(), 2u);
  EXPECT_EQ(mode_of(home + "/.local/share"), 0700);
  EXPECT_FALSE(fs::exists(marked));  // not made where the way is refused
  for (const auto& call : {write_file(marked + "/tarvo-state.json", "{}"), create_directories(marked + "/webview"),
                           check_appendable(marked + "/tarvo-activity-log.jsonl")}) {
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error(), "Weg nicht sicher");
    EXPECT_EQ(call.error_kind(), ErrorKind::kNotOwn);
  }
  EXPECT_EQ(judged.size(), 2u);
  EXPECT_FALSE(fs::exists(marked));

  refuse_private_folder(marked, "");
  verdict.reset();
  ASSERT_OK(create_directories(marked));
  EXPECT_OK(write_file(marked + "/tarvo-state.json", "{}"));
  EXPECT_EQ(judged.size(), 3u);
}

// A file written again after someone widened its mode is the owner's alone once more.
TEST_F(PrivateFolderTest, AReplacedFileKeepsNoWiderMode) {
  ASSERT_OK(create_directories(private_));
  make(private_ + "/tarvo-state.json", 0644);
  make(open_ + "/tarvo-state.json", 0640);
  ASSERT_OK(replace_file_atomically(private_ + "/tarvo-state.json", "{}"));
  ASSERT_OK(replace_file_atomically(open_ + "/tarvo-state.json", "{}"));
  EXPECT_EQ(mode_of(private_ + "/tarvo-state.json"), 0600);
  EXPECT_EQ(mode_of(open_ + "/tarvo-state.json"), 0640);
}

TEST_F(PrivateFolderTest, RepairTakesGroupAndOthersAwayOnlyFromOwnEntriesNotThroughLinks) {
  fs::create_directories(private_ + "/webview/data");
  ::chmod(private_.c_str(), 0755);
  ::chmod((private_ + "/webview").c_str(), 0755);
  make(private_ + "/tarvo-state.json", 0644);
  make(private_ + "/knowledge.db", 0664);
  make(private_ + "/cloudflared", 0755);
  make(private_ + "/schon-privat.json", 0600);
  make(private_ + "/webview/data/tiefer.txt", 0644);
  // Links lead out of the folder: what they lead to is never changed.
  make(open_ + "/ziel.txt", 0644);
  fs::create_directories(open_ + "/ziel-ordner");
  fs::create_symlink(open_ + "/ziel.txt", private_ + "/verweis.txt");
  fs::create_symlink(open_ + "/ziel-ordner", private_ + "/verweis-ordner");
  // A second name of a file elsewhere: its mode is that file's.
  make(open_ + "/bashrc", 0644);
  fs::create_hard_link(open_ + "/bashrc", private_ + "/tarvo-activity-log.jsonl");
  ASSERT_EQ(::mkfifo((private_ + "/fifo").c_str(), 0644), 0);

  auto changed = restrict_private_folder(private_);
  ASSERT_OK(changed);
  // The folder, the state file, the store, the tunnel client and webview/.
  EXPECT_EQ(*changed, 5u);
  const std::pair<std::string, int> modes[] = {
      {private_, 0700},
      {private_ + "/tarvo-state.json", 0600},
      {private_ + "/knowledge.db", 0600},
      {private_ + "/cloudflared", 0700},  // still runs for its owner
      {private_ + "/schon-privat.json", 0600},
      {private_ + "/webview", 0700},
      {private_ + "/webview/data/tiefer.txt", 0644},  // not visited: webview/ closes it off
      {private_ + "/fifo", 0644},                     // not a file of ours
      {open_ + "/ziel.txt", 0644},
      {open_ + "/ziel-ordner", 0755},
      {open_ + "/bashrc", 0644},
  };
  for (const auto& [path, mode] : modes) EXPECT_EQ(mode_of(path), mode) << path;

  auto again = restrict_private_folder(private_);
  ASSERT_OK(again);
  EXPECT_EQ(*again, 0u);
}

// The user's own link in the folder's place (the data kept on another disk) leads to the
// folder that is put right, as the plain folder would be; below it no link is followed.
TEST_F(PrivateFolderTest, RepairGoesThroughTheUsersOwnLinkInTheFoldersPlaceOnly) {
  auto missing = restrict_private_folder(private_);
  ASSERT_OK(missing);
  EXPECT_EQ(*missing, 0u);
  fs::create_symlink(open_ + "/nichts", private_);
  auto nowhere = restrict_private_folder(private_);
  ASSERT_OK(nowhere);
  EXPECT_EQ(*nowhere, 0u);
  fs::remove(private_);

  const std::string daten = base_ + "/daten";
  fs::create_directories(daten);
  ::chmod(daten.c_str(), 0777);
  make(daten + "/tarvo-state.json", 0666);
  make(open_ + "/ziel.txt", 0644);
  fs::create_symlink(open_ + "/ziel.txt", daten + "/verweis.txt");
  fs::create_directory_symlink(daten, private_);
  auto linked = restrict_private_folder(private_);
  ASSERT_OK(linked);
  EXPECT_EQ(*linked, 2u);
  EXPECT_EQ(mode_of(daten), 0700);
  EXPECT_EQ(mode_of(daten + "/tarvo-state.json"), 0600);
  EXPECT_EQ(mode_of(open_ + "/ziel.txt"), 0644);
  EXPECT_EQ(mode_of(open_), 0755);

  if (::geteuid() != 0) return;
  // Another user's link, or a link to another user's folder: refused, nothing changed.
  ::chmod(daten.c_str(), 0777);
  ASSERT_EQ(::lchown(private_.c_str(), 12345, 12345), 0);
  auto theirs = restrict_private_folder(private_);
  ASSERT_FALSE(theirs.ok());
  EXPECT_EQ(theirs.error_kind(), ErrorKind::kNotOwn);
  ASSERT_EQ(::lchown(private_.c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(daten.c_str(), 12345, 12345), 0);
  auto to_theirs = restrict_private_folder(private_);
  ASSERT_FALSE(to_theirs.ok());
  EXPECT_EQ(to_theirs.error(), "Nicht verwendet: " + private_ + " gehoert einem anderen Benutzer (uid 12345)");
  EXPECT_EQ(mode_of(daten), 0777);
}

// A user that is not this process's: files are given to it with chown, as root only can.
constexpr uid_t kOtherUser = 12345;

std::string text_of(const std::string& path) { return testing::file_text(path); }

void give_away(const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path; }

// What is planted where a call goes, and the file whose bytes must stay as they are: the
// target of a link, or another user's file (seen through a hard link kept outside when the
// call may replace its name).
struct Planting {
  std::string path;     // what the call is given
  std::string witness;  // must still hold kTheirs afterwards
};
constexpr const char* kTheirs = "echo $(id) >> ~/.bashrc";

struct PlantCase {
  const char* name;
  bool on_the_way;  // a folder on the way (or the marked one) is planted, not the file's name
  bool needs_root;
  std::function<Planting(const std::string& priv, const std::string& outside)> plant;
};

void put(const std::string& path, const char* bytes, int mode = 0666) {
  std::ofstream(path) << bytes;
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

const PlantCase kPlantCases[] = {
    {"a link at the file's name", false, false,
     [](const std::string& priv, const std::string& outside) {
       put(outside + "/bashrc", kTheirs);
       fs::create_symlink(outside + "/bashrc", priv + "/f");
       return Planting{priv + "/f", outside + "/bashrc"};
     }},
    {"a dangling link at the file's name", false, false,
     [](const std::string& priv, const std::string& outside) {
       fs::create_symlink(outside + "/neu", priv + "/f");
       put(outside + "/zeuge", kTheirs);
       return Planting{priv + "/f", outside + "/zeuge"};
     }},
    // The user's own file under a second name, as a user may plant where the system lets
    // anyone hard-link another's file: it passes the owner check.
    {"a hard link at the file's name", false, false,
     [](const std::string& priv, const std::string& outside) {
       put(outside + "/bashrc", kTheirs);
       fs::create_hard_link(outside + "/bashrc", priv + "/f");
       return Planting{priv + "/f", outside + "/bashrc"};
     }},
    {"a link as a folder on the way", true, false,
     [](const std::string& priv, const std::string& outside) {
       fs::create_directories(outside + "/ordner");
       put(outside + "/ordner/f", kTheirs);
       fs::create_symlink(outside + "/ordner", priv + "/sub");
       return Planting{priv + "/sub/f", outside + "/ordner/f"};
     }},
    {"another user's file", false, true,
     [](const std::string& priv, const std::string& outside) {
       put(priv + "/f", kTheirs);
       give_away(priv + "/f");
       fs::create_hard_link(priv + "/f", outside + "/zeuge");
       return Planting{priv + "/f", outside + "/zeuge"};
     }},
    {"another user's folder on the way", true, true,
     [](const std::string& priv, const std::string&) {
       fs::create_directories(priv + "/sub");
       ::chmod((priv + "/sub").c_str(), 0777);
       put(priv + "/sub/f", kTheirs);
       give_away(priv + "/sub");
       return Planting{priv + "/sub/f", priv + "/sub/f"};
     }},
    {"the marked folder of another user", true, true,
     [](const std::string& priv, const std::string&) {
       ::chmod(priv.c_str(), 0777);
       put(priv + "/f", kTheirs);
       give_away(priv);
       return Planting{priv + "/f", priv + "/f"};
     }},
    {"another user's link in the marked folder's place", true, true,
     [](const std::string& priv, const std::string& outside) {
       fs::create_directories(outside + "/daten");
       put(outside + "/daten/f", kTheirs);
       fs::remove_all(priv);
       fs::create_directory_symlink(outside + "/daten", priv);
       give_away(priv);
       return Planting{priv + "/f", outside + "/daten/f"};
     }},
};

struct Call {
  const char* name;
  // Whether a link or another user's file at the name itself is refused; the others
  // replace, move or remove the name itself, never what it leads to.
  bool refuses_at_name;
  std::function<Result<void>(const std::string& path)> run;
};

template <class T>
Result<void> done(const Result<T>& r) {
  if (!r) return r.failure();
  return {};
}

const Call kCalls[] = {
    {"read_file", true, [](const std::string& p) { return done(read_file(p)); }},
    {"read_last_line", true, [](const std::string& p) { return done(read_last_line(p)); }},
    {"open_file for reading", true, [](const std::string& p) { return done(open_file(p, OpenFor::kReading)); }},
    {"open_file for writing", true,
     [](const std::string& p) { return done(open_file(p, OpenFor::kReadingAndWriting)); }},
    {"kept file", true,
     [](const std::string& p) {
       KeptFile kept;
       auto read = kept.open_and_read(p);
       if (!read) return Result<void>(read.failure());
       return kept.write_at_start("ours");
     }},
    {"write_file", true, [](const std::string& p) { return write_file(p, "ours"); }},
    {"append_line", true, [](const std::string& p) { return append_line(p, "ours"); }},
    {"check_appendable", true, [](const std::string& p) { return check_appendable(p); }},
    {"create_file_if_missing", true, [](const std::string& p) { return create_file_if_missing(p); }},
    {"lock file", true, [](const std::string& p) { return done(ExclusiveFileLock::acquire(p)); }},
    {"replace_file_atomically", false, [](const std::string& p) { return replace_file_atomically(p, "ours"); }},
    {"replace_private_file", false, [](const std::string& p) { return replace_private_file(p, "ours"); }},
    {"rename_file", false, [](const std::string& p) { return rename_file(p, p + ".1"); }},
    {"remove_file", false, [](const std::string& p) { return remove_file(p); }},
    {"create_directories beside it", false,
     [](const std::string& p) { return create_directories(p.substr(0, p.rfind('/')) + "/neu"); }},
};

class PrivateFolderRuleTest : public PrivateFolderTest {
 protected:
  // Every call on every planting of `root_rows` (true: the rows that need another user).
  void check_every_call(bool rows_of_another_user) {
    for (const PlantCase& c : kPlantCases) {
      if (c.needs_root != rows_of_another_user) continue;
      for (const Call& call : kCalls) {
        SCOPED_TRACE(std::string(c.name) + " / " + call.name);
        fs::remove_all(private_);
        fs::create_directories(private_);
        ::chmod(private_.c_str(), 0700);
        const std::string outside = make_temp_dir("draussen");
        const Planting planted = c.plant(private_, outside);
        auto result = call.run(planted.path);
        if (c.on_the_way || call.refuses_at_name) {
          ASSERT_FALSE(result.ok());
          EXPECT_EQ(result.error_kind(), ErrorKind::kNotOwn) << result.error();
          EXPECT_TRUE(result.error().starts_with("Nicht verwendet: " + private_)) << result.error();
        } else {
          EXPECT_OK(result);
        }
        EXPECT_EQ(text_of(planted.witness), kTheirs);
        for (const char* made : {"/neu", "/ordner/neu", "/daten/neu"}) EXPECT_FALSE(fs::exists(outside + made)) << made;
      }
    }
  }
};

TEST_F(PrivateFolderRuleTest, NoCallBelowItFollowsALink) { check_every_call(false); }

TEST_F(PrivateFolderRuleTest, NoCallBelowItUsesAnotherUsersEntry) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: another user's files are made with chown";
  check_every_call(true);
}

TEST_F(PrivateFolderRuleTest, TheRefusalsNameWhatTheyRefuse) {
  ASSERT_OK(create_directories(private_ + "/sub"));
  fs::create_symlink(open_, private_ + "/verweis");
  auto link = read_file(private_ + "/verweis/x");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error(), "Nicht verwendet: " + private_ +
                              "/verweis ist ein symbolischer Link (im privaten Datenordner wird keinem Link gefolgt)");
  auto up = read_file(private_ + "/sub/../../offen/x");
  ASSERT_FALSE(up.ok());
  EXPECT_EQ(up.error_kind(), ErrorKind::kInvalid);
  // Missing stays missing: callers that treat a missing file as empty keep doing so.
  auto missing = read_file(private_ + "/sub/fehlt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error_kind(), ErrorKind::kNotFound);
  put(open_ + "/bashrc", kTheirs);
  fs::create_hard_link(open_ + "/bashrc", private_ + "/sub/zweitname");
  auto hard = append_line(private_ + "/sub/zweitname", "x");
  ASSERT_FALSE(hard.ok());
  EXPECT_EQ(hard.error(), "Nicht verwendet: " + private_ +
                              "/sub/zweitname ist eine Datei mit weiteren harten Links (2 Namen; im privaten "
                              "Datenordner wird nur eine Datei mit einem einzigen Namen verwendet)");
  if (::geteuid() != 0) return;
  put(private_ + "/sub/fremd", kTheirs);
  give_away(private_ + "/sub/fremd");
  auto foreign = read_file(private_ + "/sub/fremd");
  ASSERT_FALSE(foreign.ok());
  EXPECT_EQ(foreign.error(), "Nicht verwendet: " + private_ + "/sub/fremd gehoert einem anderen Benutzer (uid 12345)");
}

// The user's own link in the folder's place (the data kept on another disk) is the
// user's choice and works as the folder itself.
TEST_F(PrivateFolderRuleTest, TheUsersOwnLinkInTheFoldersPlaceIsFollowed) {
  fs::create_directories(open_ + "/daten");
  fs::create_directory_symlink(open_ + "/daten", private_);
  ASSERT_OK(create_directories(private_ + "/sub"));
  ASSERT_OK(write_file(private_ + "/sub/a.json", "{}"));
  ASSERT_OK(append_line(private_ + "/b.jsonl", "x"));
  EXPECT_EQ(text_of(open_ + "/daten/sub/a.json"), "{}");
  EXPECT_EQ(*read_file(private_ + "/b.jsonl"), "x\n");
}

TEST_F(PrivateFolderTest, ForeignOwnerOfTheFolder) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool needs_root;
    std::optional<unsigned> owner;
  };
  const std::string mine = open_ + "/mein-ordner";
  const std::string theirs = open_ + "/fremder-ordner";
  const Case cases[] = {
      {"missing", [] {}, false, std::nullopt},
      {"the user's own", [&] { fs::create_directories(private_); }, false, std::nullopt},
      {"the user's link to the user's folder", [&] { fs::create_directory_symlink(mine, private_); }, false,
       std::nullopt},
      {"a link leading nowhere", [&] { fs::create_directory_symlink(open_ + "/nichts", private_); }, false,
       std::nullopt},
      {"another user's folder",
       [&] {
         fs::create_directories(private_);
         give_away(private_);
       },
       true, kOtherUser},
      {"another user's link to the user's folder",
       [&] {
         fs::create_directory_symlink(mine, private_);
         give_away(private_);
       },
       true, kOtherUser},
      {"the user's link to another user's folder", [&] { fs::create_directory_symlink(theirs, private_); }, true,
       kOtherUser},
  };
  fs::create_directories(mine);
  fs::create_directories(theirs);
  if (::geteuid() == 0) give_away(theirs);
  for (const Case& c : cases) {
    if (c.needs_root && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root (chown)\n";
      continue;
    }
    fs::remove_all(private_);
    c.make();
    auto owner = foreign_owner_of_folder(private_);
    ASSERT_OK(owner) << c.name;
    EXPECT_EQ(*owner, c.owner) << c.name;
  }
}

class SetAsideTest : public PrivateFolderTest {
 protected:
  void SetUp() override {
    PrivateFolderTest::SetUp();
    fs::create_directories(private_);
    ::chmod(private_.c_str(), 0700);
  }
  std::vector<std::string> listed(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  const std::vector<std::string_view> kept_names_{"tarvo-state.json", "knowledge.db", "tarvo-activity-log.jsonl",
                                                  "webview"};
};

TEST_F(SetAsideTest, AnotherUsersEntriesAndLinksAtKeptNamesGoIntoANewFolder) {
  const bool root = ::geteuid() == 0;
  put(open_ + "/bashrc", kTheirs);
  fs::create_symlink(open_ + "/bashrc", private_ + "/knowledge.db");       // at a kept name: goes
  fs::create_directory_symlink(open_, private_ + "/webview");              // at a kept name: goes
  fs::create_symlink(open_ + "/bashrc", private_ + "/eigener-verweis");    // the user's, elsewhere: stays
  fs::create_hard_link(open_ + "/bashrc", private_ + "/tarvo-activity-log.jsonl");  // at a kept name: goes
  fs::create_hard_link(open_ + "/bashrc", private_ + "/eigener-zweitname");         // elsewhere: stays
  put(private_ + "/eigene.json", "{}", 0600);                              // stays
  if (root) {
    put(private_ + "/tarvo-state.json", kTheirs);
    give_away(private_ + "/tarvo-state.json");
    fs::create_directories(private_ + "/fremder-ordner/tief");
    give_away(private_ + "/fremder-ordner");
    fs::create_symlink(open_ + "/bashrc", private_ + "/fremder-verweis");
    give_away(private_ + "/fremder-verweis");
  } else {
    std::cout << "[ SKIPPED  ] another user's entries: needs root (chown)\n";
  }

  auto aside = set_aside_foreign_entries(private_, kept_names_, "beiseite");
  ASSERT_OK(aside);
  EXPECT_EQ(aside->folder, private_ + "/beiseite");
  EXPECT_TRUE(aside->stuck.empty());
  std::vector<std::string> moved = aside->moved;
  std::sort(moved.begin(), moved.end());
  std::vector<std::string> expected = {"knowledge.db", "tarvo-activity-log.jsonl", "webview"};
  if (root) {
    expected = {"fremder-ordner",   "fremder-verweis",          "knowledge.db",
                "tarvo-activity-log.jsonl", "tarvo-state.json", "webview"};
  }
  EXPECT_EQ(moved, expected);
  EXPECT_EQ(listed(private_ + "/beiseite"), expected);
  EXPECT_EQ(listed(private_),
            (std::vector<std::string>{"beiseite", "eigene.json", "eigener-verweis", "eigener-zweitname"}));
  EXPECT_EQ(mode_of(private_ + "/beiseite"), 0700);
  // Names move, never what they lead to.
  EXPECT_EQ(text_of(open_ + "/bashrc"), kTheirs);
  EXPECT_TRUE(fs::is_symlink(private_ + "/beiseite/knowledge.db"));
  if (root) {
    EXPECT_EQ(text_of(private_ + "/beiseite/tarvo-state.json"), kTheirs);
  }

  // Nothing left to move: nothing made, nothing said.
  auto again = set_aside_foreign_entries(private_, kept_names_, "beiseite");
  ASSERT_OK(again);
  EXPECT_EQ(again->folder, "");
  EXPECT_TRUE(again->moved.empty());
  // A name taken already is never used again for a later setting aside.
  fs::create_symlink(open_ + "/bashrc", private_ + "/tarvo-state.json");
  auto later = set_aside_foreign_entries(private_, kept_names_, "beiseite");
  ASSERT_OK(later);
  EXPECT_EQ(later->folder, private_ + "/beiseite-2");
  EXPECT_EQ(later->moved, std::vector<std::string>{"tarvo-state.json"});
}

TEST_F(SetAsideTest, AnEntryThatCannotBeMovedIsNamedAndStays) {
  fs::create_symlink(open_ + "/x", private_ + "/knowledge.db");
  fs::create_symlink(open_ + "/x", private_ + "/tarvo-state.json");
  const std::string stuck = private_ + "/knowledge.db";
  set_io_fault_for_testing(
      [&](std::string_view op, const std::string& path) { return op == "rename" && path == stuck; });
  auto aside = set_aside_foreign_entries(private_, kept_names_, "beiseite");
  set_io_fault_for_testing(nullptr);
  ASSERT_OK(aside);
  EXPECT_EQ(aside->moved, std::vector<std::string>{"tarvo-state.json"});
  ASSERT_EQ(aside->stuck.size(), 1u);
  EXPECT_EQ(aside->stuck[0].path, stuck);
  EXPECT_EQ(aside->stuck[0].reason, internal::kSimulatedFailure);
  EXPECT_TRUE(fs::is_symlink(stuck));
}

TEST_F(SetAsideTest, AFolderOfAnotherUserIsNotLookedInto) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: another user's folder is made with chown";
  put(private_ + "/tarvo-state.json", kTheirs);
  give_away(private_ + "/tarvo-state.json");
  give_away(private_);
  auto aside = set_aside_foreign_entries(private_, kept_names_, "beiseite");
  ASSERT_FALSE(aside.ok());
  EXPECT_EQ(aside.error_kind(), ErrorKind::kNotOwn);
  EXPECT_EQ(listed(private_), std::vector<std::string>{"tarvo-state.json"});
}

}  // namespace
}  // namespace tarvo::platform
