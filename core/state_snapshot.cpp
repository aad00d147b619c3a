#include "core/state_snapshot.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_paths.h"
#include "core/app_secrets.h"
#include "core/json.h"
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

Result<StateSnapshot> load_from(const std::string& path) {
  if (!platform::path_exists(path)) return StateSnapshot{};
  auto bytes = platform::read_file(path);
  if (!bytes) return Error(fmt::format("Konnte tarvo-state.json nicht lesen: {}", bytes.error()));
  if (!platform::is_valid_utf8(*bytes)) {
    return Error("Konnte tarvo-state.json nicht lesen: kein gültiges UTF-8");
  }
  auto tree = parse_json(*bytes);
  if (!tree) return Error(fmt::format("JSON-Fehler in tarvo-state.json: {}", tree.error()));

  StateSnapshot snap = state_snapshot_from_json(*tree);
  for (AppEntry& app : snap.apps) {
    for (auto& [name, value] : app.env) value = unsealed_env_value(name, value);
    app.args = unsealed_arguments(app.args);
  }
  return snap;
}

}  // namespace

Result<StateSnapshot> load_state_snapshot() {
  auto path = state_file_path();
  if (!path) return Error(path.error());
  return load_from(*path);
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
  std::lock_guard lock(c.mutex);
  if (c.snapshot && c.key == key) return c.snapshot;
  auto loaded = load_from(*path);
  if (!loaded) return Error(loaded.error());
  // The key is the one taken before reading: should the file change in between, the
  // stored key is already stale and the next call loads again.
  c.key = std::move(key);
  c.snapshot = std::make_shared<const StateSnapshot>(std::move(*loaded));
  return c.snapshot;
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

void reset_state_for_testing() { invalidate_state_cache(); }

}  // namespace tarvo::core
