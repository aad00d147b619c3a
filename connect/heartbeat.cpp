#include "connect/heartbeat.h"

#include "connect/internal/app_folder.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::connect {
namespace {

uint64_t unsigned_member(const core::Json& object, const char* key) {
  const core::Json* value = core::json_member(object, key);
  return value != nullptr && value->is_number_unsigned() ? value->get<uint64_t>() : 0;
}

// Plain write, no scratch file and no flush: the file is rewritten for every message,
// and a reader that meets a half-written one only sees the statistic start again.
void write_heartbeat(const Heartbeat& heartbeat) {
  std::string path = chatgpt_heartbeat_path();
  (void)platform::create_directories(internal::folder_of(path));
  (void)platform::write_file(path, core::to_compact_json(to_json(heartbeat)));
}

}  // namespace

core::Json to_json(const Heartbeat& heartbeat) {
  // The members are written in byte order of their names, which is the file's order.
  return core::Json{{"call_count", heartbeat.call_count},
                    {"last_call_ts", heartbeat.last_call_ts},
                    {"last_handshake_ts", heartbeat.last_handshake_ts},
                    {"last_method", heartbeat.last_method}};
}

std::string chatgpt_heartbeat_path() { return internal::app_folder_file("chatgpt-heartbeat.json"); }

Heartbeat read_heartbeat() {
  Heartbeat out;
  auto text = platform::read_file(chatgpt_heartbeat_path());
  if (!text || !platform::is_valid_utf8(*text)) return out;
  auto parsed = core::parse_json(*text);
  if (!parsed) return out;
  out.call_count = unsigned_member(*parsed, "call_count");
  out.last_call_ts = unsigned_member(*parsed, "last_call_ts");
  out.last_handshake_ts = unsigned_member(*parsed, "last_handshake_ts");
  out.last_method = core::json_text_or(*parsed, "last_method");
  return out;
}

void record_heartbeat(const std::string& method) {
  Heartbeat old = read_heartbeat();
  auto now = static_cast<uint64_t>(platform::unix_millis());
  Heartbeat next;
  next.call_count = old.call_count + 1;  // a missing count reads as 0, so this gives 1
  next.last_call_ts = now;
  next.last_handshake_ts = method == "initialize" ? now : old.last_handshake_ts;
  next.last_method = method;
  write_heartbeat(next);
}

void reset_heartbeat() { write_heartbeat(Heartbeat{}); }

}  // namespace tarvo::connect
