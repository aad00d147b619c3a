// The way to a private folder, judged as OpenSSH's StrictModes judges the way to a user's
// keys: one table of ways (each kind of folder above, the user's own link, a link planted
// behind it, a relative link, a folder missing in a sticky folder) and one of folders'
// ACLs (named users and groups, the mask, a default ACL), each judged for this
// process's user and, as root, once more for a plain user, for whom root's folders are
// trusted and the user's own are too. Another user is made with chown, which only root may
// do: those rows say so and are skipped elsewhere. Group members come from the seam, so a
// row names who is in the folder's group.
#include "platform/folder_way.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/app_data_fixture.h"
#include "tests/support/effective_user.h"
#include "tests/support/posix_acl.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

// Who the way is judged for: the user, and another user who must not be able to swap it.
struct Who {
  uid_t user;
  uid_t other;
};

std::string owner_name(unsigned uid, const Who& who) {
  if (uid == who.user) return "user";
  if (uid == who.other) return "other";
  return uid == 0 ? "root" : std::to_string(uid);
}

// "trusted", "error: {text}", or "{why} {path below the base} ({owner}, {mode})".
std::string verdict_text(const Result<std::optional<UntrustedStep>>& verdict, const std::string& base,
                         const Who& who) {
  if (!verdict) return "error: " + verdict.error();
  if (!*verdict) return "trusted";
  const UntrustedStep& step = **verdict;
  std::string why;
  switch (step.why) {
    case UntrustedStep::Why::kFolderOwner: why = "folder of another"; break;
    case UntrustedStep::Why::kOpenToAll: why = "open to all"; break;
    case UntrustedStep::Why::kOpenToGroup: why = "open to the group"; break;
    case UntrustedStep::Why::kLinkOwner: why = "link of another"; break;
    case UntrustedStep::Why::kAclUser: why = "ACL write for user " + owner_name(step.named_id, who) + " in"; break;
    case UntrustedStep::Why::kAclGroup: why = "ACL write for group " + step.named + " in"; break;
  }
  std::string path = step.path.starts_with(base + "/") ? step.path.substr(base.size() + 1) : step.path;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", step.mode);
  std::string text = why + " " + path + " (" + owner_name(step.uid, who) + ", " + mode + ")";
  if (step.named_by_default) text += ", in its default ACL too";
  return text;
}

struct WayRow {
  const char* name;
  // Lays out the way below `base` and answers the folder to judge.
  std::function<std::string(const std::string& base, const Who& who)> build;
  // Who is in the group of a group-writable folder on the way (none: the system's answer).
  std::function<std::vector<unsigned>(const Who& who)> members;
  const char* expected;
  bool needs_root = false;  // another user's or root's entry is made with chown
};

// Groups that rows name in a folder's ACL; each row's `members` answers for any other.
constexpr unsigned kTeamGroup = 34567;
constexpr unsigned kOwnGroup = 45678;
// Nobody is in it; no row's seam answers for it, and the system knows no such group.
constexpr unsigned kEmptyGroup = 56789;
constexpr unsigned kUnknownGroup = 56790;

class FolderWayTest : public testing::AppDataTest {
 protected:
  void TearDown() override {
    set_group_members_for_testing(nullptr);
    AppDataTest::TearDown();
  }

