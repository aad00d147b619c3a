/*
 * Collects the Base64 pieces of a file over several calls and writes the file once the set is
 * complete. Chunk 0 goes through start_session, which settles place and level and stores a
 * ChunkSession; later chunks reach that session by its id. Whichever call completes the set, chunk
 * 0 itself when it is the sole one, runs finish_chunked_save in the same request and returns its
 * answer. The session store is the state shared between calls, so chunk 0 has to come first, while
 * the others may follow in any order.
 */
#include "tools_change/save_file_chunked.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "platform/files.h"
#include "tools_change/chunk_sessions.h"
#include "tools_change/content_bytes.h"
#include "tools_change/internal/chunked_target.h"
#include "tools_change/save_file.h"

namespace tarvo::tools_change {
namespace {

using mcp::RpcCode;

mcp::ToolOutcome invalid(std::string text) { return mcp::tool_error(RpcCode::kInvalidParams, std::move(text)); }

mcp::ToolOutcome blocked(const core::StoredLevel& level, const std::string& path) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange). Datei: {}", level, path), level);
}

// The level of the full path as save_file resolves it, or nothing when its rule refuses
// ("green" and "teal" write, "orange" only an existing file).
std::optional<core::StoredLevel> allowed_level(const std::string& full, const core::StateSnapshot& snapshot,
                                              core::StoredLevel& level) {
  // A path with nothing there yet is resolved as a target, an existing one as a file. Both
  // branches set `level` before the rule is applied, so a caller that gets nullopt can still name
  // the level in its refusal.
  const bool exists = platform::path_exists(full);
  level = exists ? core::resolve_permission(full, snapshot)
                 : core::resolve_target_permission(full, snapshot);
  // An orange file deleted between chunk 0 and the last chunk does not pass as orange again,
  // because `exists` is asked afresh on each call.
  if (core::allows_change(level) || (level == core::Level::kOrange && exists)) return level;
  return std::nullopt;
}

mcp::ToolOutcome start_session(const mcp::CallRecord& call, const std::string& id, const std::string& path,
                               uint64_t total, std::string chunk) {
  if (!call.snapshot) return mcp::tool_error(RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;
  const core::Json& arguments = call.arguments;
  auto placed = resolve_save_target(path, snapshot,
                                             mcp::text_argument(arguments, "folder_hint").value_or(""));
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&placed)) return std::move(*answer);
  const std::string full = std::get<std::string>(std::move(placed));
  core::StoredLevel level;
  if (!allowed_level(full, snapshot, level)) return blocked(level, full);
  if (core::is_backup_file(full, snapshot))
    return mcp::refusal_result(fmt::format("Speichern verweigert: Backup-Datei geschützt. Pfad: {}", full));

  ChunkSession session;
  session.path = full;
  session.level = level;
  session.total_chunks = total;
  session.expected_bytes = mcp::whole_argument(arguments, "expected_bytes");
  session.expected_sha256 = mcp::text_argument(arguments, "expected_sha256");
  // Measured before std::move hands the text over; the answer needs the count afterwards.
  const size_t length = chunk.size();
  if (auto opened = open_chunk_session(id, std::move(session), std::move(chunk)); !opened) return invalid(opened.error());
  // With one chunk no later call would come to trigger the finish. It runs after the session is
  // stored because finish_chunked_save takes its data from the store.
  if (total == 1) return finish_chunked_save(id, call);
  return mcp::text_result(
      fmt::format("Session '{}' gestartet. Chunk 0/{} empfangen ({} Base64-Zeichen).", id, total - 1, length));
}

}  // namespace

