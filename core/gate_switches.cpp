/*
 * Reads the two switches out of parsed state and serves those stored in the shared snapshot, so
 * asking parses nothing here.
 */
#include "core/gate_switches.h"

#include <algorithm>

#include "core/state_snapshot.h"

namespace tarvo::core {

bool GateSwitches::is_paused(std::string_view ki_id) const {
  return std::find(disabled_ki.begin(), disabled_ki.end(), ki_id) != disabled_ki.end();
}

GateSwitches gate_switches_from_json(const Json& state) {
  GateSwitches s;
  if (!state.is_object()) return s;
  if (auto enabled = json_bool(state, "tarvo_enabled")) s.switched_off = !*enabled;
  s.disabled_ki = json_text_elements(state, "disabled_ki");
  return s;
}

GateSwitches current_gate_switches() {
  auto snapshot = shared_state_snapshot();
  if (!snapshot) return {};
  // Copied out, so the result outlives this hold on the snapshot.
  return (*snapshot)->switches;
}

}  // namespace tarvo::core
