// Writing below a folder opened through the safe open (platform/safe_open.h) without
// following any link on the way: the folder is held by its descriptor, every name below
// it is one component looked up without following a link of that name, and a file is
// replaced by renaming a flushed scratch file over its name, so a link planted at the
// name is replaced itself, never written through. The backups and the folder copy of the
// changing tools write this way; which folder they start from is theirs to judge. A write
// can be staged, so its file is known before it replaces the old one.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/copy_rights.h"
#include "platform/descriptor.h"
#include "platform/dir_walk.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::platform {

// Opens the entry `name` (one component: not empty, no "/", not "." or "..") of the
// opened folder, never following a link of that name. Errors: "Too many levels of
// symbolic links" for a link; "Invalid argument" for a bad name or a folder that is not
// one; the system's text ("No such file or directory", "Permission denied", …).
Result<OpenedFile> open_entry_in(const OpenedFile& folder, std::string_view name, OpenFor access);

// Walks down from the opened folder through `names` (each one component as above),
// creating each folder that is missing (mode 0755 less the umask, or `modes[i]` for
// names[i] where `modes` has one, which the umask and a default ACL narrow further), and
// opens the last (`folder` itself again when `names` is empty). An existing link on the
// way is never followed ("Too many levels of symbolic links"), an existing file is no
// folder ("Not a directory"). The fault seam is asked as "mkdir" with the real path the
// folder would have. Folders created before a failure stay.
Result<OpenedFile> make_folders_in(const OpenedFile& folder, std::span<const std::string> names,
                                   std::span<const unsigned> modes = {});

// The permission bits (07777) of the opened file or folder as they are now. Error: the
// system's text.
Result<unsigned> permission_bits_of(const OpenedFile& file);

// Takes from the opened file or folder every permission bit that `allowed` lacks; adds
// none. Error: the system's text ("Operation not permitted" for another user's).
Result<void> narrow_permission_bits(const OpenedFile& file, unsigned allowed);

// Replaces (or creates) the file `name` in the opened folder with `bytes`: a scratch file
// in the same folder is written, flushed to disk and renamed over the name, so readers
// see the old content or the new one, never a mix, and a full disk leaves the old file
// whole. A replaced regular file keeps its permission bits, its ACL and, where the system
// lets us, its owner and group; a new file gets 0644 less the umask. Whatever else had the name (a
// link among them) is replaced, never followed; a folder of that name fails with the
// system's text ("Is a directory"). The fault seam is asked as "replace" with the
// folder's real path, "/" and the name (and then at each scratch step, files.h). Errors as
// open_entry_in for a bad name, else the system's text; the scratch file never stays.
// Answers the identity of the file written (it keeps it under the name until something
// else replaces that), so a caller can later tell its own file from one put in its place.
// With `rights` (a copy of another file, copy_rights.h) the file takes those rights
// instead, whatever it replaces.
Result<FileIdentity> replace_file_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                     const CopyRights* rights = nullptr);

namespace internal {
class WrittenScratch;
}

// What a staged file may take the place of.
enum class StagedName {
  kReplaces,  // whatever has the name, as replace_file_in
  kNewOnly,   // nothing: put_in_place fails with name_taken_error (platform/system_error.h)
              // when anything (a dangling link included) has the name by then
};

// The new content of a file written and flushed beside its name but not yet under it, so
// that a caller can record what it writes before the old file goes: a failed record
// drops it and leaves the old file exactly as it was. Moves only; removed when destroyed
// unless put in place.
class StagedFile {
 public:
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // The file written, which it stays under the name once put in place.
  FileIdentity identity() const;
  // Renames it over the name, as replace_file_in would (or, staged as
  // StagedName::kNewOnly, only to a free name), and answers identity(). Once
  // only: placed or failed, it is gone from its scratch name afterwards (a second call
  // fails with "Invalid argument"). The fault seam is asked "scratch_rename" with the
  // folder's real path, "/" and the name. Errors: the system's text ("Is a directory" for
  // a folder put at the name meanwhile, …), name_taken_error; the old file then stays as
  // it was.
  Result<FileIdentity> put_in_place();

 private:
  friend Result<StagedFile> stage_file_in(const OpenedFile&, std::string_view, std::string_view, StagedName,
                                          const CopyRights*);
  StagedFile(Descriptor folder, std::unique_ptr<internal::WrittenScratch> written);

  Descriptor folder_;  // a copy of the folder's descriptor: the written scratch names it
  std::unique_ptr<internal::WrittenScratch> written_;
};

// replace_file_in up to the rename: the same name checks, seams (up to "scratch_sync"),
// mode and owner taken over from a regular file at the name (or `rights` given), and
// errors; what the name holds is not touched. The folder may be closed while the staged
// file lives.
Result<StagedFile> stage_file_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                 StagedName rule = StagedName::kReplaces, const CopyRights* rights = nullptr);

// Empties the opened folder of what killed writes left in it, when that is all it holds:
// the scratch files of every whole-file writer here (platform/internal/scratch_write.h)
// whose writer no longer runs, owned by this user and never a link, and folders below
// (never through a link) of this user whose names `ours` accepts and that hold nothing
// else; a caller that makes no folders there passes nothing, and any folder is then
// somebody else's. Answers true once the folder is empty (an empty folder at once), false
// when it holds anything else, and then nothing is removed: a file of any other name, a
// link, another user's file or folder, a folder of a name not its maker's, a scratch file
// that a running write still holds. Only entries inside the folder are removed, never the
// folder itself. Errors: "Invalid argument" for a folder that is not one; the system's
// text when a removal fails.
Result<bool> remove_scratch_leftovers_in(const OpenedFile& folder,
                                         const std::function<bool(std::string_view name)>& ours = nullptr);

}  // namespace tarvo::platform
