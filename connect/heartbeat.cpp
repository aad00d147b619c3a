#include "connect/heartbeat.h"

#include "core/app_paths.h"
#include "core/path_text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/kept_file.h"
#include "platform/utf8.h"

#include <mutex>

namespace tarvo::connect {
namespace {

uint64_t unsigned_member(const core::Json& object, const char* key) {
  const core::Json* value = core::json_member(object, key);
  return value != nullptr && value->is_number_unsigned() ? value->get<uint64_t>() : 0;
}

// Plain write, no scratch file and no flush: the file is rewritten for every message,
// and a reader that meets a half-written one only sees the statistic start again.
void write_heartbeat(const Heartbeat& heartbeat) {
  auto path = chatgpt_heartbeat_path();
  if (!path) return;
  (void)platform::create_directories(std::string(core::text_before_last_slash(*path)));
  (void)platform::write_file(*path, core::to_compact_json(to_json(heartbeat)));
}

Heartbeat heartbeat_from_text(const std::string& text) {
  Heartbeat out;
  if (!platform::is_valid_utf8(text)) return out;
  auto parsed = core::parse_json(text);
  if (!parsed) return out;
  out.call_count = unsigned_member(*parsed, "call_count");
  out.last_call_ts = unsigned_member(*parsed, "last_call_ts");
  out.last_handshake_ts = unsigned_member(*parsed, "last_handshake_ts");
  out.last_method = core::json_text_or(*parsed, "last_method");
  return out;
}

// The counters of this process, kept in memory beside the open file. The file is read
// again only when someone else wrote it since our last write (the desktop app's reset,
// another remote server), so the count goes on from what the file says, as if it were
// read for every message.
struct KeptHeartbeat {
  std::mutex mutex;
  platform::KeptFile file;
  Heartbeat last;
};

KeptHeartbeat& kept_heartbeat() {
  static KeptHeartbeat* kept = new KeptHeartbeat();  // never destroyed: used until the process ends
  return *kept;
}

}  // namespace

core::Json to_json(const Heartbeat& heartbeat) {
  // The members are written in byte order of their names, which is the file's order.
  return core::Json{{"call_count", heartbeat.call_count},
                    {"last_call_ts", heartbeat.last_call_ts},
                    {"last_handshake_ts", heartbeat.last_handshake_ts},
                    {"last_method", heartbeat.last_method}};
}

Result<std::string> chatgpt_heartbeat_path() { return core::app_data_file("chatgpt-heartbeat.json"); }

Heartbeat read_heartbeat() {
  auto path = chatgpt_heartbeat_path();
  if (!path) return Heartbeat{};
  auto text = platform::read_file(*path);
  return text ? heartbeat_from_text(*text) : Heartbeat{};
}

void record_heartbeat(const std::string& method) {
  auto path = chatgpt_heartbeat_path();
  if (!path) return;
  KeptHeartbeat& kept = kept_heartbeat();
  std::lock_guard lock(kept.mutex);
  if (!kept.file.unchanged_since_last_write(*path)) {
    (void)platform::create_directories(std::string(core::text_before_last_slash(*path)));
    auto text = kept.file.open_and_read(*path);
    kept.last = text ? heartbeat_from_text(*text) : Heartbeat{};
  }
  const Heartbeat& old = kept.last;
  auto now = static_cast<uint64_t>(platform::unix_millis());
  Heartbeat next;
  next.call_count = old.call_count + 1;  // a missing count reads as 0, so this gives 1
  next.last_call_ts = now;
  next.last_handshake_ts = method == "initialize" ? now : old.last_handshake_ts;
  next.last_method = method;
  std::string text = core::to_compact_json(to_json(next));
  // Blanks after the object cover the tail of a longer earlier record; JSON allows them.
  if (text.size() < kept.file.size()) text.append(kept.file.size() - text.size(), ' ');
  if (!kept.file.write_at_start(text)) {
    kept.file.close();  // read and write afresh next time; a failure is not reported
    return;
  }
  kept.last = std::move(next);
}

void reset_heartbeat() { write_heartbeat(Heartbeat{}); }

}  // namespace tarvo::connect
