#include "core/state_snapshot.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_paths.h"
#include "core/app_secrets.h"
#include "core/json.h"
#include "core/stored_keys.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

struct CacheKey {
  std::string path;
  platform::FileStamp stamp;
  bool operator==(const CacheKey&) const = default;
};

struct SnapshotCache {
  std::mutex mutex;
  std::optional<CacheKey> key;
  std::shared_ptr<const StateSnapshot> snapshot;
};

SnapshotCache& cache() {
  static SnapshotCache instance;
  return instance;
}

// The whole-state slot has its own mutex, never taken while the cache's is held.
struct WholeState {
  std::mutex mutex;
  std::string path;
  std::optional<Json> tree;
};

WholeState& whole_state() {
  static WholeState instance;
  return instance;
}

// A load's snapshot and the tree it came from (none when there is no file).
struct Loaded {
  StateSnapshot snapshot;
  std::optional<Json> tree;
};

Result<Loaded> load_from(const std::string& path) {
  if (!platform::path_exists(path)) return Loaded{};
  auto bytes = platform::read_file(path);
  if (!bytes) return Error(fmt::format("Konnte tarvo-state.json nicht lesen: {}", bytes.error()));
  if (!platform::is_valid_utf8(*bytes)) {
    return Error("Konnte tarvo-state.json nicht lesen: kein gültiges UTF-8");
  }
  auto tree = parse_json(*bytes);
  if (!tree) return Error(fmt::format("JSON-Fehler in tarvo-state.json: {}", tree.error()));

  Loaded loaded{state_snapshot_from_json(*tree), std::move(*tree)};
  // Keys an earlier version stored as the AI spelled them ("S//b/x.txt") count for the
  // place they name; the file keeps them as they are.
  fold_roundabout_keys(loaded.snapshot);
  for (AppEntry& app : loaded.snapshot.apps) {
    for (auto& [name, value] : app.env) value = unsealed_env_value(name, value);
    app.args = unsealed_arguments(app.args);
  }
  return loaded;
}

}  // namespace

Result<StateSnapshot> load_state_snapshot() {
  auto path = state_file_path();
  if (!path) return Error(path.error());
  const auto read_at = platform::file_stamp(*path);
  auto loaded = load_from(*path);
  if (!loaded) return Error(loaded.error());
  if (loaded->tree) remember_whole_state(*path, read_at, std::move(*loaded->tree));
  return std::move(loaded->snapshot);
}

Result<std::shared_ptr<const StateSnapshot>> shared_state_snapshot() {
  // Every request comes here, so the file is looked at once while it exists; only when it
  // is missing is its earlier name moved into place and the file looked at again.
  auto path = state_file_location();
  if (!path) return Error(path.error());
  auto stamp = platform::query_file_stamp_if_present(*path);
  if (stamp && !*stamp) {
    path = state_file_path();
    if (!path) return Error(path.error());
    stamp = platform::query_file_stamp_if_present(*path);
  }
  if (!stamp) return Error(fmt::format("Metadaten-Fehler: {}", stamp.error()));
  if (!*stamp) return std::make_shared<const StateSnapshot>();
  CacheKey key{*path, **stamp};

  SnapshotCache& c = cache();
  std::shared_ptr<const StateSnapshot> snapshot;
  std::optional<Json> tree;
  {
    std::lock_guard lock(c.mutex);
    if (c.snapshot && c.key == key) return c.snapshot;
    auto loaded = load_from(*path);
    if (!loaded) return Error(loaded.error());
    // The key is the one taken before reading: should the file change in between, the
    // stored key is already stale and the next call loads again.
    c.key = key;
    c.snapshot = std::make_shared<const StateSnapshot>(std::move(loaded->snapshot));
    snapshot = c.snapshot;
    tree = std::move(loaded->tree);
  }
  if (tree) remember_whole_state(*path, key.stamp, std::move(*tree));
  return snapshot;
}

Result<StateSnapshot> cached_state_snapshot() {
  auto shared = shared_state_snapshot();
  if (!shared) return Error(shared.error());
  return **shared;
}

std::shared_ptr<const StateSnapshot> cached_snapshot_holding(const std::vector<SharedItem>& items) {
  SnapshotCache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.snapshot && &c.snapshot->items == &items ? c.snapshot : nullptr;
}

void invalidate_state_cache() {
  SnapshotCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.key.reset();
  c.snapshot.reset();
}

std::optional<Json> last_whole_state(const std::string& path) {
  WholeState& w = whole_state();
  std::lock_guard lock(w.mutex);
  if (!w.tree || w.path != path) return std::nullopt;
  return w.tree;
}

void remember_whole_state(const std::string& path, const std::optional<platform::FileStamp>& read_at, Json tree) {
  // A top level that is not an object parses but holds nothing a save could carry over.
  if (!read_at || !tree.is_object()) return;
  WholeState& w = whole_state();
  std::lock_guard lock(w.mutex);
  // Looked at under the lock: no other tree can be kept between this look and this store.
  if (platform::file_stamp(path) != read_at) return;
  w.path = path;
  w.tree = std::move(tree);
}

void reset_state_for_testing() {
  invalidate_state_cache();
  WholeState& w = whole_state();
  std::lock_guard lock(w.mutex);
  w.path.clear();
  w.tree.reset();
}

}  // namespace tarvo::core
