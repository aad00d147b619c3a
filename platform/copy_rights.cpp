// copy_rights_of and give_copy_rights over fstat, fchown, fchmod and the access ACL
// (internal/access_acl.h); libacl is loaded only for an original with named entries.
#include "platform/copy_rights.h"

#include "platform/internal/io_fault.h"
#include "platform/system_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tarvo::platform {
namespace {

using internal::AclEntry;

unsigned perms_of(const std::vector<AclEntry>& entries, AclEntry::Tag tag, unsigned otherwise) {
  for (const AclEntry& entry : entries) {
    if (entry.tag == tag) return entry.perms;
  }
  return otherwise;
}

}  // namespace

CopyRights copy_rights_of(const OpenedFile& original, CopyUse use) {
  struct stat st {};
  if (::fstat(original.descriptor(), &st) != 0) return CopyRights();
  CopyRights rights;
  rights.mode = st.st_mode & (S_ISDIR(st.st_mode) ? 03777 : 0777);
  rights.has_owner = true;
  rights.owner = st.st_uid;
  rights.group = st.st_gid;
  Result<bool> extended = internal::has_extended_access_acl(original.descriptor());
  if (!extended) return CopyRights();
  if (*extended) {
    Result<std::vector<AclEntry>> acl = internal::access_acl_of(original.descriptor());
    if (!acl) return CopyRights();
    rights.acl = std::move(*acl);
  }
  if (use == CopyUse::kChanged) {
    rights.mode |= 0200;
    for (AclEntry& entry : rights.acl) {
      if (entry.tag == AclEntry::Tag::kOwner) entry.perms |= 2;
    }
  }
  return rights;
}

namespace internal {

Result<void> apply_copy_rights(int fd, const CopyRights& rights) {
  // The owner first: a change of owner may clear bits that are set afterwards.
  if (rights.has_owner && ::fchown(fd, rights.owner, rights.group) != 0) {
    [[maybe_unused]] int grouped = ::fchown(fd, static_cast<uid_t>(-1), rights.group);
  }
  struct stat made {};
  if (::fstat(fd, &made) != 0) return system_error(errno);
  // The owning group's rights were the original group's: another group gets none of them.
  const bool other_group = rights.has_owner && made.st_gid != rights.group;
  std::vector<AclEntry> acl = rights.acl;
  // A folder's sticky bit is kept; its set-group-id bit only where its group is.
  const unsigned special = rights.mode & (other_group ? 01000 : 03000);
  unsigned owner = (rights.mode >> 6) & 7;
  unsigned group = (rights.mode >> 3) & 7;
  const unsigned others = rights.mode & 7;
  if (!acl.empty()) {
    owner = perms_of(acl, AclEntry::Tag::kOwner, owner);
    // Without its named entries the owning group has no more than its own entry allows.
    group = perms_of(acl, AclEntry::Tag::kOwningGroup, group) & perms_of(acl, AclEntry::Tag::kMask, 7);
    if (other_group) {
      for (AclEntry& entry : acl) {
        if (entry.tag == AclEntry::Tag::kOwningGroup) entry.perms = 0;
      }
    }
    Result<bool> set = set_access_acl(fd, acl);
    if (!set) return set.failure();
    if (*set) {
      if (special == 0) return {};
      // The ACL sets the permission bits alone; the mask stays as the group bits show it.
      if (::fstat(fd, &made) != 0) return system_error(errno);
      if (::fchmod(fd, (made.st_mode & 0777) | special) != 0) return system_error(errno);
      return {};
    }
  } else {
    // A new file may have taken an ACL from its folder's default ACL: the original's
    // rights are all the copy has.
    if (Result<void> dropped = drop_extended_access_acl(fd); !dropped) return dropped;
  }
  if (other_group) group = 0;
  if (::fchmod(fd, static_cast<mode_t>(special | (owner << 6) | (group << 3) | others)) != 0)
    return system_error(errno);
  return {};
}

}  // namespace internal

Result<void> give_copy_rights(const OpenedFile& made, const CopyRights& rights) {
  if (internal::io_fault("chmod", made.real_path())) return Error(std::string(internal::kSimulatedFailure));
  return internal::apply_copy_rights(made.descriptor(), rights);
}

}  // namespace tarvo::platform
