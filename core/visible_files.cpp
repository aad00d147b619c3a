// The visible-files walk over the active shared items.
#include "core/visible_files.h"

#include <utility>

#include "core/cloud_paths.h"
#include "core/internal/active_roots.h"
#include "core/internal/resolver_forms.h"
#include "core/name_patterns.h"
#include "platform/dir_walk.h"
#include "platform/files.h"
#include "platform/real_path.h"

namespace tarvo::core {
namespace {

using Visit = std::function<void(const std::string& path, const LazyLevel& level)>;

// A level already known, or one resolved by a function of the caller's frame.
template <typename Resolve>
class LevelBy final : public LazyLevel {
 public:
  explicit LevelBy(const Resolve& resolve) : resolve_(resolve) {}
  std::string operator()() const override { return resolve_(); }

 private:
  const Resolve& resolve_;
};

class Walker {
 public:
  Walker(const StateSnapshot& snapshot, const Visit& visit)
      : snapshot_(snapshot), roots_(snapshot.items), visit_(visit) {}

  void walk_from(const std::string& folder) {
    if (!platform::is_directory(folder)) return;
    Result<std::string> real = platform::real_location(folder);
    if (!real || !roots_.contains(*real)) return;
    walk(folder, *real);
  }

 private:
  // `real` is where `folder` really lies; entries that are no links lie right below it,
  // so only links need their own real location.
  void walk(const std::string& folder, const std::string& real) {
    Result<platform::DirListing> listing = platform::list_directory(folder);
    if (!listing) return;
    for (const platform::FileIdentity& open : path_) {
      if (open == listing->identity) return;  // a link back to a folder being walked
    }
    path_.push_back(listing->identity);

    const bool folder_ends_in_slash = !folder.empty() && folder.back() == '/';
    for (const platform::DirEntry& entry : listing->entries) {
      if (is_ignored_name(entry.name)) continue;
      std::string path = folder_ends_in_slash ? folder + entry.name : folder + "/" + entry.name;
      const internal::PathForms forms = internal::path_forms(path);
      if (internal::is_excluded_form(forms.lower, snapshot_) || internal::is_own_place_form(forms.lower)) continue;

      std::string entry_real;
      if (entry.is_link) {
        Result<std::string> target = platform::real_location(path);
        if (!target || !roots_.contains(*target)) continue;
        entry_real = std::move(*target);
      } else {
        entry_real = real == "/" ? real + entry.name : real + "/" + entry.name;
      }
      // Tarvo's own files are not shown, also where a link or a linked share leads to them.
      if (entry_real != forms.normal && internal::is_own_place_form(internal::path_forms(entry_real).lower)) continue;

      if (entry.kind == platform::EntryKind::kDirectory) {
        walk(path, entry_real);
      } else {
        // Judged as written and where it really lies: a link to a red file, or a file below
        // a link to a red folder, is listed red.
        auto resolve = [&] { return internal::resolve_at_real_location(path, forms, entry_real, snapshot_, &roots_); };
        visit_(path, LevelBy(resolve));
      }
    }
    path_.pop_back();
  }

  const StateSnapshot& snapshot_;
  const internal::ItemRoots roots_;
  const Visit& visit_;
  std::vector<platform::FileIdentity> path_;  // the folders on the current path
};

// Collects what a walk visits, every level resolved.
Visit collect_into(std::vector<VisibleFile>& out) {
  return [&out](const std::string& path, const LazyLevel& level) { out.push_back({path, level()}); };
}

}  // namespace

void for_each_visible_file(const StateSnapshot& snapshot, const Visit& visit) {
  Walker walker(snapshot, visit);
  for (const SharedItem& item : snapshot.items) {
    if (!item.kiActive || is_excluded_path(item.path, snapshot) || is_tarvo_own_path(item.path)) continue;
    if (is_cloud_path(item.path)) {
      auto resolve = [&] { return resolve_cloud_permission(item.path, snapshot); };
      visit(item.path, LevelBy(resolve));
    } else if (platform::path_exists(item.path) && !platform::is_directory(item.path)) {
      auto resolve = [&] { return resolve_permission(item.path, snapshot); };
      visit(item.path, LevelBy(resolve));
    } else {
      walker.walk_from(item.path);
    }
  }
}

std::vector<VisibleFile> collect_visible_files(const StateSnapshot& snapshot) {
  std::vector<VisibleFile> out;
  for_each_visible_file(snapshot, collect_into(out));
  return out;
}

void walk_visible_files(const std::string& folder, const StateSnapshot& snapshot, std::vector<VisibleFile>& out) {
  const Visit visit = collect_into(out);
  Walker(snapshot, visit).walk_from(folder);
}

}  // namespace tarvo::core
