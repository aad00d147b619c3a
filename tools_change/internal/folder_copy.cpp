/*
 * Copies a folder tree by recursion, one level per call, and hands the first error up unchanged
 * through all levels.
 */
#include "tools_change/internal/folder_copy.h"

#include <fmt/format.h>

#include "platform/dir_walk.h"
#include "platform/files.h"

namespace tarvo::tools_change::internal {

Result<void> copy_folder_for_move(const std::string& source, const std::string& destination) {
  // Made before the source is listed, so an empty folder is copied too.
  if (auto made = platform::create_directories(destination); !made)
    return Error(fmt::format("mkdir {}: {}", destination, made.error()));
  auto listing = platform::list_directory(source);
  if (!listing) return Error(fmt::format("readdir {}: {}", source, listing.error()));
  for (const platform::DirEntry& entry : listing->entries) {
    const std::string from = source + "/" + entry.name;
    const std::string to = destination + "/" + entry.name;
    // Everything that is not listed as a directory is read and written as a file, with its whole
    // content in memory for that moment.
    if (entry.kind == platform::EntryKind::kDirectory) {
      if (auto copied = copy_folder_for_move(from, to); !copied) return copied;
      continue;
    }
    auto bytes = platform::read_file(from);
    if (!bytes) return Error(fmt::format("read {}: {}", from, bytes.error()));
    if (auto written = platform::write_file(to, *bytes); !written)
      return Error(fmt::format("write {}: {}", to, written.error()));
  }
  return {};
}

}  // namespace tarvo::tools_change::internal
