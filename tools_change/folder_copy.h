// Copying a whole folder, for moving a folder that cannot simply be renamed (another
// file system): the one folder copy of the changing tools. Contents and rights are copied:
// each new file and folder is no more open than the one it copies (platform/copy_rights.h),
// and gets the times of anything newly written. Every entry is reached through the safe open
// and judged on where it really lies, so a link inside the source cannot bring a red or
// outside file into the copy; the copy is written below the opened destination without
// following links (platform/safe_write.h).
#pragma once

#include <string>

#include "core/state_records.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::tools_change {

// Copies the opened folder `from` (named `source` as the user wrote it) to the folder
// `name` in the opened folder `into_folder` (named `destination`), in this order:
//   1. `from` is judged (as in 3) and listed: "readdir {source}: {}";
//   2. the whole tree is gone through as step 4 will, making and writing nothing, so that
//      an entry the copy cannot take (a red, excluded or backup entry, one outside the
//      active items, a FIFO or device: "read {entry}: Not a regular file", a folder met
//      again) stops it before anything is made, with step 4's text;
//   3. `name` is made new in `into_folder` (an entry of that name, a folder or link made
//      there meanwhile included, is never used nor followed: "File exists", the one
//      failure of kind kExists)
//      and must not be "red" and must lie in an active item where it really lies: else
//      "mkdir {destination}: {system text or 'Zugriff verweigert'}";
//   4. each entry, in the order the file system lists them, is opened following links
//      and judged on its real path: "red" or outside every active item gives
//      "read {entry}: Zugriff verweigert (gesperrt oder ausserhalb der Freigabe)"; a
//      folder (one that is the destination or a folder on the way down, reached again
//      through a link: "readdir {entry}: Too many levels of symbolic links") is created
//      in the copy ("mkdir {target}: {}") and copied the same way; anything else is read
//      whole ("read {entry}: {}", "Not a regular file" for a FIFO or device) and written
//      to a new name only ("write {target}: {}"). A name that another writer took below
//      the destination meanwhile is never replaced nor entered ("File exists", or
//      platform::name_taken_error's text); an entry that cannot be opened: "entry: {}".
// The first error ends the copy, and what the copy made is removed again, the last made
// first: each file and folder only while it is the one made (a folder once it holds
// nothing else), so whatever another writer put there meanwhile stays, with the folders
// that hold it. `left`, when given, tells whether something of the copy itself stays (a
// folder kept only for another writer's entries is not). Paths in the texts are shown as
// written below `source` and `destination`, invalid UTF-8 replaced. The "Zugriff
// verweigert" errors carry ErrorKind::kRefused.
Result<void> copy_folder_recursive(const platform::OpenedFile& from, const std::string& source,
                                   const platform::OpenedFile& into_folder, const std::string& name,
                                   const std::string& destination, const core::StateSnapshot& snapshot,
                                   bool* left = nullptr);

}  // namespace tarvo::tools_change
