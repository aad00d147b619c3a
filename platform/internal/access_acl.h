// A folder's or file's POSIX access ACL, and a folder's default ACL, read through libacl,
// which is loaded the first time a run needs it (system_library.h): only a group-writable
// folder on the way to the data folder asks, and a copy of a file that has named entries
// (platform/copy_rights.h), so a server start normally maps nothing more. Whether a file
// has named entries at all is asked of the system without libacl.
#pragma once

#include <vector>

#include "platform/result.h"

namespace tarvo::platform::internal {

struct AclEntry {
  enum class Tag { kOwner, kUser, kOwningGroup, kGroup, kMask, kOthers };
  Tag tag = Tag::kOwner;
  unsigned id = 0;     // the user or group a kUser or kGroup entry names
  unsigned perms = 0;  // 4 read, 2 write, 1 execute or search, before the mask
};

// The access ACL of what `fd` holds (an O_PATH descriptor will do: it is read through
// /proc/self/fd), its entries in the system's order. Without entries beyond the mode bits
// it is the three entries of owner, owning group and others, with no kMask entry; nothing
// at all on a file system that keeps no ACLs. Error: the system's text.
Result<std::vector<AclEntry>> access_acl_of(int fd);

// The default ACL of the folder `fd` holds: what every entry made in it gets (a folder
// made there also keeps it as its own default). Its entries in the system's order, with a
// kMask entry when it has named entries; nothing when the folder has none or the file
// system keeps no ACLs. Error: the system's text.
Result<std::vector<AclEntry>> default_acl_of(int fd);

// Whether what `fd` holds has an access ACL beyond its mode bits (named users or groups);
// false on a file system that keeps no ACLs. Asked without libacl. Error: the system's text.
Result<bool> has_extended_access_acl(int fd);

// Gives what `fd` holds (an open file or folder, not O_PATH) the access ACL `entries`
// (each of owner, owning group and others once, a kMask entry when there are named
// entries); its mode bits follow, the group bits showing the mask. False, with nothing
// changed, where the file system keeps no ACLs. Error: the system's text.
Result<bool> set_access_acl(int fd, const std::vector<AclEntry>& entries);

// Takes away the access ACL of what `fd` holds, as far as it goes beyond the mode bits
// (such as one a new file took from its folder's default ACL), so the mode bits alone
// decide who may use it. Nothing to take away is no error. Error: the system's text.
Result<void> drop_extended_access_acl(int fd);

}  // namespace tarvo::platform::internal
