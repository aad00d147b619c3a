// Loading tarvo-state.json into a StateSnapshot, and the per-process cache that serves
// every tool call. The cache is keyed on the file's (modification time in nanoseconds,
// size, inode) and path: a write by another process, even two within one clock tick,
// changes the key. The cache mutex is held for a whole reload. The loader and the cache
// write nothing to standard error. Beside the cache, which every write empties, the
// process keeps the last whole state it read or wrote, raw as the file held it, for a
// save that finds the file damaged by another program.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/state_records.h"
#include "platform/files.h"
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
//     opened (app_secrets.h; one that cannot be opened becomes "") and every key stored
//     in a roundabout spelling counting for the place it names as well
//     (core/stored_keys.h: fold_roundabout_keys).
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

// The last state this process read whole (the loader here, the readers and writers of
// state_file.h, the save of the pages) or wrote at `path`, exactly as the file held it:
// sealed values stay sealed, unlike the snapshot's opened app values. Nothing when no good
// state of that file was ever read or written; only the file last remembered is kept. An
// invalidation of the cache does not forget it.
std::optional<Json> last_whole_state(const std::string& path);

// Keeps `tree`, parsed from `path`, as the last whole state, but only while the file
// still has `read_at`, the stamp taken before it was read: a read that a newer write
// overtook (in this process or another) never replaces what that write left. Without a
// stamp, or for a tree whose top level is not an object (a file of null, a list, a number
// or a text: damaged, as a save sees it), nothing is kept.
void remember_whole_state(const std::string& path, const std::optional<platform::FileStamp>& read_at, Json tree);

// Test seam: empties the cache and forgets the last whole state.
void reset_state_for_testing();

}  // namespace tarvo::core
