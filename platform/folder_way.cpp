// The walk behind folder_way.h: folders held open with O_PATH (a search right is all a
// step needs, as for the kernel's own walk), names looked at with fstatat without
// following, links read with readlinkat and their targets put in front of the names left;
// the group and user databases asked through the reentrant calls. A folder's ACL is read
// only where its group bits allow write: without that, the mask they show allows no named
// entry to write either, so the usual way passes without loading libacl.
#include "platform/folder_way.h"

#include "platform/descriptor.h"
#include "platform/internal/access_acl.h"
#include "platform/internal/private_mode.h"
#include "platform/internal/read_link.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <mutex>
#include <utility>

namespace tarvo::platform {
namespace {

std::mutex g_members_mutex;
GroupMembersHook g_members_hook;

constexpr unsigned kNoUser = UINT_MAX;
// As the kernel's own limit of links followed in one path.
constexpr int kMaxLinks = 40;

// getgrgid_r, getpwnam_r, getpwuid_r and getpwent_r report a buffer too small with ERANGE;
// the entry is then tried again with a larger one.
constexpr size_t kFirstBuffer = 16384;

// One entry of the user or group database through its reentrant call `find` (called as
// find(&entry, buffer, size, &found)); true when there is one. The entry's texts lie in
// `buffer`.
template <typename Entry, typename Find>
bool look_up(Entry& entry, std::vector<char>& buffer, Find find) {
  buffer.resize(kFirstBuffer);
  Entry* found = nullptr;
  int rc = 0;
  while ((rc = find(&entry, buffer.data(), buffer.size(), &found)) == ERANGE) buffer.resize(buffer.size() * 2);
  return rc == 0 && found != nullptr;
}

std::optional<unsigned> uid_of_name(const char* name) {
  std::vector<char> buffer;
  struct passwd entry {};
  if (!look_up(entry, buffer, [name](auto... out) { return ::getpwnam_r(name, out...); })) return std::nullopt;
  return static_cast<unsigned>(entry.pw_uid);
}

// The name of a user or group for a refusal's fix; its number when the system knows none.
std::string user_name(unsigned uid) {
  std::vector<char> buffer;
  struct passwd entry {};
  const bool known =
      look_up(entry, buffer, [uid](auto... out) { return ::getpwuid_r(static_cast<uid_t>(uid), out...); });
  return known ? std::string(entry.pw_name) : std::to_string(uid);
}

std::string group_name(unsigned gid) {
  std::vector<char> buffer;
  struct group entry {};
  const bool known =
      look_up(entry, buffer, [gid](auto... out) { return ::getgrgid_r(static_cast<gid_t>(gid), out...); });
  return known ? std::string(entry.gr_name) : std::to_string(gid);
}

std::optional<std::vector<unsigned>> system_group_members(unsigned gid) {
  std::vector<char> buffer;
  struct group entry {};
  if (!look_up(entry, buffer, [gid](auto... out) { return ::getgrgid_r(static_cast<gid_t>(gid), out...); })) {
    return std::nullopt;
  }
  std::vector<unsigned> members;
  for (char** name = entry.gr_mem; name != nullptr && *name != nullptr; ++name) {
    members.push_back(uid_of_name(*name).value_or(kNoUser));
  }
  // A user whose primary group it is belongs to it without being listed. The database is
  // walked once per group-writable folder on the way, which is rare, and only at a start.
  std::vector<char> users(kFirstBuffer);
  struct passwd user {};
  struct passwd* next = nullptr;
  ::setpwent();
  for (;;) {
    const int rc = ::getpwent_r(&user, users.data(), users.size(), &next);
    if (rc == ERANGE) {
      users.resize(users.size() * 2);
      continue;
    }
    if (rc != 0 || next == nullptr) break;
    if (user.pw_gid == static_cast<gid_t>(gid)) members.push_back(static_cast<unsigned>(user.pw_uid));
  }
  ::endpwent();
  return members;
}

std::optional<std::vector<unsigned>> group_members(unsigned gid) {
  {
    std::lock_guard lock(g_members_mutex);
    if (g_members_hook) return g_members_hook(gid);
  }
  return system_group_members(gid);
}

bool trusted_owner(uid_t uid) { return uid == ::geteuid() || uid == 0; }

// The user's private group: nobody but this user (or root, who may write anywhere) is in it.
bool group_is_the_users_alone(gid_t gid) {
  auto members = group_members(static_cast<unsigned>(gid));
  if (!members || members->empty()) return false;
  return std::all_of(members->begin(), members->end(), [](unsigned uid) { return trusted_owner(uid); });
}

// Whether someone besides this user and root is in the group: the rule for a group an ACL
// names, so a group without members lets nobody else in (unlike a folder's owning group,
// which must be the user's private group). A group the system does not know may have
// anyone in it.
bool group_has_another_member(gid_t gid) {
  auto members = group_members(static_cast<unsigned>(gid));
  if (!members) return true;
  return !std::all_of(members->begin(), members->end(), [](unsigned uid) { return trusted_owner(uid); });
}

// Whether the folder's default ACL gives the user `uid` (kUser) or the group `gid` (kGroup)
// write under its mask, so that a folder made in it with group write gets the entry again.
Result<bool> default_gives_write(int fd, internal::AclEntry::Tag tag, unsigned id) {
  auto acl = internal::default_acl_of(fd);
  if (!acl) return acl.failure();
  using Tag = internal::AclEntry::Tag;
  unsigned mask = 7;
  bool named = false;
  for (const internal::AclEntry& entry : *acl) {
    if (entry.tag == Tag::kMask) mask = entry.perms;
    if (entry.tag == tag && entry.id == id && (entry.perms & 2U) != 0) named = true;
  }
  return named && (mask & 2U) != 0;
}

UntrustedStep step_of(UntrustedStep::Why why, const std::string& path, const struct stat& st) {
  UntrustedStep step;
  step.why = why;
  step.path = path;
  step.uid = static_cast<unsigned>(st.st_uid);
  step.gid = static_cast<unsigned>(st.st_gid);
  step.mode = static_cast<unsigned>(st.st_mode & 07777);
  step.users_own = st.st_uid == ::geteuid();
  return step;
}

// How someone other than this user and root may write in the folder `path` held by `fd`,
// if at all.
Result<std::optional<UntrustedStep>> others_write(int fd, const std::string& path, const struct stat& st) {
  using Why = UntrustedStep::Why;
  using Verdict = std::optional<UntrustedStep>;
  if ((st.st_mode & S_IWOTH) != 0) return Verdict(step_of(Why::kOpenToAll, path, st));
  if ((st.st_mode & S_IWGRP) == 0) return Verdict();
  auto acl = internal::access_acl_of(fd);
  if (!acl) return acl.failure();
  using Tag = internal::AclEntry::Tag;
  const auto mask = std::find_if(acl->begin(), acl->end(), [](const auto& e) { return e.tag == Tag::kMask; });
  if (mask == acl->end()) {
    // No entries beyond the mode bits: the group bits are the owning group's own.
    if (group_is_the_users_alone(st.st_gid)) return Verdict();
    return Verdict(step_of(Why::kOpenToGroup, path, st));
  }
  for (const internal::AclEntry& entry : *acl) {
    if ((entry.perms & mask->perms & 2U) == 0) continue;
    if (entry.tag == Tag::kOwningGroup && !group_is_the_users_alone(st.st_gid)) {
      return Verdict(step_of(Why::kOpenToGroup, path, st));
    }
    const bool user = entry.tag == Tag::kUser && !trusted_owner(static_cast<uid_t>(entry.id));
    const bool group = entry.tag == Tag::kGroup && group_has_another_member(static_cast<gid_t>(entry.id));
    if (!user && !group) continue;
    UntrustedStep step = step_of(user ? Why::kAclUser : Why::kAclGroup, path, st);
    step.named_id = entry.id;
    step.named = user ? user_name(entry.id) : group_name(entry.id);
    auto again = default_gives_write(fd, entry.tag, entry.id);
    if (!again) return again.failure();
    step.named_by_default = *again;
    return Verdict(std::move(step));
  }
  return Verdict();
}

// Whether a folder lets nobody else swap what is in it; the first untrusted fact if not.
Result<std::optional<UntrustedStep>> judge_folder(int fd, const std::string& path, const struct stat& st) {
  using Verdict = std::optional<UntrustedStep>;
  if (!trusted_owner(st.st_uid)) return Verdict(step_of(UntrustedStep::Why::kFolderOwner, path, st));
  // In a sticky folder nobody may remove or rename an entry of another owner, so the
  // entries of this user and root stay what they are, whoever else may add names.
  if ((st.st_mode & S_ISVTX) != 0) return Verdict();
  return others_write(fd, path, st);
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

void push_names(std::deque<std::string>& names, const std::string& path) {
  std::deque<std::string> front;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(at, end - at);
    if (!name.empty() && name != ".") front.push_back(std::move(name));
    at = end + 1;
  }
  names.insert(names.begin(), front.begin(), front.end());
}

struct Held {
  Descriptor folder;
  std::string path;
};

Result<Held> open_held(int at, const std::string& name, const std::string& path) {
  for (;;) {
    const int fd = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return Held{Descriptor(fd), path};
    if (errno != EINTR) return system_error(errno);
  }
}

}  // namespace

void set_group_members_for_testing(GroupMembersHook hook) {
  std::lock_guard lock(g_members_mutex);
  g_members_hook = std::move(hook);
}

Result<std::optional<UntrustedStep>> who_else_writes(const OpenedFile& folder) {
  using Verdict = std::optional<UntrustedStep>;
  if (folder.kind() != OpenedKind::kDirectory) return system_error(EINVAL);
  struct stat st {};
  if (::fstat(folder.descriptor(), &st) != 0) return system_error(errno);
  if (st.st_uid != ::geteuid()) return Verdict(step_of(UntrustedStep::Why::kFolderOwner, folder.real_path(), st));
  return others_write(folder.descriptor(), folder.real_path(), st);
}

Result<std::optional<UntrustedStep>> first_untrusted_step(const std::string& folder) {
  using Verdict = std::optional<UntrustedStep>;
  std::deque<std::string> names;
  push_names(names, internal::folded_path(folder));
  // The folders passed so far, "/" first: ".." goes back to the one held before, which is
  // exactly the folder judged then.
  std::vector<Held> way;
  auto root = open_held(AT_FDCWD, "/", "/");
  if (!root) return root.failure();
  way.push_back(std::move(*root));
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.front());
    names.pop_front();
    if (name == "..") {
      if (way.size() > 1) way.pop_back();
      continue;
    }
    const Held& here = way.back();
    struct stat folder_st {};
    if (::fstat(here.folder.fd(), &folder_st) != 0) return system_error(errno);
    // A folder is judged when a name is looked up in it: the folder the walk ends in is
    // the folder itself, which is left to its start.
    auto judged = judge_folder(here.folder.fd(), here.path, folder_st);
    if (!judged) return judged.failure();
    if (*judged) return judged;
    const std::string path = joined(here.path, name);
    struct stat st {};
    if (::fstatat(here.folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return system_error(errno);
      // Missing: only this user or root can make it, unless the folder is sticky and
      // others may add names to it; there it is made now, before anyone else can.
      if ((folder_st.st_mode & S_ISVTX) == 0) return Verdict();
      auto others = others_write(here.folder.fd(), here.path, folder_st);
      if (!others) return others.failure();
      if (!*others) return Verdict();
      if (::mkdirat(here.folder.fd(), name.c_str(), 0700) == 0) return Verdict();
      if (errno != EEXIST) return system_error(errno);
      // Someone made it meanwhile: judged as what was there.
      names.push_front(name);
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!trusted_owner(st.st_uid)) return Verdict(step_of(UntrustedStep::Why::kLinkOwner, path, st));
      if (++links > kMaxLinks) return system_error(ELOOP);
      auto target = internal::read_link(name, here.folder.fd());
      if (!target) return target.failure();
      if (target->empty()) return system_error(ENOENT);
      if (target->front() == '/') way.resize(1);
      push_names(names, *target);
      continue;
    }
    // The folder itself: what it is and whose is left to its start.
    if (names.empty()) return Verdict();
    auto next = open_held(here.folder.fd(), name, path);
    if (!next) return next.failure();
    way.push_back(std::move(*next));
  }
  return Verdict();
}

}  // namespace tarvo::platform
