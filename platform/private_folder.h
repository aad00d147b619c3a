// Folders that hold one user's own data and nobody else's business (the program's
// app-data folder: shares, levels, the log, the knowledge store, tokens). Whatever the
// platform creates in a marked folder or below it is the owner's alone, whatever the
// umask says: files 0600, folders 0700, a program made executable 0700. The rule sits
// here, under every writer, so no caller has to remember it:
//   - files.h: write_file, replace_file_atomically (the file gets 0600 and keeps no wider
//     mode it had), check_appendable and create_directories (each folder it makes at or
//     below the marked one gets 0700), create_file_if_missing;
//   - shared_log.h: the lock file and the appended file; kept_file.h: the kept file;
//   - opened_writes.h: set_opened_file_mode takes group and others' bits away from a file
//     that really lies in a marked folder.
// Paths are compared as written, after folding repeated slashes and "." components, and
// relative ones from the working folder; the writers below opened folders (safe_write.h,
// safe_open.h's create_*_in) serve shared folders, never a marked one.
// A folder made before, or by another program, with wider modes is put right by
// restrict_private_folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::platform {

// Marks `folder` (it need not exist yet) for the rest of the process. Marking the same
// folder again changes nothing. An empty text marks nothing.
void mark_private_folder(const std::string& folder);

// True when `path` is a marked folder or lies below one, compared as the head says.
bool lies_in_private_folder(std::string_view path);

// The same for an absolute real path (links resolved, as OpenedFile::real_path gives it):
// compared with each marked folder's own real path.
bool really_lies_in_private_folder(std::string_view real_path);

// Takes the rights of group and others away from the folder `folder` and from every
// regular file and folder directly in it (a file's owner bits, its execute bit among
// them, stay). Never through a link: a link in the folder is left alone, and when
// `folder` itself is a link nothing is changed. Entries of another owner, and entries
// that cannot be opened, are left as they are. Deeper entries are not visited: a folder
// directly in it that is 0700 already keeps everyone else out of what it holds.
// Returns how many entries (the folder itself counted) were changed; 0 for a missing
// folder. Error: the system's text when the folder exists but cannot be opened or read.
Result<size_t> restrict_private_folder(const std::string& folder);

}  // namespace tarvo::platform
