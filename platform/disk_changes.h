// What the desktop app's file browser asks of the disk and changes on it for the user: a
// folder's records as the listing has them (links not followed), a path's identity that a
// rename keeps, and renames, moves and deletions that never touch what a link points to.
// Failures carry the system's error number, because callers retry on some of them
// (EBUSY) and treat others (EXDEV, EEXIST) apart; the text of a failure is the system's
// message followed by " (os error N)".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::platform {

// A failed system call: its error number and the system's message.
struct DiskError {
  int code = 0;
  // "<strerror> (os error <code>)", or the NUL-byte text for a path holding NUL.
  std::string text;
  // remove_entry_in_if_same's EEXIST: the path the entry was left under; else empty.
  std::string kept_at;
};
// Success, or the DiskError of the first call that failed.
using DiskStatus = std::optional<DiskError>;

// One entry of a folder as its own record says (a link is described as the link itself).
struct FolderRecord {
  std::string name;                                   // bytes as stored
  bool is_directory = false;                          // a real folder, never a link
  bool is_link = false;                               // a symbolic link (to anything)
  uint64_t size = 0;                                  // st_size of the entry itself
  std::chrono::system_clock::time_point modified{};  // its last change of content
};

// The entries of the folder at `path` (links followed to reach the folder itself), in
// the order the file system gives them, "." and ".." left out. An entry whose record
// cannot be read is skipped; an error in the middle of the listing ends it and keeps
// what was read. Error: the text of opening the folder ("<strerror> (os error N)").
Result<std::vector<FolderRecord>> read_folder_records(const std::string& path);

// Only the names of read_folder_records' listing, as stored, in the order the file system
// gives them: no entry's record is read, so it costs a fraction of the full listing. An
// entry that vanishes meanwhile may still be named here. Error: as read_folder_records.
Result<std::vector<std::string>> read_folder_names(const std::string& path);

// How many entries listing the folder at `path` yields ("." and ".." excluded, nothing
// else filtered); 0 when it cannot be listed.
uint32_t count_folder_entries(const std::string& path);

// What a path is made of on disk, links followed: device, inode and, where the file
// system records one, the birth time. Inode numbers are reused after a deletion; the
// birth time tells a new file under an old number apart.
struct PathIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool has_birth = false;
  int64_t birth_seconds = 0;
  uint32_t birth_nanoseconds = 0;
};
// The identity of what `path` leads to (links followed), or nothing when it cannot be
// read.
std::optional<PathIdentity> path_identity(const std::string& path);

// Whether something stands at `path` itself: a link counts, even one whose target is gone.
bool entry_exists(const std::string& path);

// Renames `from` to `to` and never replaces: an existing `to` (a dangling link included)
// fails with EEXIST, with no gap between test and rename.
DiskStatus rename_no_replace(const std::string& from, const std::string& to);

// Removes what stands at `path`: a file or a link alone (never the link's target), a
// folder with everything in it. Links met inside are removed as links; nothing outside
// the folder is touched, even when an entry is swapped for a link while it runs.
DiskStatus remove_entry_tree(const std::string& path);

// The same inside a folder the caller opened and judged (platform/safe_open.h): removes
// the entry `name` (one component, not "." or "..", else EINVAL) of `folder`, a file or
// link alone, a folder with everything in it, all through descriptors, so no link met on
// the way, nor a component above `folder` swapped meanwhile, leads anywhere else. ENOENT
// when nothing stands there.
DiskStatus remove_entry_in(const OpenedFile& folder, std::string_view name);

// Whether anything (a dangling link included) stands at `name` in the opened folder.
bool entry_exists_in(const OpenedFile& folder, std::string_view name);

// Copies the file or link at `from` to the new name `to` (which must not exist; EEXIST
// otherwise): a link is made again with the same target; a regular file's bytes and
// permission bits are copied and flushed to disk. A copy that fails part-way is removed.
// Other kinds (folders, devices, FIFOs) fail with EISDIR or EINVAL.
DiskStatus copy_entry(const std::string& from, const std::string& to);

// Looking at and renaming names inside folders opened through the safe open
// (platform/safe_open.h), so that what was judged is what is changed: no link swapped
// into the path above the folder can move the change elsewhere. `name` is one component.
//
// What stands at `name` in the folder, the entry itself (a link is kLink).
enum class EntryType { kFile, kDirectory, kLink, kOther };
struct EntryInfo {
  EntryType type = EntryType::kOther;
  bool leads_to_directory = false;  // a folder, or a link whose target is one
};
// Error: the DiskError of fstatat (ENOENT when nothing stands there).
Result<EntryInfo> entry_info_in(const OpenedFile& folder, std::string_view name);
// Renames `from_name` in `from_folder` to `to_name` in `to_folder`, never replacing, as
// rename_no_replace. The fault seam is asked as "rename" with the source's real path
// (folder's real path, "/", name).
DiskStatus rename_in(const OpenedFile& from_folder, std::string_view from_name, const OpenedFile& to_folder,
                     std::string_view to_name);

// What a delete request showed of an entry, so that a later decision can tell whether the
// entry at that name is still the same one. Taken of the entry itself (a link as the
// link, never its target): what it is, device and inode, and the birth time where the
// file system keeps one (an inode number is reused after a deletion); for a file or link
// its size and modification time; for a folder how many entries it holds.
struct EntryFingerprint {
  EntryType type = EntryType::kOther;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::optional<int64_t> birth_ns;  // nanoseconds since 1970
  uint64_t size = 0;                // files, links and others; 0 for a folder
  int64_t modified_ns = 0;          // files, links and others; 0 for a folder
  uint32_t entries = 0;             // folders only: "." and ".." left out
  bool operator==(const EntryFingerprint&) const = default;
};
// The fingerprint of the entry `name` (one component) of the opened folder. A folder is
// opened without following a link and counted through that descriptor, so the count and
// the identity belong to the same folder. Error: the system's text with its number
// ("No such file or directory (os error 2)" when nothing stands there; "Invalid
// argument (os error 22)" for a bad name).
Result<EntryFingerprint> entry_fingerprint_in(const OpenedFile& folder, std::string_view name);

// Removes the entry `name` of the opened folder, as remove_entry_in, but only when it is
// the entry `expected` describes. The entry is first renamed to a hidden name of its own
// in the same folder (".tarvo-delete-" and 16 hex digits), and that entry is compared and
// removed: whatever is renamed onto `name` meanwhile is never what is removed. Errors:
// ENOENT when nothing stands at `name`; ESTALE when the entry there is another one (it is
// renamed back); EEXIST when it is another one and `name` was taken again meanwhile: it
// then stays under the hidden name, which the error text ends with ("…: <hidden path>")
// and `kept_at` holds;
// a removal that fails renames the entry back and gives the system's error. The fault
// seam is asked as remove_entry_in's.
DiskStatus remove_entry_in_if_same(const OpenedFile& folder, std::string_view name, const EntryFingerprint& expected);

// Test seam: when set, rename_no_replace and rename_in ("rename", the source; for
// rename_in the folder's real path, "/" and the name), remove_entry_tree ("remove", its
// path) and remove_entry_in ("remove", the folder's real path, "/" and the name) first
// ask the hook; a non-zero answer is taken as the error number
// of the call, which then changes nothing. Pass nullptr to clear.
using DiskFaultHook = int (*)(std::string_view op, const std::string& path);
void set_disk_fault_for_testing(DiskFaultHook hook);

}  // namespace tarvo::platform
