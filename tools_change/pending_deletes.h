// The list of delete requests that wait for the user: pending-deletes.json in the
// app-data folder. Every stdio server appends to it, the popup and the desktop app take
// requests out, and no process keeps the list between two operations.
//
// Several processes change the file at once, so every read-change-write runs under an
// exclusive advisory lock (pending-deletes.lock beside it) and the file is replaced
// through a scratch file and a rename: no request is lost or comes back, and a reader
// without the lock sees the old or the new list, never half of one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk_changes.h"
#include "platform/result.h"

namespace tarvo::tools_change {

// One request, members in the order the file writes them.
struct PendingDeleteRequest {
  std::string id;            // "del_" + local "%Y%m%d_%H%M%S_" + three-digit milliseconds
  std::string path;          // as the tool resolved it from its argument (not normalised)
  std::string file_name;     // last component, or the whole path without one
  std::string file_size;     // "Ordner (N Eintraege)" or core::format_size of the length
  std::string requested_at;  // local "%d.%m.%Y %H:%M:%S"
  std::string requester;     // always "KI-App"
  // What the request showed, so that a confirmation deletes only that entry. Written as
  // the member "shown" after the six texts; requests filed by earlier versions have none.
  std::optional<platform::EntryFingerprint> shown;
  bool operator==(const PendingDeleteRequest&) const = default;
};

inline constexpr const char* kPendingDeletesFile = "pending-deletes.json";

// The app-data folder joined with "pending-deletes.json"; its error passed on. Creates
// nothing.
Result<std::string> pending_deletes_path();

// The written form: pretty JSON, two spaces per level, "name": value, members in the
// order above, "[]" for none, no line feed at the end; only the characters JSON requires
// are escaped. "shown", when there is one, is a compact object on one line:
// {"kind":"file"|"folder"|"link"|"other","device":N,"inode":N,"size":N,"modified_ns":N,
// "entries":N} with "birth_ns":N after "inode" where the file system keeps a birth time.
std::string pending_deletes_text(const std::vector<PendingDeleteRequest>& list);

// The list as stored. A missing file, or one that is empty or white space, is an empty
// list. Errors: "Pending-Deletes lesen: <system text>"; "Pending-Deletes JSON: <reason>"
// when the content is not an array of objects that each hold the six members as texts
// (further members are dropped). A "shown" that is missing or not of the form above
// leaves `shown` empty: such a request can be rejected but not confirmed.
Result<std::vector<PendingDeleteRequest>> load_pending_deletes();

// Replaces the file with the whole list in the written form. Error
// "Pending-Deletes speichern: <system text>" (the folder is not created).
Result<void> save_pending_deletes(const std::vector<PendingDeleteRequest>& list);

// The list as compact JSON text (the six texts in the same order, without "shown"), as
// the pages read it; the loader's errors unchanged.
Result<std::string> get_pending_deletes();

// One read-change-write under the lock: loads the list, lets `change` edit it and writes
// it back when `change` answers true. A lock that cannot be taken (no app-data folder)
// does not stop the change. Errors: the loader's, the writer's, or the one `change` gives.
using PendingDeletesChange = std::function<Result<bool>(std::vector<PendingDeleteRequest>& list)>;
Result<void> change_pending_deletes(const PendingDeletesChange& change);

}  // namespace tarvo::tools_change
