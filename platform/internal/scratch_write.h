// The one way platform writes a whole file: a scratch file in the folder that will hold
// it is written, given its mode (and owner), flushed to disk and renamed to the file's
// name, and then the folder is flushed too, so readers and a crash see the old content or
// the new one, never a mix, and a failure at any step leaves the old file whole and no
// scratch file behind. The public writers (files.h, opened_writes.h, safe_write.h) judge
// which folder and name they may write and call this for the rest.
//
// Scratch files are named kScratchPrefix and 16 lower-case hex digits, in the folder of
// the file written; nothing else of that name is ever made. The scratch file is created
// without following a link and exclusively (a name taken meanwhile is skipped for
// another), and the rename replaces a link at the name itself, never what it leads to.
// Every write first removes, in its folder, scratch files of that exact form that a killed
// writer left: regular files (never a link) owned by this user and last changed more than
// kStaleScratchSeconds ago. A writer holds an exclusive flock on its scratch file while it
// writes it (the system lets go when the writer dies), so a scratch file that can be
// locked belongs to no write that still runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dir_walk.h"
#include "platform/result.h"

namespace tarvo::platform {
struct CopyRights;
}

namespace tarvo::platform::internal {

inline constexpr std::string_view kScratchPrefix = ".tarvo-write-";
inline constexpr size_t kScratchHexDigits = 16;
inline constexpr int64_t kStaleScratchSeconds = 3600;

enum class ModeRule {
  // A replaced regular file keeps its permission bits (a 0600 file stays 0600), its POSIX
  // access ACL and, where the system lets us, its owner and group; a new file (or one
  // replacing a link or other entry) gets 0644 less the umask.
  kKeepReplaced,
  // Mode 0600 (less the umask) from the moment the scratch file exists, whatever is
  // replaced: for a file that holds a secret.
  kPrivate,
};

enum class RenameRule {
  kReplace,    // over whatever has the name (a folder fails: "Is a directory")
  kNoReplace,  // only when nothing has the name, else name_taken_error (system_error.h)
};

struct ScratchWrite {
  int folder = -1;               // descriptor of the folder the file lies in
  std::string_view name;         // the file's name in it, one component (the caller checked it)
  std::string_view bytes;        // the whole new content
  ModeRule mode = ModeRule::kKeepReplaced;
  // For a file made from another: the rights it takes from that original
  // (platform/copy_rights.h), whatever the name holds now, in place of `mode`.
  const CopyRights* rights = nullptr;
  RenameRule rename = RenameRule::kReplace;
  std::string_view seam_path;    // the path the fault seam is asked with at each step
};

// A scratch file written, given its mode and flushed, not yet under its name: removed
// again when destroyed unless placed. It keeps the folder's descriptor as a number, so
// the folder must stay open while it lives.
class WrittenScratch {
 public:
  WrittenScratch(WrittenScratch&& other) noexcept;
  WrittenScratch& operator=(WrittenScratch&&) = delete;
  WrittenScratch(const WrittenScratch&) = delete;
  WrittenScratch& operator=(const WrittenScratch&) = delete;
  ~WrittenScratch();

  // The file written: a rename keeps it, so it is the file under the name once placed.
  const FileIdentity& identity() const { return identity_; }
  // Renames it to its name by its rule and flushes the folder; answers identity(). Once
  // only: after the first call, placed or failed, the scratch name is gone. Errors as
  // write_through_scratch for its last step.
  Result<FileIdentity> place();

 private:
  friend Result<WrittenScratch> write_scratch(const ScratchWrite& write);
  WrittenScratch(const ScratchWrite& write, std::string scratch_name, FileIdentity identity);

  int folder_ = -1;
  std::string scratch_name_;  // empty once placed or removed
  std::string name_;
  RenameRule rename_ = RenameRule::kReplace;
  std::string seam_path_;
  FileIdentity identity_;
};

// The steps of write_through_scratch up to the rename: what the name holds now is not yet
// touched, though a replaced file's mode and owner (or the original's rights) are already
// taken over. The scratch file is made 0600 and given its mode before any content is
// written into it, so no byte is ever readable under wider rights than the file keeps.
Result<WrittenScratch> write_scratch(const ScratchWrite& write);

// Writes as the head says and answers the identity of the file now under the name.
// Errors: the system's text with its kind ("No space left on device", "Permission
// denied", …); name_taken_error (system_error.h) for kNoReplace. The fault seam
// (files.h) is asked, with `seam_path`, before each step: "scratch_create",
// "scratch_mode", "scratch_write", "scratch_sync" and "scratch_rename"; a fault fails
// that step with "simulated I/O failure" as the system's failure would.
Result<FileIdentity> write_through_scratch(const ScratchWrite& write);

// Removes what killed writes left in the folder `folder` (a descriptor) and below it,
// when that is all it holds: scratch files of the exact form, regular files (never a
// link) owned by this user whose writer no longer runs (their lock can be had), and
// folders of this user (never a link, at most kLeftoverDepth levels down) whose names
// `ours` accepts (none without it) that hold only such. True once the folder is empty;
// false, with nothing removed, when anything else is there (a file of another name, a
// link, a scratch file still being written or another user's, a folder not accepted).
// Errors: the system's text when a folder cannot be listed or an entry removed (what was
// removed before stays removed: it was a leftover).
inline constexpr int kLeftoverDepth = 32;
Result<bool> remove_scratch_leftovers(int folder, const std::function<bool(std::string_view name)>& ours);

}  // namespace tarvo::platform::internal
