// Where the moving and creating tools work: a name inside a folder they opened through the
// safe open, judged on where that folder really lies. A rename, a move, a new folder or a
// removal is then made on the folder's descriptor (platform/disk_changes.h), so a link
// swapped into the path above after the judgement cannot carry the change anywhere else.
// The written path is judged by the tools first; these judge the real place again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/state_records.h"
#include "platform/disk_changes.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::tools_change::internal {

// The normal form of `path` without trailing "/" (the root stays "/"), its names spelled
// as given and, in a local path, a "\" kept as a character of a name (core::
// folded_path_here): what is opened must keep the names as they stand on disk, so
// "S/p\q/r.txt" is "r.txt" in the folder "p\q", never in "S/p/q".
std::string trimmed_normal(std::string_view path);

struct PlacedName {
  platform::OpenedFile folder;  // the opened folder the name lies in
  std::string name;             // one component
  std::string real_path;        // the folder's real path, "/", name
};

// Opens the folder of `path` (its normal form; links followed) and names the last
// component in it. Errors: "Konnte Elternverzeichnis nicht ermitteln" (kind kInvalid) for
// a path without a folder part or last name; the system's text (kind kNotFound, whatever
// the system's kind) when the folder cannot be opened or is no folder.
Result<PlacedName> place_name(std::string_view path);

// How a place that is about to be written (a new name, a new folder) is judged where it
// really lies: kOutside when it lies in no active item; kLevel when the level, judged as
// `written` and at `real` (the stricter winning), is neither "green" nor "teal".
enum class Verdict { kAllowed, kOutside, kLevel };
struct Judgement {
  Verdict verdict = Verdict::kAllowed;
  core::StoredLevel level;
};
Judgement judge_target(std::string_view written, std::string_view real, const core::StateSnapshot& snapshot);

// A folder made for a path: in its opened parent, with what it was when made, so that it
// can go again while it is still that folder and empty.
struct MadeFolder {
  platform::OpenedFile parent;
  std::string name;
  platform::EntryFingerprint as_made;
};

// A folder made sure of: opened, and whether it stood there before.
struct EnsuredFolder {
  platform::OpenedFile folder;
  bool existed = false;
  std::vector<MadeFolder> made;  // the folders made for it, from the top down
};

// The folder at a path as ensure_folder finds it before it makes anything: the nearest
// folder that exists, opened (links followed), and the names to make below it.
struct PlannedFolder {
  platform::OpenedFile base;
  std::vector<std::string> missing;  // from the top down; empty when the folder exists
  std::string real_path;             // where the folder really lies, or will
};

// The first half of ensure_folder: finds the nearest folder that exists and judges the
// whole new place with judge_target against its real path; nothing is made. The same
// judgement and texts as ensure_folder.
std::variant<PlannedFolder, Judgement, std::string> plan_folder(std::string_view path,
                                                                const core::StateSnapshot& snapshot);

// The second half: makes the planned folders one by one inside the one opened before,
// never through a link. The system's text when a folder cannot be made ("File exists" for
// a file or a dangling link standing on the way); those made before it go again.
std::variant<EnsuredFolder, std::string> make_planned_folder(PlannedFolder plan);

// Opens the folder at `path`, creating it and every missing folder above it: plan_folder,
// then make_planned_folder. Returns the judgement when it refuses (nothing is created), or
// the system's text when a folder cannot be opened or made ("File exists" for a file or a
// dangling link standing on the way, "Not a directory"; nothing made is left).
std::variant<EnsuredFolder, Judgement, std::string> ensure_folder(std::string_view path,
                                                                  const core::StateSnapshot& snapshot);

// Removes the folders `made` again, the deepest first, each only while it is the folder
// made and holds nothing (whatever came into one keeps it, and the folders above it).
void remove_made_folders(std::vector<MadeFolder>& made);

}  // namespace tarvo::tools_change::internal
