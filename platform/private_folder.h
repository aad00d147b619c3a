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
//
// Nothing in a marked folder is used unless it is the owner's: every platform call that
// opens, creates, renames or removes by a path below a marked folder opens the marked
// folder (a link in its place only when the link is the user's own) and then each folder
// below it from the one above without following a link, and opens the file itself with
// O_NOFOLLOW; the marked folder, each folder on the way and what is opened must belong
// to this process's user, and a regular file opened there must have no further (hard)
// link: Tarvo never gives a file there a second name, and one planted would pass the
// owner check while leading to any file of the user's. Else the call fails, with an error
// of kind kNotOwn:
//   "Nicht verwendet: {path} ist ein symbolischer Link (im privaten Datenordner wird
//   keinem Link gefolgt)"
//   "Nicht verwendet: {path} gehoert einem anderen Benutzer (uid {n})"
//   "Nicht verwendet: {path} ist eine Datei mit weiteren harten Links ({n} Namen; im
//   privaten Datenordner wird nur eine Datei mit einem einzigen Namen verwendet)"
// and another user's file, or one behind a further name, is never truncated or written.
// What a marked folder held before the process started is sorted out by
// set_aside_foreign_entries.
//
// The way to a marked folder is the owner's business too (platform/folder_way.h): every
// folder create_directories makes on it, the marked folder and those above it, is made
// 0700, so that an entry a default ACL hands down has no right in effect (the mask is the
// mode's group bits), and once it made any, the mark's judge looks at the way again before
// anything there is opened. A folder refused then, or by refuse_private_folder, stays
// refused: every call below it fails with the refusal's text (kind kNotOwn).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tarvo::platform {

// Judges the way to a marked folder (given folded): nothing when no other user could swap
// it or a folder above it for their own, else the text that refuses it.
using WayJudge = std::function<std::optional<std::string>(const std::string& folder)>;

// Marks `folder` (it need not exist yet) for the rest of the process, with `judge` for its
// way once create_directories made a folder on it (none: the way is not judged again).
// Marking the same folder again changes nothing, except that a judge is kept when the mark
// had none. An empty text marks nothing.
void mark_private_folder(const std::string& folder, WayJudge judge = nullptr);

// From now on every call of this platform that opens, creates, renames or removes below
// the marked folder `folder`, or makes it, fails with `text` (kind kNotOwn); an empty text
// lifts the refusal. A folder not marked is marked first.
void refuse_private_folder(const std::string& folder, std::string text);

// True when `path` is a marked folder or lies below one, compared as the head says.
bool lies_in_private_folder(std::string_view path);

// The same for an absolute real path (links resolved, as OpenedFile::real_path gives it):
// compared with each marked folder's own real path.
bool really_lies_in_private_folder(std::string_view real_path);

// Takes the rights of group and others away from the folder `folder` and from every
// regular file and folder directly in it (a file's owner bits, its execute bit among
// them, stay). `folder` is opened as the marked folder is: the user's own link in its
// place leads to the folder that is put right, as a plain folder would be. Never through
// a link below it: a link in the folder is left alone, and so is a file with further
// (hard) links. Entries of another owner, and entries that cannot be opened, are left as
// they are. Deeper entries are not visited: a folder directly in it that is 0700 already
// keeps everyone else out of what it holds. Returns how many entries (the folder itself
// counted) were changed; 0 for a missing folder, a link leading nowhere or something
// that is no folder. Errors: the refusal (kNotOwn) when the folder, or a link in its
// place, is another user's; the system's text when the folder exists but cannot be
// opened or read.
Result<size_t> restrict_private_folder(const std::string& folder);

// The user id of another user that `folder` belongs to, judged as the opens below a marked
// folder judge it: a link in its place first, then the folder it leads to; nothing when
// there is nothing at the path (a link leading nowhere included) or both are this user's.
// Error: the system's text when the path cannot be looked at.
Result<std::optional<unsigned>> foreign_owner_of_folder(const std::string& folder);

// An entry that set_aside_foreign_entries could not move: its path and the system's text.
struct StuckEntry {
  std::string path;
  std::string reason;
};

struct SetAsideEntries {
  std::string folder;               // the folder made for them; "" when nothing was moved
  std::vector<std::string> moved;   // their names, in the order the folder listed them
  std::vector<StuckEntry> stuck;    // those that could not be moved
};

// For the start of a process, before anything in `folder` is read: moves every entry
// directly in it that belongs to another user, and every link whose name is one of
// `link_names` (a symbolic link, or a regular file with further hard links), into a new
// folder made for them in `folder` with mode 0700, named
// `aside_name`, or `aside_name` with "-2", "-3", … when that name is taken (a folder that
// exists is never used for them). Nothing is made when nothing is to be moved. `folder` is
// opened as the marked folder is (a link in its place only when it is this user's). Entries
// are only moved, never opened or changed. Deeper entries are not visited: what lies below
// a folder of the user's own is judged when it is opened. The fault seam is asked as
// "rename" with the entry's path before each move. Errors: the refusal (kNotOwn) when the
// folder is another user's; the system's text when it exists but cannot be read, or the new
// folder cannot be made. A missing folder moves nothing.
Result<SetAsideEntries> set_aside_foreign_entries(const std::string& folder,
                                                  const std::vector<std::string_view>& link_names,
                                                  const std::string& aside_name);

}  // namespace tarvo::platform
