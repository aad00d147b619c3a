// copy_folder_recursive over the safe open, the folder listing and the writes below an
// opened folder.
#include "tools_change/folder_copy.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "core/resolver.h"
#include "platform/dir_walk.h"
#include "platform/safe_open.h"
#include "platform/safe_write.h"
#include "platform/utf8.h"

namespace tarvo::tools_change {
namespace {

constexpr std::string_view kBlocked = "Zugriff verweigert (gesperrt oder ausserhalb der Freigabe)";

std::string shown(const std::string& path) { return platform::to_valid_utf8(path); }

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
};

Result<void> copy_into(CopyRun& run, const std::string& source, const platform::OpenedFile& from,
                       const std::string& destination, const platform::OpenedFile& into) {
  Result<platform::DirListing> listing = platform::list_directory(from.descriptor_path());
  if (!listing) return Error(fmt::format("readdir {}: {}", shown(source), listing.error()));
  for (const platform::DirEntry& entry : listing->entries) {
    const std::string entry_path = below(source, entry.name);
    const std::string target = below(destination, entry.name);
    Result<platform::OpenedFile> opened = platform::open_file(below(from.real_path(), entry.name), platform::OpenFor::kReading);
    if (!opened) return Error(fmt::format("entry: {}", opened.error()));
    if (!admitted(entry_path, *opened, run.snapshot)) return blocked(fmt::format("read {}: {}", shown(entry_path), kBlocked));

    if (opened->kind() == platform::OpenedKind::kDirectory) {
      if (std::find(run.open_folders.begin(), run.open_folders.end(), opened->real_path()) != run.open_folders.end()) {
        return Error(fmt::format("readdir {}: Too many levels of symbolic links", shown(entry_path)));
      }
      const std::string name[] = {entry.name};
      Result<platform::OpenedFile> made = platform::make_folders_in(into, name);
      if (!made) return Error(fmt::format("mkdir {}: {}", shown(target), made.error()));
      run.open_folders.push_back(opened->real_path());
      Result<void> copied = copy_into(run, entry_path, *opened, target, *made);
      run.open_folders.pop_back();
      if (!copied) return copied;
      continue;
    }
    Result<std::string> bytes = platform::read_opened_file(*opened);
    if (!bytes) return Error(fmt::format("read {}: {}", shown(entry_path), bytes.error()));
    if (auto written = platform::replace_file_in(into, entry.name, *bytes); !written) {
      return Error(fmt::format("write {}: {}", shown(target), written.error()));
    }
  }
  return {};
}

}  // namespace

Result<void> copy_folder_recursive(const platform::OpenedFile& from, const std::string& source,
                                   const platform::OpenedFile& into_folder, const std::string& name,
                                   const std::string& destination, const core::StateSnapshot& snapshot) {
  const std::string names[] = {name};
  Result<platform::OpenedFile> into = platform::make_folders_in(into_folder, names);
  if (!into) return Error(fmt::format("mkdir {}: {}", shown(destination), into.error()));
  if (!admitted(destination, *into, snapshot)) return blocked(fmt::format("mkdir {}: {}", shown(destination), kBlocked));

  if (!admitted(source, from, snapshot)) return blocked(fmt::format("readdir {}: {}", shown(source), kBlocked));
  if (from.kind() != platform::OpenedKind::kDirectory) {
    return Error(fmt::format("readdir {}: Not a directory", shown(source)));
  }

  // The destination is never copied into itself: a destination below the source is met
  // as a folder already on the way.
  CopyRun run{snapshot, {into->real_path(), from.real_path()}};
  return copy_into(run, source, from, destination, *into);
}

}  // namespace tarvo::tools_change
