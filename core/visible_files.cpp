// The visible-files walk over the active shared items, each folder held open while its
// entries are visited.
#include "core/visible_files.h"

#include <memory>
#include <optional>
#include <utility>

#include "core/cloud_paths.h"
#include "core/internal/active_roots.h"
#include "core/internal/resolver_forms.h"
#include "core/name_patterns.h"
#include "core/path_forms.h"
#include "platform/dir_walk.h"
#include "platform/files.h"
#include "platform/real_path.h"
#include "platform/safe_open.h"

namespace tarvo::core {
namespace {

using Visit = VisibleFileVisit;
using Opened = std::variant<OpenedSharedFile, SharedFileDenial>;

// A level resolved by a function of the caller's frame on first need, then kept.
template <typename Resolve>
class LevelBy final : public LazyLevel {
 public:
  explicit LevelBy(const Resolve& resolve) : resolve_(resolve) {}
  StoredLevel operator()() const override {
    if (!level_) level_ = resolve_();
    return *level_;
  }

 private:
  const Resolve& resolve_;
  mutable std::optional<StoredLevel> level_;
};

// Opens a path the walk cannot open relative to a held folder: a link, a shared single
// file, a cloud item.
class OpenByPath final : public VisibleFileOpener {
 public:
  OpenByPath(const std::string& path, const StateSnapshot& snapshot) : path_(path), snapshot_(snapshot) {}
  Opened operator()() const override { return open_shared_file(path_, snapshot_, platform::OpenFor::kReading); }

 private:
  const std::string& path_;
  const StateSnapshot& snapshot_;
};

// Opens a file as it was listed in its held folder, judged by the walk's level.
class OpenAsListed final : public VisibleFileOpener {
 public:
  OpenAsListed(const platform::HeldFolder& folder, const platform::DirEntry& entry, const LazyLevel& level)
      : folder_(folder), entry_(entry), level_(level) {}
  Opened operator()() const override {
    StoredLevel level = level_();
    if (level == Level::kRed) return SharedFileDenial{SharedFileRefusal::kRed, {}};
    Result<platform::OpenedFile> opened = platform::open_listed_file(folder_, entry_);
    if (!opened) {
      const Error& failure = opened.failure();
      return SharedFileDenial{SharedFileRefusal::kMissing, failure.message, failure.kind, failure.code};
    }
    return OpenedSharedFile{std::move(opened).value(), std::move(level)};
  }

 private:
  const platform::HeldFolder& folder_;
  const platform::DirEntry& entry_;
  const LazyLevel& level_;
};

// True when `real` (a real location, `real_lower` its lower-cased normal form) is
// excluded where it lies, or as spelled through a shared item that is a link, the
// spelling under which the window stores what the user takes out.
bool excluded_where_it_lies(const std::string& real, const std::string& real_lower, const internal::ItemRoots& roots,
                            const StateSnapshot& snapshot) {
  if (snapshot.excluded.empty()) return false;
  if (internal::is_excluded_form(real_lower, snapshot)) return true;
  for (const std::string& spelled : roots.spellings_through_items(real)) {
    if (internal::is_excluded_form(internal::path_forms(spelled).lower, snapshot)) return true;
  }
  return false;
}

class Walker {
 public:
  Walker(const StateSnapshot& snapshot, const Visit& visit)
      : snapshot_(snapshot), kept_roots_(internal::shared_item_roots(snapshot.items)), roots_(*kept_roots_), visit_(visit) {}

  void walk_from(const std::string& folder) {
    Result<platform::HeldFolder> held = platform::hold_folder(folder);
    if (!held || !roots_.contains(held->real_path())) return;
    if (held->real_path() != normalize_path_here(folder) && hidden_where_it_lies(held->real_path())) return;
    walk(folder, *held);
  }

  bool stopped() const { return stopped_; }

