// libacl as a table of its functions: the program never names it at link time.
#include "platform/internal/access_acl.h"

#include "platform/system_error.h"
#include "platform/system_library.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string>

namespace tarvo::platform::internal {
namespace {

// One list feeds both the members of AclLibrary and the table below, so a libacl function called
// through `lib` must be named here first.
#define TARVO_ACL_FUNCTIONS(X)                                                   \
  X(acl_free) X(acl_get_entry) X(acl_get_file) X(acl_get_perm) X(acl_get_permset) \
  X(acl_get_qualifier) X(acl_get_tag_type) X(acl_init) X(acl_create_entry)       \
  X(acl_set_tag_type) X(acl_set_qualifier) X(acl_clear_perms) X(acl_add_perm)     \
  X(acl_set_fd)

struct AclLibrary {
  TARVO_ACL_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};

TARVO_LIBRARY_TABLE(AclLibrary, acl_library, "libacl.so.1", TARVO_ACL_FUNCTIONS)

// Frees what libacl handed out (the ACL, a qualifier) however the reading ends.
class Freed {
 public:
  // Takes ownership of `object`. Copying is deleted because two holders would pass the same
  // pointer to acl_free twice.
  explicit Freed(void* object) : object_(object) {}
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;
  // In the functions below, `return system_error(errno)` builds its result before this destructor
  // runs, so acl_free cannot disturb the errno being reported.
  ~Freed() {
    if (object_ != nullptr) acl_library().acl_free(object_);
  }

