// Loading tarvo-state.json into a StateSnapshot, and the per-process cache that serves
// every tool call. The cache is keyed on the file's (modification time in nanoseconds,
// size, inode) and path: a write by another process, even two within one clock tick,
// changes the key. The cache mutex is held for a whole reload. The loader and the cache
// write nothing to standard error.
#pragma once

#include <memory>

#include "core/state_records.h"
#include "platform/result.h"

namespace tarvo::core {

// Reads the state file afresh. Returns:
//   - the error of state_file_path unchanged;
//   - the default snapshot when there is no file;
//   - "Konnte tarvo-state.json nicht lesen: {}" when the file cannot be read or is not
//     UTF-8 ("kein gültiges UTF-8" in the placeholder then);
//   - "JSON-Fehler in tarvo-state.json: {}" with the reader's text when it is not JSON
//     (a leading byte-order mark is not JSON);
//   - otherwise the snapshot, with every sealed app env value and secret argument
//     opened (app_secrets.h; one that cannot be opened becomes "").
Result<StateSnapshot> load_state_snapshot();

// The caller's own copy of the snapshot, loaded only when the file changed since the
// last load or the cache was invalidated. A missing file gives the default snapshot and
// leaves the cache alone; "Metadaten-Fehler: {}" when the file's metadata cannot be read;
// a load error is returned as is and leaves the cache as it was, so the next call tries
// again (the old snapshot is not served meanwhile, since the key still differs).
Result<StateSnapshot> cached_state_snapshot();

// The same snapshot without the copy: a shared, read-only view that stays valid however
// the cache moves on. For the hot paths that only read (every request reads the policy
// and resolves levels through it).
Result<std::shared_ptr<const StateSnapshot>> shared_state_snapshot();

// The cached snapshot when `items` is its very list of shared items (the same object),
// else null. What is derived from the items can then be kept with the snapshot, which
// never changes while it is held, instead of comparing the list again at every use.
std::shared_ptr<const StateSnapshot> cached_snapshot_holding(const std::vector<SharedItem>& items);

// Empties the cache; every in-process writer calls it after a successful write.
void invalidate_state_cache();

// Test seam: empties the cache.
void reset_state_for_testing();

}  // namespace tarvo::core
