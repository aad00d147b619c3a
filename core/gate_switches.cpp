#include "core/gate_switches.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "core/app_paths.h"
#include "core/json.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

struct Cached {
  std::string path;
  platform::FileStamp stamp;
  GateSwitches switches;
};
std::mutex g_mutex;
std::optional<Cached> g_cached;

GateSwitches parse_switches(const std::string& bytes) {
  GateSwitches s;
  if (!platform::is_valid_utf8(bytes)) return s;
  auto state = parse_json(bytes);
  if (!state || !state->is_object()) return s;
  if (auto enabled = json_bool(*state, "tarvo_enabled")) s.switched_off = !*enabled;
  s.disabled_ki = json_text_elements(*state, "disabled_ki");
  return s;
}

}  // namespace

bool GateSwitches::is_paused(std::string_view ki_id) const {
  return std::find(disabled_ki.begin(), disabled_ki.end(), ki_id) != disabled_ki.end();
}

GateSwitches current_gate_switches() {
  auto path = state_file_path();
  if (!path) return {};
  auto stamp = platform::file_stamp(*path);
  if (!stamp) return {};
  std::lock_guard lock(g_mutex);
  if (g_cached && g_cached->path == *path && g_cached->stamp == *stamp) return g_cached->switches;
  auto bytes = platform::read_file(*path);
  if (!bytes) return {};
  // The stamp is taken again after the read: a write in between must not be cached
  // under the older stamp.
  auto after = platform::file_stamp(*path);
  GateSwitches switches = parse_switches(*bytes);
  if (after && *after == *stamp) g_cached = Cached{*path, *stamp, switches};
  return switches;
}

}  // namespace tarvo::core
