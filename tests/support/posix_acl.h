// POSIX ACLs for tests, set through libacl as setfacl sets them. Tests that use them link
// PkgConfig::ACL.
#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>
#include <string>

namespace tarvo::testing {

// Gives `path` the ACL written in setfacl's text form, such as
// "u::rwx,g::r-x,o::r-x,u:12345:rwx": its access ACL (its mode's group bits become the
// mask), or with `for_new_entries` the default ACL that entries made in the folder get.
// Without a mask ("m::r-x") in the text, the mask is what setfacl makes it: every right
// the named entries and the owning group have. Returns 0, or the system's error number
// (ENOTSUP where the file system keeps no ACLs).
inline int set_acl(const std::string& path, const std::string& text, bool for_new_entries = false) {
  acl_t acl = ::acl_from_text(text.c_str());
  if (acl == nullptr) return errno != 0 ? errno : EINVAL;
  if (text.find("m:") == std::string::npos && ::acl_calc_mask(&acl) != 0) {
    const int error = errno;
    ::acl_free(acl);
    return error;
  }
  const int rc = ::acl_set_file(path.c_str(), for_new_entries ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS, acl);
  const int error = rc == 0 ? 0 : errno;
  ::acl_free(acl);
  return error;
}

// What a user named in the access ACL of `path` may do in effect, under the mask, as
// getfacl's "#effective:" says it: read 4, write 2, execute 1; -1 when the ACL names no
// such user or cannot be read.
inline int effective_acl_perms(const std::string& path, unsigned uid) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return -1;
  int named = -1;
  int mask = 7;
  acl_entry_t entry = nullptr;
  for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_permset_t set = nullptr;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &set) != 0) break;
    const int perms = (::acl_get_perm(set, ACL_READ) == 1 ? 4 : 0) | (::acl_get_perm(set, ACL_WRITE) == 1 ? 2 : 0) |
                      (::acl_get_perm(set, ACL_EXECUTE) == 1 ? 1 : 0);
    if (tag == ACL_MASK) mask = perms;
    if (tag == ACL_USER) {
      auto* id = static_cast<uid_t*>(::acl_get_qualifier(entry));
      if (id != nullptr && *id == uid) named = perms;
      ::acl_free(id);
    }
  }
  ::acl_free(acl);
  return named < 0 ? -1 : (named & mask);
}

}  // namespace tarvo::testing