  // A folder of `owner` with `mode` (set after the umask had its say).
  static void folder(const std::string& path, uid_t owner, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
  static void link(const std::string& target, const std::string& at, uid_t owner) {
    fs::create_directory_symlink(target, at);
    ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
  }

  // Judges each row's way for this process's user and, as root, once more for a plain user.
  void judge_each(const std::vector<WayRow>& rows);
};

void FolderWayTest::judge_each(const std::vector<WayRow>& rows) {
  std::vector<Who> passes = {{::geteuid(), 12345}};
  // Root is everyone's trusted owner; as a plain user the table shows that too.
  if (::geteuid() == 0) passes.push_back({12345, 23456});
  for (const Who& who : passes) {
    for (const WayRow& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", judged for uid " + std::to_string(who.user));
      if (row.needs_root && ::geteuid() != 0) {
        std::cout << "[ SKIPPED  ] " << row.name << ": needs root (chown)\n";
        continue;
      }
      // Searchable by the plain user too: root's 0755, itself a row's kind of folder.
      const std::string base = make_temp_dir("weg");
      ::chmod(base.c_str(), 0755);
      const std::string judged = row.build(base, who);
      if (row.members) {
        // The groups an ACL names: one the other user is in, and one of the user's alone.
        using Members = std::optional<std::vector<unsigned>>;
        set_group_members_for_testing([members = row.members(who), who](unsigned gid) {
          if (gid == kTeamGroup) return Members(std::vector<unsigned>{who.user, who.other});
          if (gid == kOwnGroup) return Members(std::vector<unsigned>{who.user});
          if (gid == kEmptyGroup) return Members(std::vector<unsigned>{});
          if (gid == kUnknownGroup) return Members();
          return Members(members);
        });
      } else {
        set_group_members_for_testing(nullptr);
      }
      testing::as_effective_user(
          who.user, [&] { EXPECT_EQ(verdict_text(first_untrusted_step(judged), base, who), row.expected); });
    }
  }
}

TEST_F(FolderWayTest, EachKindOfFolderAndLinkOnTheWay) {
  constexpr mode_t kPlain = 0755;
  const auto private_folder = [](const std::string& way) { return way + "/studio.velmar.zub"; };
  const std::vector<WayRow> rows = {
      {"folders of the user", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, kPlain);
         return private_folder(b + "/home");
       }, nullptr, "trusted"},
      {"a folder open to all (0777, no sticky bit)", [&](const std::string& b, const Who& w) {
         folder(b + "/offen/studio.velmar.zub", w.user, 0700);
         folder(b + "/offen", w.user, 0777);
         return private_folder(b + "/offen");
       }, nullptr, "open to all offen (user, 0777)"},
      // Nobody may remove or rename another's entry there, as in /tmp.
      {"a sticky folder open to all (1777)", [&](const std::string& b, const Who& w) {
         folder(b + "/tmp/studio.velmar.zub", w.user, 0700);
         folder(b + "/tmp", w.user, 01777);
         return private_folder(b + "/tmp");
       }, nullptr, "trusted"},
      {"a folder writable by a group with another member", [&](const std::string& b, const Who& w) {
         folder(b + "/team", w.user, 0770);
         return private_folder(b + "/team");
       }, [](const Who& w) { return std::vector<unsigned>{w.user, w.other}; }, "open to the group team (user, 0770)"},
      {"a folder writable by the user's private group", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, 0770);
         return private_folder(b + "/home");
       }, [](const Who& w) { return std::vector<unsigned>{w.user}; }, "trusted"},
      // A group nobody is in is what setgid programs write through.
      {"a folder writable by a group without members", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, 0770);
         return private_folder(b + "/home");
       }, [](const Who&) { return std::vector<unsigned>{}; }, "open to the group home (user, 0770)"},
      {"a folder of root (0755)", [&](const std::string& b, const Who& w) {
         folder(b + "/system/home", w.user, kPlain);
         folder(b + "/system", 0, kPlain);
         return private_folder(b + "/system/home");
       }, nullptr, "trusted", true},
      {"a folder of another user", [&](const std::string& b, const Who& w) {
         folder(b + "/fremd/home", w.user, kPlain);
         folder(b + "/fremd", w.other, kPlain);
         return private_folder(b + "/fremd/home");
       }, nullptr, "folder of another fremd (other, 0755)", true},
      // The data kept on another disk: the folders the link leads through are judged.
      {"the user's own link to a folder elsewhere", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, kPlain);
         folder(b + "/platte/tarvo", w.user, 0700);
         link(b + "/platte/tarvo", private_folder(b + "/home"), w.user);
         return private_folder(b + "/home");
       }, nullptr, "trusted"},
      {"the user's own link into a folder open to all", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, kPlain);
         folder(b + "/offen/tarvo", w.user, 0700);
         folder(b + "/offen", w.user, 0777);
         link(b + "/offen/tarvo", private_folder(b + "/home"), w.user);
         return private_folder(b + "/home");
       }, nullptr, "open to all offen (user, 0777)"},
      // ".." in a link's target climbs from where the link stands.
      {"the user's own relative link into a folder open to all", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, kPlain);
         folder(b + "/offen/tarvo", w.user, 0700);
         folder(b + "/offen", w.user, 0777);
         link("../offen/tarvo", private_folder(b + "/home"), w.user);
         return private_folder(b + "/home");
       }, nullptr, "open to all offen (user, 0777)"},
      // Behind the user's own link, a name in a sticky folder that the other user laid as a
      // link to a project folder of the user's: every folder the way really passes is
      // trusted, but the link is theirs to turn anywhere.
      {"a link planted by another user behind the user's own link", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, kPlain);
         folder(b + "/projekt/tarvo", w.user, 0700);
         folder(b + "/geteilt", 0, 01777);
         link(b + "/projekt", b + "/geteilt/projekt", w.other);
         link(b + "/geteilt/projekt/tarvo", private_folder(b + "/home"), w.user);
         return private_folder(b + "/home");
       }, nullptr, "link of another geteilt/projekt (other, 0777)", true},
      {"another user's link at the folder's own name", [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, kPlain);
         folder(b + "/home/tarvo", w.user, 0700);
         link(b + "/home/tarvo", private_folder(b + "/home"), w.other);
         return private_folder(b + "/home");
       }, nullptr, "link of another home/studio.velmar.zub (other, 0777)", true},
      {"a file in a folder's place", [&](const std::string& b, const Who& w) {
         std::ofstream(b + "/datei") << "x";
         EXPECT_EQ(::chown((b + "/datei").c_str(), w.user, w.user), 0);
         return private_folder(b + "/datei");
       }, nullptr, "error: Not a directory"},
  };
  judge_each(rows);
}

