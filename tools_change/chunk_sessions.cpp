/*
 * Collects the text chunks of uploads in memory until the caller takes the whole session out.
 * Opening stores a session with its first chunk, adding fills or overwrites slots and reports
 * progress, and taking moves the session to the caller and forgets it. Each of these locks the one
 * store and sweeps out idle sessions before looking anything up. Running byte totals, per session
 * and for the store, are adjusted with each change so the caps are checked without recounting.
 * Completeness is not checked on taking; the caller judges it from the reported progress.
 */
#include "tools_change/chunk_sessions.h"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "platform/clock.h"

namespace tarvo::tools_change {
namespace {

struct StoredSession {
  ChunkSession session;
  uint64_t text_bytes = 0;  // what it costs: chunk_session_overhead and its chunks' text
  uint64_t filled = 0;      // slots holding text
  std::chrono::steady_clock::time_point touched;
};

struct Store {
  std::mutex mutex;
  std::map<std::string, StoredSession> sessions;
  // Kept equal to the sum of the sessions' text_bytes; whatever adds, resizes or removes a session
  // must adjust it too.
  uint64_t text_bytes = 0;
  uint64_t session_cap = kMaxSessionText;
  uint64_t store_cap = kMaxStoreText;
};

Store& store() {
  static Store instance;  // initialised once, safely, on first use
  return instance;
}

// With the store's mutex held.
void drop(Store& s, std::map<std::string, StoredSession>::iterator it) {
  // Subtract before erasing, because the erase destroys the entry the cost is read from.
  s.text_bytes -= it->second.text_bytes;
  s.sessions.erase(it);
}

void drop_idle(Store& s) {
  const auto now = platform::monotonic_now();
  for (auto it = s.sessions.begin(); it != s.sessions.end();) {
    // The successor is fetched first, since drop invalidates the iterator it erases.
    auto next = std::next(it);
    if (now - it->second.touched >= kSessionIdle) drop(s, it);
    it = next;
  }
}

Error session_too_large(const std::string& id) {
  return Error(fmt::format("Session '{}' zu gross: mehr als {} MiB Base64-Text. Datei NICHT geschrieben.", id,
                           kMaxSessionText >> 20));
}

Error store_full() {
  return Error(fmt::format(
      "Zu viele offene Chunk-Sessions: zusammen mehr als {} MiB. Bitte erst laufende Uploads abschliessen.",
      kMaxStoreText >> 20));
}

}  // namespace

uint64_t chunk_session_overhead(const std::string& id, const ChunkSession& session) {
  // The multiplication cannot overflow for a session that passed the kMaxTotalChunks check: 100000
  // slots cost 6400000 bytes.
  return session.total_chunks * kChunkSlotBytes + id.size() + session.path.size() + session.level.text().size() +
         (session.expected_sha256 ? session.expected_sha256->size() : 0);
}

Result<void> open_chunk_session(const std::string& id, ChunkSession session, std::string first_chunk) {
  if (session.total_chunks > kMaxTotalChunks)
    return Error(fmt::format("total_chunks {} zu gross (hoechstens {}).", session.total_chunks, kMaxTotalChunks));
  Store& s = store();
  std::lock_guard lock(s.mutex);
  drop_idle(s);
  if (auto earlier = s.sessions.find(id); earlier != s.sessions.end()) {
    // Dropping the earlier session first frees its bytes and its place, so restarting an upload
    // works even with kMaxSessions open. It stays dropped if a cap below then refuses the new one.
    drop(s, earlier);
  } else if (s.sessions.size() >= kMaxSessions) {
    return Error(fmt::format(
        "Zu viele offene Chunk-Sessions (hoechstens {}). Bitte erst laufende Uploads abschliessen.", kMaxSessions));
  }
  // Counted before the slots are made: a total_chunks that cannot fit allocates nothing.
  const uint64_t size = chunk_session_overhead(id, session) + first_chunk.size();
  if (size > s.session_cap) return session_too_large(id);
  if (s.text_bytes + size > s.store_cap) return store_full();
  session.chunks.assign(session.total_chunks, std::nullopt);
  session.chunks[0] = std::move(first_chunk);
  // The count of filled slots starts at 1 for chunk 0. The size was computed before the moves,
  // which may leave the strings empty.
  s.sessions[id] = StoredSession{std::move(session), size, 1, platform::monotonic_now()};
  s.text_bytes += size;
  return {};
}

Result<ChunkProgress> add_chunk(const std::string& id, uint64_t index, std::string text) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  drop_idle(s);
  auto it = s.sessions.find(id);
  if (it == s.sessions.end()) return Error(fmt::format("Session '{}' nicht gefunden. Starte mit chunk_index=0.", id));
  StoredSession& stored = it->second;
  // This refusal keeps the session and does not refresh its idle time.
  if (index >= stored.session.total_chunks) return Error(fmt::format("chunk_index {} out of range", index));
  std::optional<std::string>& slot = stored.session.chunks[index];
  const uint64_t before = slot ? slot->size() : 0;
  // A resent chunk replaces its old text in the sum: with 1000 bytes stored, 300 of them in this
  // slot, a new text of 500 gives 1200. The old size is part of the total, so the subtraction
  // cannot wrap.
  const uint64_t session_bytes = stored.text_bytes - before + text.size();
  if (session_bytes > s.session_cap) {
    drop(s, it);
    return session_too_large(id);
  }
  if (s.text_bytes - before + text.size() > s.store_cap) {
    drop(s, it);
    return store_full();
  }
  s.text_bytes = s.text_bytes - before + text.size();
  stored.text_bytes = session_bytes;
  // Must run before the slot is assigned; a resent chunk would otherwise count twice and the
  // upload would look complete too early.
  if (!slot) ++stored.filled;
  slot = std::move(text);
  stored.touched = platform::monotonic_now();
  return ChunkProgress{stored.filled, stored.session.total_chunks};
}

std::optional<ChunkSession> take_chunk_session(const std::string& id) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  drop_idle(s);
  auto it = s.sessions.find(id);
  if (it == s.sessions.end()) return std::nullopt;
  ChunkSession session = std::move(it->second.session);
  // Still subtracts the right amount after the move, because the cost is stored beside the session
  // and not derived from it.
  drop(s, it);
  return session;
}

void reset_chunk_sessions_for_testing() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.sessions.clear();
  // Clearing the map bypasses drop, so the total has to be zeroed by hand.
  s.text_bytes = 0;
  s.session_cap = kMaxSessionText;
  s.store_cap = kMaxStoreText;
}

void set_chunk_text_caps_for_testing(uint64_t session_text, uint64_t store_text) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  // Sessions already stored are not evicted by a lower cap; it takes effect at the next open or
  // added chunk.
  s.session_cap = session_text;
  s.store_cap = store_text;
}

}  // namespace tarvo::tools_change
