// The open uploads of save_file_chunked: one process-wide store of sessions under one
// mutex, each holding the Base64 text of its chunks until the last one arrives. Sessions
// live only in this process's memory and never reach the disk.
//
// Bounds, so that no client can make the server hold any amount of memory: a session has
// at most kMaxTotalChunks chunks and costs at most kMaxSessionText bytes, all sessions
// together kMaxStoreText, and at most kMaxSessions are open at once; a session that
// received nothing for kSessionIdle is dropped (checked whenever the store is used; the
// clock is platform/clock.h's monotonic one). A session's cost is its chunk text plus
// what it holds before any text arrives: kChunkSlotBytes for each of its total_chunks
// slots (empty slots are memory too), and its id, path and expected digest.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/level.h"
#include "platform/result.h"

namespace tarvo::tools_change {

inline constexpr uint64_t kMaxTotalChunks = 100'000;
inline constexpr uint64_t kMaxSessionText = 128ull << 20;  // 128 MiB of Base64, about 96 MiB of file
inline constexpr uint64_t kMaxStoreText = 256ull << 20;
inline constexpr std::chrono::minutes kSessionIdle{30};
inline constexpr size_t kMaxSessions = 64;
// A slot's own memory (an optional text) with room for the allocation of a filled one.
inline constexpr uint64_t kChunkSlotBytes = 64;

struct ChunkSession {
  std::string path;   // the full path placed at chunk 0
  core::StoredLevel level;  // the level resolved for it at chunk 0
  uint64_t total_chunks = 1;
  std::vector<std::optional<std::string>> chunks;  // total_chunks slots
  std::optional<uint64_t> expected_bytes;
  std::optional<std::string> expected_sha256;
};

// Stores `session` (its slots sized to total_chunks, slot 0 holding `first_chunk`) under
// `id`, dropping an earlier session of that id with all its chunks. Errors (nothing is
// stored; an earlier session of that id is dropped as well only for the caps):
//   "total_chunks {n} zu gross (hoechstens 100000)."
//   "Zu viele offene Chunk-Sessions (hoechstens 64). Bitte erst laufende Uploads
//    abschliessen."                   a new id while kMaxSessions are open
//   "Session '{id}' zu gross: mehr als 128 MiB Base64-Text. Datei NICHT geschrieben."
//                                      the cost with chunk 0 above the session cap, so
//                                      also a total_chunks whose slots alone cannot fit
//   "Zu viele offene Chunk-Sessions: zusammen mehr als 256 MiB. Bitte erst laufende
//    Uploads abschliessen."
Result<void> open_chunk_session(const std::string& id, ChunkSession session, std::string first_chunk);

struct ChunkProgress {
  uint64_t filled = 0;  // slots holding text, this chunk counted
  uint64_t total = 0;   // the session's total_chunks
};

// Puts `text` into slot `index` of the session `id` (a filled slot is overwritten).
// Errors: "Session '{id}' nicht gefunden. Starte mit chunk_index=0." (no such session, or
// it was dropped as idle); "chunk_index {index} out of range"; the two text caps above,
// which drop the session.
Result<ChunkProgress> add_chunk(const std::string& id, uint64_t index, std::string text);

// Takes the session `id` out of the store; nothing when there is none.
std::optional<ChunkSession> take_chunk_session(const std::string& id);

// What `session` stored under `id` costs before any chunk text: its slots, id, path and
// expected digest.
uint64_t chunk_session_overhead(const std::string& id, const ChunkSession& session);

// Test seams: forgets every session and puts the text caps back; lowers the two byte caps.
void reset_chunk_sessions_for_testing();
void set_chunk_text_caps_for_testing(uint64_t session_text, uint64_t store_text);

}  // namespace tarvo::tools_change