 private:
  // Entries that are no links lie right below `held`'s real location, so only links need
  // their own.
  void walk(const std::string& folder, const platform::HeldFolder& held) {
    Result<platform::DirListing> listing = platform::list_held(held);
    if (!listing) return;
    for (const platform::FileIdentity& open : path_) {
      if (open == listing->identity) return;  // a link back to a folder being walked
    }
    path_.push_back(listing->identity);

    const std::string& real = held.real_path();
    // The entries' forms are the folder's with their names appended.
    const std::string spelling = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    const internal::PathForms folder_forms = internal::path_forms(spelling);
    // Rule 6 of the resolver for every entry joined plainly below this folder, asked once
    // when the first such entry's level is.
    std::optional<StoredLevel> inherited;
    std::optional<bool> twins;
    for (const platform::DirEntry& entry : listing->entries) {
      if (stopped_) break;
      if (is_ignored_name(entry.name)) continue;
      std::string path = spelling + entry.name;
      const internal::PathForms forms = internal::joined_path_forms(folder_forms, spelling, entry.name);
      if (internal::is_excluded_form(forms.lower, snapshot_) || internal::is_own_place_form(forms.lower, own_places_))
        continue;

      std::optional<platform::HeldFolder> sub;
      std::string entry_real;
      if (entry.kind == platform::EntryKind::kDirectory) {
        // Held before it is judged: a link is judged where the kernel found it, and a
        // folder that is no link is opened without following one.
        Result<platform::HeldFolder> opened = platform::hold_subfolder(held, entry);
        if (!opened) continue;
        entry_real = opened->real_path();
        if (entry.is_link && !roots_.contains(entry_real)) continue;
        sub.emplace(std::move(opened).value());
      } else if (entry.is_link) {
        Result<std::string> target = platform::real_location(path);
        if (!target || !roots_.contains(*target)) continue;
        entry_real = std::move(*target);
      } else {
        entry_real = real == "/" ? real + entry.name : real + "/" + entry.name;
      }
      // Tarvo's own files and excluded places are not shown, also where a link or a linked
      // share leads to them: a folder link to an excluded folder would show its names.
      if (entry_real != forms.normal && hidden_where_it_lies(entry_real)) continue;

      if (sub) {
        walk(path, *sub);
        continue;
      }
      // Judged as written and where it really lies: a link to a red file, or a file below
      // a link to a red folder, is listed red.
      const bool plain = internal::joins_plainly(folder_forms, entry.name);
      auto resolve = [&] {
        if (plain && !inherited) inherited = internal::inherited_level_below(folder_forms, snapshot_);
        if (plain && !twins) twins = internal::backslash_twins_possible_below(folder_forms, snapshot_);
        return internal::resolve_at_real_location(path, forms, entry_real, snapshot_, &roots_, &own_places_,
                                                  plain ? &*inherited : nullptr, !plain || *twins);
      };
      const LevelBy level(resolve);
      // A spelling whose normal form differs (an item path with "." or "..") is opened by
      // its path, where the safe open also judges the normal form.
      if (entry.is_link || forms.normal != path) {
        stopped_ = !visit_(path, level, OpenByPath(path, snapshot_));
      } else {
        stopped_ = !visit_(path, level, OpenAsListed(held, entry, level));
      }
    }
    path_.pop_back();
  }

  bool hidden_where_it_lies(const std::string& real) const {
    const std::string lower = internal::path_forms(real).lower;
    return internal::is_own_place_form(lower, own_places_) || excluded_where_it_lies(real, lower, roots_, snapshot_);
  }

  const StateSnapshot& snapshot_;
  // The roots kept with the items (built once per list of items, not per walk).
  const std::shared_ptr<const internal::ItemRoots> kept_roots_;
  const internal::ItemRoots& roots_;
  const Visit& visit_;
  const internal::OwnPlaces own_places_ = internal::own_places();  // looked up once per walk
  std::vector<platform::FileIdentity> path_;  // the folders on the current path
  bool stopped_ = false;
};

// Collects what a walk visits, every level resolved.
Visit collect_into(std::vector<VisibleFile>& out) {
  return [&out](const std::string& path, const LazyLevel& level, const VisibleFileOpener&) {
    out.push_back({path, level()});
    return true;
  };
}

}  // namespace

void for_each_visible_file(const StateSnapshot& snapshot, const Visit& visit) {
  Walker walker(snapshot, visit);
  for (const SharedItem& item : snapshot.items) {
    if (!item.kiActive || is_excluded_path(item.path, snapshot) || is_tarvo_own_path(item.path)) continue;
    if (is_cloud_path(item.path)) {
      auto resolve = [&] { return resolve_cloud_permission(item.path, snapshot); };
      if (!visit(item.path, LevelBy(resolve), OpenByPath(item.path, snapshot))) return;
    } else if (platform::path_exists(item.path) && !platform::is_directory(item.path)) {
      // A shared file may be a link to a place taken out.
      if (auto real = platform::real_location(item.path); real && is_excluded_where_it_lies(*real, snapshot)) continue;
      auto resolve = [&] { return resolve_permission(item.path, snapshot); };
      if (!visit(item.path, LevelBy(resolve), OpenByPath(item.path, snapshot))) return;
    } else {
      walker.walk_from(item.path);
      if (walker.stopped()) return;
    }
  }
}

std::vector<VisibleFile> collect_visible_files(const StateSnapshot& snapshot) {
  std::vector<VisibleFile> out;
  for_each_visible_file(snapshot, collect_into(out));
  return out;
}

bool is_excluded_where_it_lies(const std::string& real_path, const StateSnapshot& snapshot) {
  if (snapshot.excluded.empty()) return false;
  return excluded_where_it_lies(real_path, internal::path_forms(real_path).lower,
                                *internal::shared_item_roots(snapshot.items), snapshot);
}

void walk_visible_files(const std::string& folder, const StateSnapshot& snapshot, std::vector<VisibleFile>& out) {
  const Visit visit = collect_into(out);
  Walker(snapshot, visit).walk_from(folder);
}

}  // namespace tarvo::core