// The unit is chosen before rounding: 1023 gives "1023 B", 1536 gives "1.5 KB", 1048575 still
// counts as KB and shows "1024.0 KB", 1048576 gives "1.00 MB".
std::string chunked_size_text(uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  if (bytes < 1024 * 1024) return fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024.0);
  return fmt::format("{:.2f} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

mcp::ToolOutcome handle_save_file_chunked(const mcp::CallRecord& call) {
  const core::Json& arguments = call.arguments;
  const mcp::CallTarget* target = call.target("path");
  if (target == nullptr) return mcp::missing_argument("path");
  auto id = mcp::text_argument(arguments, "session_id");
  if (!id) return mcp::missing_argument("session_id");
  auto index = mcp::whole_argument(arguments, "chunk_index");
  if (!index) return mcp::missing_argument("chunk_index");
  auto total = mcp::whole_argument(arguments, "total_chunks");
  if (!total) return mcp::missing_argument("total_chunks");
  auto chunk = mcp::text_argument(arguments, "chunk");
  if (!chunk) return mcp::missing_argument("chunk");
  // Zero is caught before the index test, where every index would fail with a less fitting text.
  // Together the two tests keep total - 1 in the answer to chunk 0 from wrapping.
  if (*total == 0) return invalid("total_chunks muss >= 1 sein");
  if (*index >= *total) return invalid(fmt::format("chunk_index {} >= total_chunks {}", *index, *total));
  if (*index == 0) return start_session(call, *id, target->path, *total, std::move(*chunk));

  const size_t length = chunk->size();
  auto progress = add_chunk(*id, *index, std::move(*chunk));
  if (!progress) return invalid(progress.error());
  // The count of filled slots decides, not the index: with three chunks sent as 0, 2, 1 the call
  // carrying chunk 1 finishes the file. The total compared here is the one add_chunk reports, not
  // this call's total_chunks.
  if (progress->filled == progress->total) return finish_chunked_save(*id, call);
  return mcp::text_result(fmt::format("Chunk {}/{} empfangen ({} Base64-Zeichen; {}/{} Chunks gesamt).", *index,
                                      progress->total - 1, length, progress->filled, progress->total));
}

mcp::ToolOutcome finish_chunked_save(const std::string& session_id, const mcp::CallRecord& call) {
  // Because the session is taken first, a failed check below cannot be repeated with the last
  // chunk alone; the client has to begin again at chunk 0.
  std::optional<ChunkSession> session = take_chunk_session(session_id);
  if (!session) return invalid(fmt::format("Session '{}' nicht mehr vorhanden.", session_id));

  std::string joined;
  // Joined as text before decoding, so a chunk may end inside a four-character Base64 group: "SGV"
  // and "sbG8=" become "SGVsbG8=", which decodes to "Hello". Each piece is released once appended,
  // so the pieces and the joined text are not both held in full.
  for (std::optional<std::string>& chunk : session->chunks) {
    if (chunk) joined += *chunk;
    chunk.reset();
  }
  auto bytes = decode_base64_content(joined);
  joined = std::string();
  if (!bytes) return invalid(fmt::format("Base64-Decode (chunked, nach Join) fehlgeschlagen: {}", bytes.error()));
  // Compares decoded bytes, not Base64 characters: for "SGVsbG8=" the matching value is 5, not 8.
  if (session->expected_bytes && *session->expected_bytes != bytes->size())
    return invalid(fmt::format(
        "Integritaetsfehler (chunked): erwartet {} Bytes, erhalten {}. Datei NICHT geschrieben - bitte erneut senden.",
        *session->expected_bytes, bytes->size()));
  if (session->expected_sha256) {
    const std::string digest = sha256_hex(*bytes);
    if (!digest_matches(*session->expected_sha256, digest))
      return invalid(fmt::format(
          "Integritaetsfehler (chunked): SHA-256 erwartet {}, erhalten {}. Datei NICHT geschrieben - bitte erneut "
          "senden.",
          core::trim_white_space(*session->expected_sha256), digest));
  }

  // The level may have changed since chunk 0: a file closed meanwhile is not written.
  if (!call.snapshot) return mcp::tool_error(RpcCode::kStateError, call.snapshot_error);
  core::StoredLevel now;
  if (!allowed_level(session->path, *call.snapshot, now)) return blocked(now, session->path);
  // The level can move either way between the chunks; if it was loosened, the one from chunk 0
  // still governs the write.
  const core::StoredLevel level = core::stricter_level(session->level, now);

  auto written = internal::write_chunked_file(session->path, level, *bytes, *call.snapshot);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&written)) return std::move(*answer);
  const internal::ChunkedWrite& done = std::get<internal::ChunkedWrite>(written);
  // A write that went to an orange copy is reported as updated, whatever `existed` says.
  return mcp::text_result(fmt::format("✅ {} (base64 → binär, {}, {} Chunks){}{}",
                                      done.existed || done.copy ? "aktualisiert" : "neu erstellt",
                                      chunked_size_text(bytes->size()), session->total_chunks, done.backup_note,
                                      done.copy ? "\nOrange-Kopie: " + core::shown_path(*done.copy) : ""));
}

}  // namespace tarvo::tools_change