 private:
  void* object_;
};

// Translates one libacl entry into plain values that outlive the ACL. The permissions are the
// entry's own, with the mask not applied: a named user with read and write under a read-only mask
// still comes out as 6.
Result<AclEntry> entry_of(const AclLibrary& lib, acl_entry_t entry) {
  acl_tag_t tag = ACL_UNDEFINED_TAG;
  if (lib.acl_get_tag_type(entry, &tag) != 0) return system_error(errno);
  AclEntry read;
  switch (tag) {
    case ACL_USER_OBJ: read.tag = AclEntry::Tag::kOwner; break;
    case ACL_USER: read.tag = AclEntry::Tag::kUser; break;
    case ACL_GROUP_OBJ: read.tag = AclEntry::Tag::kOwningGroup; break;
    case ACL_GROUP: read.tag = AclEntry::Tag::kGroup; break;
    case ACL_MASK: read.tag = AclEntry::Tag::kMask; break;
    case ACL_OTHER: read.tag = AclEntry::Tag::kOthers; break;
    default: return system_error(EINVAL);
  }
  // Only named entries carry a qualifier. For the other tags `id` stays 0, which is also root's
  // number, so a reader must look at the tag before the id.
  if (tag == ACL_USER || tag == ACL_GROUP) {
    void* qualifier = lib.acl_get_qualifier(entry);
    if (qualifier == nullptr) return system_error(errno);
    // The qualifier is a separate allocation from libacl; it is freed at the end of this block,
    // once the number has been copied out.
    Freed freed(qualifier);
    read.id = tag == ACL_USER ? static_cast<unsigned>(*static_cast<uid_t*>(qualifier))
                              : static_cast<unsigned>(*static_cast<gid_t*>(qualifier));
  }
  // The permission set points into the entry and belongs to the ACL, so it gets no Freed of its
  // own.
  acl_permset_t perms = nullptr;
  if (lib.acl_get_permset(entry, &perms) != 0) return system_error(errno);
  const struct {
    acl_perm_t perm;
    unsigned bit;
  } bits[] = {{ACL_READ, 4}, {ACL_WRITE, 2}, {ACL_EXECUTE, 1}};
  // acl_get_perm answers 1, 0 or -1, so failure is tested before the bit is used. An entry with
  // read and execute gives 4 | 1 = 5.
  for (const auto& b : bits) {
    const int has = lib.acl_get_perm(perms, b.perm);
    if (has < 0) return system_error(errno);
    if (has == 1) read.perms |= b.bit;
  }
  return read;
}

Result<std::vector<AclEntry>> acl_of(int fd, acl_type_t type) {
  const AclLibrary& lib = acl_library();
  // The /proc name leads to the very object the descriptor holds, even if its path was renamed
  // meanwhile, and acl_get_file, unlike acl_get_fd, lets the caller choose the ACL type.
  const std::string held = "/proc/self/fd/" + std::to_string(fd);
  acl_t acl = lib.acl_get_file(held.c_str(), type);
  if (acl == nullptr) {
    // The file system keeps no ACLs: the mode bits are all there is.
    if (errno == ENOTSUP) return std::vector<AclEntry>();
    return system_error(errno);
  }
  Freed freed(acl);
  std::vector<AclEntry> entries;
  acl_entry_t entry = nullptr;
  for (int which = ACL_FIRST_ENTRY;; which = ACL_NEXT_ENTRY) {
    const int got = lib.acl_get_entry(acl, which, &entry);
    if (got < 0) return system_error(errno);
    if (got == 0) break;
    // One unreadable entry fails the whole reading, so a caller never judges rights by a partial
    // list.
    auto read = entry_of(lib, entry);
    if (!read) return read.failure();
    entries.push_back(*read);
  }
  return entries;
}

// Where the file system keeps no ACLs at all.
bool keeps_no_acls(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The name under which the kernel keeps a file's access ACL.
constexpr const char* kAccessAclName = "system.posix_acl_access";

}  // namespace

Result<bool> has_extended_access_acl(int fd) {
  // Goes through /proc because fgetxattr refuses an O_PATH descriptor, which replaced_file passes
  // in. Size 0 asks only for the attribute's length.
  const std::string held = "/proc/self/fd/" + std::to_string(fd);
  // The kernel keeps no such attribute for an ACL that the mode bits say whole.
  if (::getxattr(held.c_str(), kAccessAclName, nullptr, 0) >= 0) return true;
  if (errno == ENODATA || keeps_no_acls(errno)) return false;
  return system_error(errno);
}

// Builds the whole ACL in memory and applies it with the single acl_set_fd at the end, so a
// failure before that leaves the file untouched. write_scratch calls this after fchmod, since a
// chmod on a file with an extended ACL changes the mask.
Result<bool> set_access_acl(int fd, const std::vector<AclEntry>& entries) {
  const AclLibrary& lib = acl_library();
  acl_t acl = lib.acl_init(static_cast<int>(entries.size()));
  if (acl == nullptr) return system_error(errno);
  Freed freed(acl);
  for (const AclEntry& wanted : entries) {
    acl_entry_t entry = nullptr;
    if (lib.acl_create_entry(&acl, &entry) != 0) return system_error(errno);
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    switch (wanted.tag) {
      case AclEntry::Tag::kOwner: tag = ACL_USER_OBJ; break;
      case AclEntry::Tag::kUser: tag = ACL_USER; break;
      case AclEntry::Tag::kOwningGroup: tag = ACL_GROUP_OBJ; break;
      case AclEntry::Tag::kGroup: tag = ACL_GROUP; break;
      case AclEntry::Tag::kMask: tag = ACL_MASK; break;
      case AclEntry::Tag::kOthers: tag = ACL_OTHER; break;
    }
    if (lib.acl_set_tag_type(entry, tag) != 0) return system_error(errno);
    if (tag == ACL_USER || tag == ACL_GROUP) {
      const uid_t user = wanted.id;
      const gid_t group = wanted.id;
      // libacl reads the number through an untyped pointer as uid_t or gid_t depending on the tag,
      // so the tag must be set first and the pointer must match it.
      if (lib.acl_set_qualifier(entry, tag == ACL_USER ? static_cast<const void*>(&user) : &group) != 0)
        return system_error(errno);
    }
    acl_permset_t perms = nullptr;
    if (lib.acl_get_permset(entry, &perms) != 0 || lib.acl_clear_perms(perms) != 0) return system_error(errno);
    const struct {
      acl_perm_t perm;
      unsigned bit;
    } bits[] = {{ACL_READ, 4}, {ACL_WRITE, 2}, {ACL_EXECUTE, 1}};
    for (const auto& b : bits) {
      if ((wanted.perms & b.bit) != 0 && lib.acl_add_perm(perms, b.perm) != 0) return system_error(errno);
    }
  }
  if (lib.acl_set_fd(fd, acl) != 0) {
    if (keeps_no_acls(errno)) return false;
    return system_error(errno);
  }
  return true;
}

// Removing the ACL leaves the mode bits as they stand, so group bits that showed the mask become
// the owning group's rights. write_scratch therefore sets the mode after this call.
Result<void> drop_extended_access_acl(int fd) {
  if (::fremovexattr(fd, kAccessAclName) == 0 || errno == ENODATA || keeps_no_acls(errno)) return {};
  return system_error(errno);
}

Result<std::vector<AclEntry>> access_acl_of(int fd) { return acl_of(fd, ACL_TYPE_ACCESS); }

// For a folder without a default ACL libacl hands back an ACL with no entries, so the loop in
// acl_of ends at once with an empty list.
Result<std::vector<AclEntry>> default_acl_of(int fd) { return acl_of(fd, ACL_TYPE_DEFAULT); }

}  // namespace tarvo::platform::internal