// A folder on the way with an access ACL: its group bits are the ACL's mask, so a folder
// where another user was given write (setfacl -m u:other:rwx) shows as writable by the
// owning group, the user's private group. What counts is each entry's write under the mask.
TEST_F(FolderWayTest, EachKindOfAclOnAFolderOnTheWay) {
  const std::string probe = make_temp_dir("acl");
  if (testing::set_acl(probe, "u::rwx,g::r-x,o::r-x,u:12345:r-x,m::r-x") == ENOTSUP) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
  }
  const auto private_folder = [](const std::string& way) { return way + "/studio.velmar.zub"; };
  // The folder "home" of the user, 0755, given the access ACL `acl`; its owning group is
  // the user's own.
  const auto home_with = [&](std::function<std::string(const Who&)> acl) {
    return [=, this](const std::string& b, const Who& w) {
      folder(b + "/home", w.user, 0755);
      EXPECT_EQ(testing::set_acl(b + "/home", acl(w)), 0) << acl(w);
      return private_folder(b + "/home");
    };
  };
  // The same folder with the named entries `access` in its access ACL and `defaults` in
  // its default ACL.
  const auto home_and_default = [&](std::function<std::string(const Who&)> access,
                                    std::function<std::string(const Who&)> defaults) {
    return [=, this](const std::string& b, const Who& w) {
      folder(b + "/home", w.user, 0755);
      EXPECT_EQ(testing::set_acl(b + "/home", "u::rwx,g::r-x,o::r-x," + access(w)), 0) << access(w);
      EXPECT_EQ(testing::set_acl(b + "/home", "u::rwx,g::r-x,o::r-x," + defaults(w), true), 0) << defaults(w);
      return private_folder(b + "/home");
    };
  };
  const auto user = [](unsigned uid) { return std::to_string(uid); };
  const auto alone = [](const Who& w) { return std::vector<unsigned>{w.user}; };
  const std::vector<WayRow> rows = {
      {"a named user with write",
       home_with([&](const Who& w) { return "u::rwx,g::r-x,o::r-x,u:" + user(w.other) + ":rwx"; }), alone,
       "ACL write for user other in home (user, 0775)"},
      // The mask is rwx, as the owning group writes; the named user still only reads.
      {"a named user with read only",
       home_with([&](const Who& w) { return "u::rwx,g::rwx,o::r-x,u:" + user(w.other) + ":r-x"; }), alone, "trusted"},
      {"the user and root named with write",
       home_with([&](const Who& w) {
         return "u::rwx,g::r-x,o::r-x,u:0:rwx" + (w.user == 0 ? std::string() : ",u:" + user(w.user) + ":rwx");
       }),
       alone, "trusted"},
      {"a named group with another member",
       home_with([&](const Who&) { return "u::rwx,g::r-x,o::r-x,g:" + user(kTeamGroup) + ":rwx"; }), alone,
       "ACL write for group 34567 in home (user, 0775)"},
      {"a named group of the user alone",
       home_with([&](const Who&) { return "u::rwx,g::r-x,o::r-x,g:" + user(kOwnGroup) + ":rwx"; }), alone, "trusted"},
      // Nobody else can write through a group nobody is in.
      {"a named group without members",
       home_with([&](const Who&) { return "u::rwx,g::r-x,o::r-x,g:" + user(kEmptyGroup) + ":rwx"; }), alone,
       "trusted"},
      // Who is in a group the system does not know nobody can tell.
      {"a named group the system does not know",
       home_with([&](const Who&) { return "u::rwx,g::r-x,o::r-x,g:" + user(kUnknownGroup) + ":rwx"; }), alone,
       "ACL write for group 56790 in home (user, 0775)"},
      {"a mask that takes the write away",
       home_with([&](const Who& w) { return "u::rwx,g::rwx,o::r-x,u:" + user(w.other) + ":rwx,g:34567:rwx,m::r-x"; }),
       [](const Who& w) { return std::vector<unsigned>{w.user, w.other}; }, "trusted"},
      // The owning group is judged by the group rule under the mask: with another member it
      // refuses the folder where it writes, and not where only a trusted named user does.
      {"the owning group with another member writing",
       home_with([&](const Who&) { return "u::rwx,g::rwx,o::r-x,u:0:rwx"; }),
       [](const Who& w) { return std::vector<unsigned>{w.user, w.other}; }, "open to the group home (user, 0775)"},
      {"the owning group with another member only reading, root named with write",
       home_with([&](const Who&) { return "u::rwx,g::r-x,o::r-x,u:0:rwx"; }),
       [](const Who& w) { return std::vector<unsigned>{w.user, w.other}; }, "trusted"},
      // A default ACL is what entries made in the folder get, not the folder's own right:
      // the folder, writable by the user's private group, has no access ACL beyond it.
      {"a default ACL only",
       [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, 0775);
         EXPECT_EQ(testing::set_acl(b + "/home", "u::rwx,g::rwx,o::r-x,u:" + user(w.other) + ":rwx", true), 0);
         return private_folder(b + "/home");
       },
       alone, "trusted"},
      // The refused entry is in the folder's default ACL too: every folder made there with
      // group write gets it again. A default entry that only reads, or whose default mask
      // takes the write away, gives nothing to take out.
      {"a named user with write, in the default ACL too",
       home_and_default([&](const Who& w) { return "u:" + user(w.other) + ":rwx"; },
                        [&](const Who& w) { return "u:" + user(w.other) + ":rwx"; }),
       alone, "ACL write for user other in home (user, 0775), in its default ACL too"},
      {"a named group with another member and write, in the default ACL too",
       home_and_default([&](const Who&) { return "g:" + user(kTeamGroup) + ":rwx"; },
                        [&](const Who&) { return "g:" + user(kTeamGroup) + ":-wx"; }),
       alone, "ACL write for group 34567 in home (user, 0775), in its default ACL too"},
      {"a named user with write, reading only in the default ACL",
       home_and_default([&](const Who& w) { return "u:" + user(w.other) + ":rwx"; },
                        [&](const Who& w) { return "u:" + user(w.other) + ":r-x"; }),
       alone, "ACL write for user other in home (user, 0775)"},
      {"a named user with write, in the default ACL under a mask without write",
       home_and_default([&](const Who& w) { return "u:" + user(w.other) + ":rwx"; },
                        [&](const Who& w) { return "u:" + user(w.other) + ":rwx,m::r-x"; }),
       alone, "ACL write for user other in home (user, 0775)"},
      {"a named user with write, another user in the default ACL",
       home_and_default([&](const Who& w) { return "u:" + user(w.other) + ":rwx"; },
                        [&](const Who&) { return "u:0:rwx"; }),
       alone, "ACL write for user other in home (user, 0775)"},
      // The user's own link leads through a folder that another user may write by its ACL.
      {"the user's own link into a folder with a named user's write",
       [&](const std::string& b, const Who& w) {
         folder(b + "/home", w.user, 0755);
         folder(b + "/platte/tarvo", w.user, 0700);
         folder(b + "/platte", w.user, 0755);
         EXPECT_EQ(testing::set_acl(b + "/platte", "u::rwx,g::r-x,o::r-x,u:" + user(w.other) + ":-wx"), 0);
         link(b + "/platte/tarvo", private_folder(b + "/home"), w.user);
         return private_folder(b + "/home");
       },
       alone, "ACL write for user other in platte (user, 0775)"},
  };
  judge_each(rows);
}

