// The two switches every MCP request looks at before anything else: Tarvo switched off
// ("tarvo_enabled" is the JSON value false) and the paused AI clients ("disabled_ki").
// They must act on the very next request after the desktop app writes them, so they are
// read from the file itself, not from the snapshot; a small cache keyed on the file's
// stamp (mtime in ns, size, inode) saves re-parsing an unchanged file. Both fail open:
// no path, no file, an unreadable or broken file, a member of another kind — all "on".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo::core {

struct GateSwitches {
  bool switched_off = false;             // only the JSON value false switches off
  std::vector<std::string> disabled_ki;  // the text elements of "disabled_ki"
  bool is_paused(std::string_view ki_id) const;  // exact, case-sensitive
};

// The switches as the state file holds them now.
GateSwitches current_gate_switches();

}  // namespace tarvo::core
