// The way to a folder that holds one user's own data, judged as OpenSSH's StrictModes
// judges the way to a user's key files: no other user may be able to swap the folder, or
// any folder or link on the way to it, for one of their own. Files there are also opened
// by path by code that does not go through the platform (SQLite opens knowledge.db by its
// name); once every step is trusted, no other user can change where that path leads
// between the judgment and the open.
// The way is walked from "/" one name at a time, each folder held open while the next name
// is looked up in it, so what is judged is what the walk really passes. A link is judged
// where it stands and then followed (the user's own link to the folder kept on another
// disk, a system link such as /var/run), and what it leads to is walked the same way: the
// folders judged are those the path really passes, the folders above the real folder among
// them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::platform {

// A step of the way that another user could change.
struct UntrustedStep {
  enum class Why {
    kFolderOwner,  // a folder on the way belongs to another user (neither this user nor root)
    kOpenToAll,    // a folder on the way is writable by everyone and has no sticky bit
    kOpenToGroup,  // a folder on the way is writable by its group, which has another member,
                   // and has no sticky bit
    kLinkOwner,    // a link on the way belongs to another user
    kAclUser,      // a folder on the way gives another user write in its ACL (a named user),
                   // and has no sticky bit
    kAclGroup,     // a folder on the way gives a group with another member write in its ACL
                   // (a named group; one the system does not know counts as having one),
                   // and has no sticky bit
  };
  Why why = Why::kFolderOwner;
  std::string path;   // the folder or link, as the walk reached it (links before it resolved)
  unsigned uid = 0;   // its owner
  unsigned gid = 0;   // its group
  unsigned mode = 0;  // its permission bits (07777; with an ACL the group bits are its mask)
  bool users_own = false;  // it belongs to this process's user (only they or root can mend it)
  // kAclUser, kAclGroup: the user or group the ACL entry names, by number and by name (the
  // number as text when the system knows no name for it).
  unsigned named_id = 0;
  std::string named;
  // kAclUser, kAclGroup: the folder's default ACL gives the same user or group write too,
  // so every folder made in it by a program that asks for group write gets the entry
  // again, in effect.
  bool named_by_default = false;
};

// Judges the way to `folder` (a relative one from the working folder): every folder the
// path passes through above the folder itself, and every link on the way, one at the
// folder's own name included. Trusted are
//   - folders of this user or of root that nobody else can write: writable by everyone
//     only with the sticky bit (as /tmp, where nobody may remove or rename another's
//     entry), writable by their group only where every member of the group (listed in it,
//     or with it as primary group) is this user or root and there is one (the user's
//     private group), or with the sticky bit. A folder with a POSIX access ACL is judged
//     by it (its mode's group bits are then the ACL's mask, which shows no more than that
//     the group class may write): the write that an entry has under the mask counts, the
//     owning group's by the group rule above, a named user's unless it is this user or
//     root, a named group's where a member is neither this user nor root (a group without
//     members lets nobody in; one the system does not know counts as having another
//     member, since nobody can tell who is in it); a default ACL only gives entries made
//     later and is read only to tell whether a refused entry comes back there. Without
//     ACLs (or without their support) the mode bits are all there is;
//   - links of this user or of root (they stand in a trusted folder, as everything the
//     walk passes does).
// The folder itself is not judged here: its owner and its modes are the business of its
// start (core/app_paths.h). A name missing on the way ends the walk, since only this user
// (or root) can make it, except in a sticky folder where others may make names: there the
// missing folder is made now (0700), so that nobody else makes it first; a name made by
// someone else meanwhile is judged like any other.
// Returns nothing when the way is trusted, else the first untrusted step. Errors: the
// system's text when a folder on the way cannot be looked at (its ACL included) or the
// missing one cannot be made (no search right: "Permission denied"; a file in a folder's
// place: "Not a directory"; more than 40 links: "Too many levels of symbolic links").
Result<std::optional<UntrustedStep>> first_untrusted_step(const std::string& folder);

// Judges one opened folder as a place that only this user's writes reach: nothing when it
// belongs to this process's user and nobody else (root aside) can write in it, by its mode
// bits and its access ACL as the folders on the way are judged, except that the sticky bit
// excuses nothing (others may still add names there, and a name added is what a writer
// into the folder meets). Else the first fact against it: kFolderOwner for a folder of any
// other owner (root's too, unless this process is root's), kOpenToAll, kOpenToGroup,
// kAclUser or kAclGroup. Errors: the system's text when the folder or its ACL cannot be
// looked at; "Invalid argument" for what is no folder.
Result<std::optional<UntrustedStep>> who_else_writes(const OpenedFile& folder);

// Who belongs to a group: the user ids of its listed members and of the users whose
// primary group it is, in any order; nothing for an unknown group. A listed name that
// names no user counts as a member other than anyone (uid 4294967295).
using GroupMembersHook = std::function<std::optional<std::vector<unsigned>>(unsigned gid)>;

// Replaces the system's answer (the group and user databases) for tests; nullptr puts it
// back.
void set_group_members_for_testing(GroupMembersHook hook);

}  // namespace tarvo::platform