// In a sticky folder whose ACL lets another user add names, a missing folder on the way is
// made at once, as where its modes let everyone add names.
TEST_F(FolderWayTest, AFolderMissingInAStickyFolderThatAnAclOpensIsMadeAtOnce) {
  const std::string sticky = make_temp_dir("weg") + "/geteilt";
  folder(sticky, ::geteuid(), 01755);
  if (testing::set_acl(sticky, "u::rwx,g::r-x,o::r-x,u:12345:rwx,m::rwx") == ENOTSUP) {
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
  }
  set_group_members_for_testing([](unsigned) { return std::vector<unsigned>{::geteuid()}; });
  ASSERT_OK(first_untrusted_step(sticky + "/appdata/studio.velmar.zub"));
  struct stat st {};
  ASSERT_EQ(::lstat((sticky + "/appdata").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// In a sticky folder that others may write, a missing folder on the way could be made by
// someone else first; the judgment makes it the user's own (0700). Anywhere else a missing
// folder is left for the user to make.
TEST_F(FolderWayTest, AFolderMissingInAStickyFolderIsMadeBeforeAnyoneElseCan) {
  const std::string base = make_temp_dir("weg");
  const std::string sticky = base + "/tmp";
  folder(sticky, ::geteuid(), 01777);
  const std::string mine = base + "/home";
  folder(mine, ::geteuid(), 0755);

  ASSERT_OK(first_untrusted_step(sticky + "/appdata/studio.velmar.zub"));
  struct stat st {};
  ASSERT_EQ(::lstat((sticky + "/appdata").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_FALSE(fs::exists(sticky + "/appdata/studio.velmar.zub"));  // below it only the user can make names

  auto in_own = first_untrusted_step(mine + "/appdata/studio.velmar.zub");
  ASSERT_OK(in_own);
  EXPECT_FALSE(*in_own);
  EXPECT_FALSE(fs::exists(mine + "/appdata"));

  if (::geteuid() != 0) {
    std::cout << "[ SKIPPED  ] a folder made there by another user first: needs root (chown)\n";
    return;
  }
  folder(sticky + "/frueher", 12345, 0755);
  auto theirs = first_untrusted_step(sticky + "/frueher/studio.velmar.zub");
  ASSERT_OK(theirs);
  ASSERT_TRUE(*theirs);
  EXPECT_EQ((*theirs)->why, UntrustedStep::Why::kFolderOwner);
  EXPECT_EQ((*theirs)->path, sticky + "/frueher");
}

}  // namespace
}  // namespace tarvo::platform
