// copy_folder_recursive over the safe open, the folder listing and the writes below an
// opened folder.
#include "tools_change/folder_copy.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "core/path_text.h"
#include "core/resolver.h"
#include "platform/copy_rights.h"
#include "platform/dir_walk.h"
#include "platform/disk_changes.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "platform/safe_write.h"

namespace tarvo::tools_change {
namespace {

constexpr std::string_view kBlocked = "Zugriff verweigert (gesperrt oder ausserhalb der Freigabe)";

std::string shown(const std::string& path) { return core::shown_path(path); }

// An entry the levels or the shares keep out of the copy: the move is refused, not failed.
Error blocked(std::string text) { return Error(std::move(text), ErrorKind::kRefused); }

std::string below(const std::string& folder, const std::string& name) {
  return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

// True when what was opened for `written` may take part in the copy.
bool admitted(const std::string& written, const platform::OpenedFile& opened, const core::StateSnapshot& snapshot) {
  return core::resolve_permission_at(written, opened.real_path(), snapshot) !=
             core::Level::kRed &&
         core::is_real_path_in_active_item(opened.real_path(), snapshot.items);
}

struct CopyRun {
  const core::StateSnapshot& snapshot;
  std::vector<std::string> open_folders;  // real paths from the source down, and the destination's
  // The first pass: every entry is opened and judged as the copy will, and nothing is made
  // or written, so a copy that would be refused part-way is refused before it begins.
  bool checking = false;
  // What the copy made below the destination (paths relative to it, in the order made),
  // each with what it was when made, so that it can go again if the copy stops.
  std::vector<std::pair<std::string, platform::EntryFingerprint>> made;
  bool lost_track = false;  // something was made whose fingerprint could not be taken
  // The folders the copy made (relative to the destination, "" for the destination
  // itself, in the order made) and the rights of the folder each copies: made closed
  // (0700), they get those rights only once the whole copy is in, since a read-only
  // folder could neither be filled nor emptied again.
  std::vector<std::pair<std::string, platform::CopyRights>> closed;
};

// The folder `relative` below the destination `into`, reached one name at a time, never
// through a link.
Result<platform::OpenedFile> folder_below(const platform::OpenedFile& into, const std::string& relative) {
  Result<platform::OpenedFile> folder = platform::make_folders_in(into, {});
  for (size_t begin = 0; folder && !relative.empty() && begin <= relative.size();) {
    size_t end = relative.find('/', begin);
    if (end == std::string::npos) end = relative.size();
    folder = platform::open_entry_in(*folder, relative.substr(begin, end - begin), platform::OpenFor::kReading);
    begin = end + 1;
  }
  return folder;
}

// Notes the entry `name` of `into` (at `relative` below the destination) as made here.
void note_made(CopyRun& run, const platform::OpenedFile& into, const std::string& name, const std::string& relative) {
  auto as_made = platform::entry_fingerprint_in(into, name);
  if (!as_made) {
    run.lost_track = true;
    return;
  }
  run.made.emplace_back(relative, *as_made);
}

Result<void> copy_into(CopyRun& run, const std::string& source, const platform::OpenedFile& from,
                       const std::string& destination, const platform::OpenedFile* into, const std::string& relative) {
  Result<platform::DirListing> listing = platform::list_directory(from.descriptor_path());
  if (!listing) return Error(fmt::format("readdir {}: {}", shown(source), listing.error()));
  for (const platform::DirEntry& entry : listing->entries) {
    const std::string entry_path = below(source, entry.name);
    const std::string target = below(destination, entry.name);
    const std::string inner = relative.empty() ? entry.name : relative + "/" + entry.name;
    Result<platform::OpenedFile> opened = platform::open_file(below(from.real_path(), entry.name), platform::OpenFor::kReading);
    if (!opened) return Error(fmt::format("entry: {}", opened.error()));
    if (!admitted(entry_path, *opened, run.snapshot)) return blocked(fmt::format("read {}: {}", shown(entry_path), kBlocked));

    if (opened->kind() == platform::OpenedKind::kDirectory) {
      if (std::find(run.open_folders.begin(), run.open_folders.end(), opened->real_path()) != run.open_folders.end()) {
        return Error(fmt::format("readdir {}: Too many levels of symbolic links", shown(entry_path)));
      }
      std::optional<platform::OpenedFile> made;
      if (!run.checking) {
        // Every name below the new destination is made new: one that appears there
        // meanwhile is somebody's, and never copied into. It is made private and takes its
        // original's rights once it is filled, so a read-only folder can still be filled.
        Result<platform::OpenedFile> folder = platform::create_folder_in(*into, entry.name, 0700);
        if (!folder) return Error(fmt::format("mkdir {}: {}", shown(target), folder.error()));
        note_made(run, *into, entry.name, inner);
        run.closed.emplace_back(inner, platform::copy_rights_of(*opened, platform::CopyUse::kKept));
        made.emplace(std::move(*folder));
      }
      run.open_folders.push_back(opened->real_path());
      Result<void> copied = copy_into(run, entry_path, *opened, target, made ? &*made : nullptr, inner);
      run.open_folders.pop_back();
      if (!copied) return copied;
      continue;
    }
    if (run.checking) {
      if (opened->kind() != platform::OpenedKind::kFile) return Error(fmt::format("read {}: Not a regular file", shown(entry_path)));
      continue;
    }
    Result<std::string> bytes = platform::read_opened_file(*opened);
    if (!bytes) return Error(fmt::format("read {}: {}", shown(entry_path), bytes.error()));
    if (auto written = platform::create_file_atomically_in(*into, entry.name, *bytes,
                                                           platform::copy_rights_of(*opened, platform::CopyUse::kKept));
        !written) {
      return Error(fmt::format("write {}: {}", shown(target), written.error()));
    }
    note_made(run, *into, entry.name, inner);
  }
  return {};
}

// Whether a made entry that could not be removed counts as a part of the copy left
// behind: a file no longer the one made, or a folder that holds only what somebody else
// put there (no part left below it), is not the copy's.
bool copy_part_left(const platform::DiskError& error, const std::string& relative, const std::vector<std::string>& left) {
  if (error.code != ESTALE) return true;
  const std::string prefix = relative + "/";
  return std::any_of(left.begin(), left.end(), [&](const std::string& part) { return part.starts_with(prefix); });
}

// Removes what the copy made below `into` (the destination folder), the last made first,
// each only while it is what was made (a folder once empty again). False when something
// of it stays.
bool remove_made(const CopyRun& run, const platform::OpenedFile& into) {
  bool all_gone = !run.lost_track;
  std::vector<std::string> left;
  for (auto made = run.made.rbegin(); made != run.made.rend(); ++made) {
    const std::string& relative = made->first;
    const size_t slash = relative.rfind('/');
    Result<platform::OpenedFile> folder =
        folder_below(into, slash == std::string::npos ? std::string() : relative.substr(0, slash));
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (!folder) {
      all_gone = false;
      left.push_back(relative);
      continue;
    }
    if (platform::DiskStatus removed = platform::remove_entry_in_if_same(*folder, name, made->second);
        removed && copy_part_left(*removed, relative, left)) {
      all_gone = false;
      left.push_back(relative);
    }
  }
  return all_gone;
}

}  // namespace

Result<void> copy_folder_recursive(const platform::OpenedFile& from, const std::string& source,
                                   const platform::OpenedFile& into_folder, const std::string& name,
                                   const std::string& destination, const core::StateSnapshot& snapshot, bool* left) {
  if (left) *left = false;
  if (!admitted(source, from, snapshot)) return blocked(fmt::format("readdir {}: {}", shown(source), kBlocked));
  if (from.kind() != platform::OpenedKind::kDirectory) {
    return Error(fmt::format("readdir {}: Not a directory", shown(source)));
  }
  // Everything that would refuse or fail the copy on its way is met before anything is
  // made.
  CopyRun check{snapshot, {from.real_path()}, true, {}, false, {}};
  if (Result<void> checked = copy_into(check, source, from, destination, nullptr, ""); !checked) return checked;

  // The destination is made new: a folder that appeared at its name meanwhile is
  // somebody's, and never merged into.
  Result<platform::OpenedFile> into = platform::create_folder_in(into_folder, name, 0700);
  if (!into) return Error(fmt::format("mkdir {}: {}", shown(destination), into.error()), into.error_kind());
  CopyRun run{snapshot, {into->real_path(), from.real_path()}, false, {}, false, {}};
  run.closed.emplace_back("", platform::copy_rights_of(from, platform::CopyUse::kKept));
  std::optional<platform::EntryFingerprint> made_here;
  if (auto as_made = platform::entry_fingerprint_in(into_folder, name)) made_here = *as_made;
  // What was made goes again when the copy stops; `left` tells whether some of it stays.
  const auto stopped = [&](Result<void> failure) {
    bool gone = remove_made(run, *into);
    if (!made_here) {
      gone = false;
    } else if (platform::DiskStatus removed = platform::remove_entry_in_if_same(into_folder, name, *made_here)) {
      // Kept only for what somebody else put in it, once the copy's own parts are gone.
      gone = gone && removed->code == ESTALE;
    }
    if (left) *left = !gone;
    return failure;
  };
  if (!admitted(destination, *into, snapshot)) {
    return stopped(blocked(fmt::format("mkdir {}: {}", shown(destination), kBlocked)));
  }
  // The destination is never copied into itself: a destination below the source is met
  // as a folder already on the way.
  Result<void> copied = copy_into(run, source, from, destination, &*into, "");
  if (!copied) return stopped(std::move(copied));
  // The deepest first: a folder below one that is read-only by then is still reached.
  for (auto closed = run.closed.rbegin(); closed != run.closed.rend(); ++closed) {
    const std::string target = closed->first.empty() ? destination : below(destination, closed->first);
    Result<platform::OpenedFile> folder = folder_below(*into, closed->first);
    if (!folder) return stopped(Error(fmt::format("chmod {}: {}", shown(target), folder.error())));
    if (auto given = platform::give_copy_rights(*folder, closed->second); !given)
      return stopped(Error(fmt::format("chmod {}: {}", shown(target), given.error())));
  }
  return copied;
}

}  // namespace tarvo::tools_change
