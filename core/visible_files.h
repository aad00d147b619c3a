// The files an AI may see, each with its level: every file of every active shared item,
// for the listing, search and test-report code. Folders are walked depth first in the
// file system's order; build, tool and hidden names (is_ignored_name), excluded paths and
// Tarvo's own files (is_excluded_path and is_tarvo_own_path, as written and where they
// really lie) are skipped with everything inside them. Levels do not prune: files below
// a "red" folder are listed "red", and the callers decide what to show.
//
// Links are followed, with two guards: a folder already on the current path (same device
// and inode) is not entered again, so link cycles end; and an entry reached through a
// link whose real location lies outside every active shared item is not listed at all.
//
// Each folder is held open while its entries are visited, and entries that are no links
// are reached relative to it without following any link: a folder swapped for a link
// after its parent was listed is not entered, and a file the visitor opens is the one
// that was listed there (platform::open_listed_file), judged by the level the walk knows
// for where it really lies, without looking its path up again.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/state_records.h"

namespace tarvo::core {

struct VisibleFile {
  std::string path;
  StoredLevel level;
  bool operator==(const VisibleFile&) const = default;
};

// The snapshot's items in order, skipping those whose kiActive is false or whose path is
// excluded or Tarvo's own: a cloud item gives (its path, resolve_cloud_permission); an
// existing file gives (its path, resolve_permission); anything else is walked with
// walk_visible_files.
// Item paths appear exactly as stored. Nothing is sorted or deduplicated (a file reached
// through two items is listed twice). Unreadable folders and entries are skipped.
std::vector<VisibleFile> collect_visible_files(const StateSnapshot& snapshot);

// The level of a file the walk has just met, resolved only when first called (and kept
// for the visit): resolving is the costly part of the walk, and a caller that shows a few
// files needs it for those alone. Valid only during the visit it is handed to.
class LazyLevel {
 public:
  virtual StoredLevel operator()() const = 0;

 protected:
  ~LazyLevel() = default;
};

// Opens the file the walk has just met, for reading, as open_shared_file does for its
// path and with the same answers: kRed when its level is "red" (nothing is opened then);
// the opened file with that level; kMissing with the system's text when nothing can be
// opened there. A file listed in a held folder is opened there as listed
// (platform::open_listed_file): one replaced since the listing, by a link or anything
// else, is refused with kMissing and never read, and a FIFO or device is never opened.
// Links, shared single files and cloud items are opened by open_shared_file on their
// path. Valid only during the visit it is handed to.
class VisibleFileOpener {
 public:
  virtual std::variant<OpenedSharedFile, SharedFileDenial> operator()() const = 0;

 protected:
  ~VisibleFileOpener() = default;
};

// A visit: true to go on, false to end the whole walk there.
using VisibleFileVisit =
    std::function<bool(const std::string& path, const LazyLevel& level, const VisibleFileOpener& open)>;

// The same files in the same order, each handed to `visit` as it is met; collecting them
// is visiting every one and asking every level.
void for_each_visible_file(const StateSnapshot& snapshot, const VisibleFileVisit& visit);

// True when `real_path` (a real location: absolute, every link resolved) is excluded
// there, or as spelled through a shared item that is itself a link (where the user's
// exclusion may be stored). Walks that hide excluded entries ask it for an entry reached
// through a link, besides is_excluded_path of the path as walked: a folder link "y" to an
// excluded "q" must not show "y/z.txt". Looks at the disk only for the items' roots.
bool is_excluded_where_it_lies(const std::string& real_path, const StateSnapshot& snapshot);

// Appends every visible file below `folder` to `out`, each with its path (the folder path
// joined with "/" and the names) and the level resolve_permission_at gives for that path
// and its real location: a link to a red file, or a file below a link to a red folder,
// is listed "red". Nothing when the folder is not an
// existing directory, cannot be listed, or really lies outside every active item of the
// snapshot.
void walk_visible_files(const std::string& folder, const StateSnapshot& snapshot, std::vector<VisibleFile>& out);

}  // namespace tarvo::core
