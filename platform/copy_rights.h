// What a file or folder made from another may grant: no more than its original. A copy
// takes the original's permission bits (a folder also its sticky bit, and its
// set-group-id bit where its group is kept), its POSIX access ACL where the file system
// keeps one, and its owner and group where the system lets us (root, or a group we are
// in). What cannot be matched is closed, never opened: another group gets none of the
// owning group's rights, and without ACLs the named entries go. The writers
// (safe_write.h, opened_writes.h) give these rights to a scratch file made 0600 before
// any content is written into it.
#pragma once

#include <vector>

#include "platform/internal/access_acl.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::platform {

// What the copy is for.
enum class CopyUse {
  kKept,     // a backup, or what stands in for a moved original: the original's rights
  kChanged,  // a copy meant to be changed: its owner may also write it, even when the
             // original is read-only (0400 gives 0600; nobody else gains anything)
};

// The rights a copy takes. The default is the owner's alone (0600, no ACL, owner and group
// left as made): what a copy gets whose original's rights cannot be read.
struct CopyRights {
  unsigned mode = 0600;  // permission bits, 0777 at most for a file, 03777 for a folder;
                         // with an ACL the group bits are its mask
  bool has_owner = false;  // whether `owner` and `group` name the original's
  unsigned owner = 0;
  unsigned group = 0;
  std::vector<internal::AclEntry> acl;  // the original's access ACL when it has named entries
};

// The rights of the opened file or folder `original` for a copy used as `use`; where its
// mode or ACL cannot be read, the owner's alone (CopyRights{}: 0600), which is never more
// open than the original.
CopyRights copy_rights_of(const OpenedFile& original, CopyUse use);

// Gives the opened file or folder `made` (opened for reading or writing) the rights
// `rights`, as the writers give them to a scratch file: the owner and group first where
// the system lets us, then the ACL or the mode bits. A folder made for a copy is given
// them once what it holds is in it, since a read-only folder could not be filled. Errors:
// the system's text; the fault seam (files.h) is asked as "chmod" with the real path.
Result<void> give_copy_rights(const OpenedFile& made, const CopyRights& rights);

namespace internal {
// give_copy_rights on a descriptor, without the seam: the step of the scratch write.
Result<void> apply_copy_rights(int fd, const CopyRights& rights);
}  // namespace internal

}  // namespace tarvo::platform
