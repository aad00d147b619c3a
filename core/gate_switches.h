// The two switches every MCP request looks at before anything else: Tarvo switched off
// ("tarvo_enabled" is the JSON value false) and the paused AI clients ("disabled_ki").
// They must act on the very next request after the desktop app writes them; they are
// part of the state snapshot, whose cache is keyed on the file's stamp (mtime in ns,
// size, inode), so a write is seen by the next request and an unchanged file is parsed
// once. Both fail open: no path, no file, an unreadable or broken file, a member of
// another kind — all "on".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tarvo::core {

struct GateSwitches {
  bool switched_off = false;             // only the JSON value false switches off
  std::vector<std::string> disabled_ki;  // the text elements of "disabled_ki"
  bool is_paused(std::string_view ki_id) const;  // exact, case-sensitive
  bool operator==(const GateSwitches&) const = default;
};

// The switches of a parsed state file; the defaults when its top level is not an object.
GateSwitches gate_switches_from_json(const Json& state);

// The switches as the state file holds them now: those of the cached snapshot
// (state_snapshot.h); the defaults when the state cannot be loaded.
GateSwitches current_gate_switches();

}  // namespace tarvo::core
