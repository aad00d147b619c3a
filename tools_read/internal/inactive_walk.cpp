/*
 * Depth-first walk over one folder that reports files by path and name through a callback.
 * walk_from resolves the folder's real place into root_, against which the links met below are
 * judged; walk then recurses, carrying for each folder both the spelling it was reached by and
 * where it really lies. path_ holds the folders currently open, which is what ends a link cycle.
 */
#include "tools_read/internal/inactive_walk.h"

#include <vector>

#include "core/name_patterns.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/visible_files.h"
#include "platform/dir_walk.h"
#include "platform/real_path.h"

namespace tarvo::tools_read::internal {
namespace {

class InactiveWalk {
 public:
  // Both arguments are held by reference, so they must outlive the object; walk_inactive_folder
  // uses it within one expression.
  InactiveWalk(const core::StateSnapshot& snapshot,
               const std::function<bool(const std::string&, const std::string&)>& on_file)
      : snapshot_(snapshot), on_file_(on_file) {}

  void walk_from(const std::string& folder) {
    // A folder whose real place cannot be found ends the walk without any callback.
    auto real = platform::real_location(folder);
    if (!real || core::is_tarvo_own_path(*real)) return;
    root_ = *real;
    walk(folder, root_);
  }

 private:
  // `real_folder`: where `folder` really lies, so that an entry reached through a link is
  // judged there too.
  void walk(const std::string& folder, const std::string& real_folder) {
    auto listing = platform::list_directory(folder);
    if (!listing) return;
    // Only the folders above this one are compared, so a folder reached by two separate links is
    // walked twice, while one that leads back into itself is not. Both early returns stand before
    // the push, which keeps push and pop in pairs.
    for (const platform::FileIdentity& open : path_) {
      if (open == listing->identity) return;
    }
    path_.push_back(listing->identity);
    // Keeps "/" from turning into "//name".
    const bool ends_in_slash = !folder.empty() && folder.back() == '/';
    for (const platform::DirEntry& entry : listing->entries) {
      if (core::is_ignored_name(entry.name)) continue;
      std::string path = ends_in_slash ? folder + entry.name : folder + "/" + entry.name;
      if (core::is_excluded_path(path, snapshot_) || core::is_tarvo_own_path(path)) continue;
      std::string entry_real;
      if (entry.is_link) {
        auto target = platform::real_location(path);
        if (!target || !core::lies_at_or_below(*target, root_)) continue;
        if (core::is_tarvo_own_path(*target)) continue;
        entry_real = std::move(*target);
      } else {
        // The parent is already resolved, so an entry that is no link needs no lookup of its own:
        // "x" in a folder really at "/s/real" lies at "/s/real/x".
        entry_real = core::join_below(real_folder, entry.name);
      }
      // A name the user took out stays out when a folder link leads to it.
      if (entry_real != path && core::is_excluded_where_it_lies(entry_real, snapshot_)) continue;
      if (entry.kind == platform::EntryKind::kDirectory) {
        walk(path, entry_real);
      } else if (on_file_(path, entry.name)) {
        // Leaves the loop rather than the function, so that the pop below still runs.
        break;
      }
    }
    path_.pop_back();
  }

  const core::StateSnapshot& snapshot_;
  const std::function<bool(const std::string&, const std::string&)>& on_file_;
  std::string root_;
  std::vector<platform::FileIdentity> path_;  // the folders on the current path
};

}  // namespace

void walk_inactive_folder(const std::string& folder, const core::StateSnapshot& snapshot,
                          const std::function<bool(const std::string& path, const std::string& name)>& on_file) {
  InactiveWalk(snapshot, on_file).walk_from(folder);
}

}  // namespace tarvo::tools_read::internal
