#include "mcp/handshake.h"

#include <future>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/app_paths.h"
#include "core/json.h"
#include "core/process_identity.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shared_log.h"
#include "platform/utf8.h"

namespace tarvo::mcp {
namespace {
std::mutex g_throttle_mutex;
std::optional<std::chrono::steady_clock::time_point> g_last_attempt;
}  // namespace

Result<std::string> handshake_file_path() { return core::app_data_file("ki-handshake.json"); }

void reset_handshake_throttle_for_testing() {
  std::lock_guard lock(g_throttle_mutex);
  g_last_attempt.reset();
}

namespace {

// Takes this period's write (see record_ki_handshake): the id to write, or nothing when
// no note is due.
std::optional<std::string> claim_handshake() {
  const auto& id = core::current_ki_id();
  if (!id || id->empty()) return std::nullopt;
  std::lock_guard lock(g_throttle_mutex);
  auto now = platform::monotonic_now();
  if (g_last_attempt && std::chrono::duration_cast<std::chrono::seconds>(now - *g_last_attempt).count() < 30) {
    return std::nullopt;
  }
  g_last_attempt = now;
  return *id;
}

void write_handshake_note(const std::string& id) {
  auto found = handshake_file_path();
  if (!found) return;
  const std::string& path = *found;
  const std::string folder = path.substr(0, path.rfind('/'));
  (void)platform::create_directories(folder);
  int64_t now = platform::unix_seconds();

  // Read, change and write under the lock, so that clients starting together each keep
  // their entry; the write replaces the file whole, so a reader (or a writer killed
  // halfway) never leaves half a note behind.
  auto lock = platform::ExclusiveFileLock::acquire(folder + "/" + kHandshakeLockFile);
  if (!lock) return;
  core::Json note = core::Json::object();
  if (auto text = platform::read_file(path); text && platform::is_valid_utf8(*text)) {
    if (auto parsed = core::parse_json(*text)) note = std::move(*parsed);
  }
  if (!note.is_object()) return;
  note[id] = now;
  (void)platform::replace_file_atomically(path, core::to_compact_json(note));
}

}  // namespace

void record_ki_handshake() {
  if (auto id = claim_handshake()) write_handshake_note(*id);
}

std::future<void> start_ki_handshake() {
  auto id = claim_handshake();
  if (!id) return {};
  try {
    return std::async(std::launch::async, [note_id = *id] { write_handshake_note(note_id); });
  } catch (const std::system_error&) {
    // No thread to be had: the note is written here, as record_ki_handshake would.
    write_handshake_note(*id);
    return {};
  }
}

}  // namespace tarvo::mcp
