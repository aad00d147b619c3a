// Whole-file tasks on paths given as UTF-8 text: read, write, replace atomically, rename,
// remove, create folders, ask for metadata. Error texts carry the system's message.
// A path holding a NUL byte names no file: every call refuses it with "file name
// contained an unexpected NUL byte" (path_exists and is_directory answer false).
// Tests can make any of these calls fail through set_io_fault_for_testing, so that "disk
// full" or "file busy" are checked without a real disk.
// In a private folder (platform/private_folder.h) every file made here is the owner's
// alone (0600) and every folder 0700, whatever the modes named below and the umask say,
// and below it no link is followed and nothing of another user's is read, written,
// renamed or removed: such a call fails with the refusal of kind kNotOwn. The metadata
// calls (path_exists, is_directory and the stamps) only look and follow links as before.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::platform {

// The whole file as bytes. Error: the system's text (e.g. "No such file or directory");
// "Not a regular file" for a FIFO, socket or device, which are never read (a FIFO in a
// shared folder would otherwise block the server forever).
Result<std::string> read_file(const std::string& path);

// Creates or truncates the file and writes the bytes; with `flush_to_disk` also waits
// until they are on disk (for a scratch file about to be renamed over a precious one).
// The folder is not created.
Result<void> write_file(const std::string& path, std::string_view bytes, bool flush_to_disk = false);

// Writes the bytes to a scratch file beside `path`, flushes them to disk and renames the
// scratch file over `path`, so readers see the old or the new content, never a mix. A
// replaced regular file keeps its permission bits, its ACL and, where the system lets us,
// its owner and group; a new one (or one put in place of a link, which is replaced itself,
// never written through) gets 0644 less the umask. The folder is not created; a failure
// leaves the old file whole and no scratch file behind.
Result<void> replace_file_atomically(const std::string& path, std::string_view bytes);

// The same for a file that holds a secret (an access token): the scratch file is created
// readable and writable by the owner only (mode 0600), so the secret is never readable
// by others, not even for a moment; a wider mode of the file it replaces is not kept.
Result<void> replace_private_file(const std::string& path, std::string_view bytes);

// Renames `from` to `to`, replacing `to` when it exists.
Result<void> rename_file(const std::string& from, const std::string& to);

// Removes a file (not a folder).
Result<void> remove_file(const std::string& path);

// Whether a line could be appended to the file now: opens it for appending, creating it
// (0644) when missing, and closes it again without writing. The folder is not created.
// Error: the system's text (e.g. "Is a directory").
Result<void> check_appendable(const std::string& path);

// Creates an empty file (0644 less the umask) when nothing has the name, following links
// as an ordinary open does; whatever has the name is left as it is, also when it cannot
// be opened for writing (below a private folder a link or another user's file there is
// the refusal instead). For a file that another program opens and would otherwise
// create with its own mode. The folder is not created. Error: the system's text (e.g.
// "No such file or directory" for a missing folder). The fault seam is asked as "write".
Result<void> create_file_if_missing(const std::string& path);

// Creates the folder and every missing folder above it; an existing folder is success.
// For a path at or below a marked folder, every folder made on the way to it is 0700 too
// and the way is judged again once one was made (private_folder.h); error then: the
// refusal (kNotOwn), also when the folder was refused before.
Result<void> create_directories(const std::string& path);

bool path_exists(const std::string& path);
bool is_directory(const std::string& path);

// What a reader compares to notice that a file changed. The inode is part of it because a
// file replaced by a rename gets a new one even when time and size happen to match.
struct FileStamp {
  int64_t mtime_ns = 0;  // modification time, nanoseconds since 1970
  uint64_t size = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};
// Modification time, size and inode, or nothing when the metadata cannot be read.
std::optional<FileStamp> file_stamp(const std::string& path);
// The same with the reason: the system's text (e.g. "No such file or directory").
Result<FileStamp> query_file_stamp(const std::string& path);
// One look instead of path_exists and then query_file_stamp: nothing where path_exists
// answers false (the metadata cannot be read), else the stamp. An error only from the
// test seam ("stat"), which is asked as query_file_stamp asks it.
Result<std::optional<FileStamp>> query_file_stamp_if_present(const std::string& path);

// Test seam: when set, every call above first asks the hook with the operation's name
// ("read", "write", "replace", "rename", "remove", "append", "mkdir", "stat"; the streams
// of platform/streams.h ask "stream_read" and "stream_write" with "/dev/fd/N";
// read_opened_file of platform/safe_open.h asks "read", read_opened_range and
// opened_metadata of platform/opened_reads.h "read" and "stat", the writers of
// platform/opened_writes.h "replace", "write", "append" and "truncate", with the opened
// file's real path; create_folder_in asks "mkdir" with the new folder's real path) and
// the path; true makes the call fail with "simulated I/O failure". Every whole-file replacement (the two above, the writers of opened_writes.h
// and replace_file_in of safe_write.h) then also asks, with the same path, before each
// step of its scratch file: "scratch_create", "scratch_mode" (only when a regular file is
// replaced or a copy takes its original's rights), "scratch_write", "scratch_sync" and
// "scratch_rename". Pass nullptr to clear.
using IoFaultHook = std::function<bool(std::string_view op, const std::string& path)>;
void set_io_fault_for_testing(IoFaultHook hook);

}  // namespace tarvo::platform
