// Changing a file reached through the safe open (platform/safe_open.h), by its descriptor
// and the folder it really lies in, never by the path that was judged. A whole file is
// replaced through a scratch file in the same folder, flushed to disk and renamed over
// it, so a full disk, a crash or a failed write leaves the old content whole; appending
// and cutting back change the opened file itself.
//
// The folder is the one the opened file really lies in (its real path's parent), opened
// without following any link; when that folder or the name in it no longer leads to the
// opened file (it was moved or replaced meanwhile), nothing is written. So the rename can
// only ever replace the entry that was judged.
//
// Scratch files are named ".tarvo-write-" and 16 lower-case hex digits. Every whole-file
// writer first removes, in the folder it writes in, scratch files of that exact form that
// a killed writer left: regular files (never a link) owned by this user and last changed
// more than an hour ago.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/copy_rights.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::platform {

// The refusal of a write whose file was moved or replaced since it was opened, most often
// by another program (or another Tarvo process) writing it at the same moment; that
// writer's content is kept.
inline constexpr std::string_view kMovedWhileWriting =
    "Die Datei wurde waehrend des Schreibens verschoben oder ersetzt (etwa von einem anderen Programm, das sie zur "
    "selben Zeit schreibt); nichts wurde geschrieben";

// Replaces the whole content of the opened regular file with `bytes`: a scratch file is
// created in the file's real folder (never through a link), written, given the file's
// permission bits (a private 0600 file stays 0600), its ACL and, where the system lets us, its
// owner and group, flushed to disk and renamed over the file's name. The opened
// descriptor keeps naming the old content afterwards. Other hard links to the old file
// keep the old content. Errors (the file is then unchanged and no scratch file is left):
// "Not a regular file"; kMovedWhileWriting; the system's text ("Permission denied" for
// a folder we may not write, "No space left on device", …). The fault seam is asked as
// "replace" with the real path (and then at each scratch step, files.h). With `rights`
// (the content is a copy of another file, copy_rights.h) the new file takes those rights
// instead of the replaced file's.
Result<void> replace_opened_file_atomically(const OpenedFile& file, std::string_view bytes,
                                            const CopyRights* rights = nullptr);

// Creates the file `name` (one component: no "/", not "." or "..") in the opened folder
// with `bytes` as its content, mode 0644 less the umask: written to a scratch file,
// flushed and renamed to `name` only when no entry of that name exists (a link of that
// name is never followed or replaced: name_taken_error, platform/system_error.h). With
// `owner_only` the file is readable and writable by its owner alone (mode 0600) from the
// moment it exists, for a copy of a file that may hold secrets. Errors as above, and
// "Invalid argument" for a bad name or a folder that is not one; the fault seam is asked
// as "write" with the folder's real path joined with the name.
Result<void> create_file_atomically_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                       bool owner_only = false);
// The same for a copy of another file: the new file has the rights `rights`
// (copy_rights.h) from the moment it exists.
Result<void> create_file_atomically_in(const OpenedFile& folder, std::string_view name, std::string_view bytes,
                                       const CopyRights& rights);

// Sets the permission bits of the opened regular file to `mode` (for example 0755 for a
// program that was checked before it may run), through its descriptor; for a file that
// really lies in a private folder (platform/private_folder.h) without the bits of group
// and others (0755 becomes 0700). Errors: "Not a
// regular file"; the system's text. The fault seam is asked as "chmod" with the real path.
Result<void> set_opened_file_mode(const OpenedFile& file, unsigned mode);


// Writes `bytes` at the current end of the opened regular file (opened for writing).
// Errors: "Not a regular file"; the system's text. A failure part-way leaves what was
// written. The fault seam is asked as "append" with the real path.
Result<void> append_to_opened_file(const OpenedFile& file, std::string_view bytes);

// Sets the length of the opened regular file (opened for writing) to `length`, cutting
// off what lies beyond. Errors: "Not a regular file"; the system's text. The fault seam
// is asked as "truncate" with the real path.
Result<void> set_opened_file_length(const OpenedFile& file, uint64_t length);

}  // namespace tarvo::platform
