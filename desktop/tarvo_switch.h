// The on/off switch of the whole system: the state key "tarvo_enabled" (absent or any
// value but false means on). Only the desktop app sets it, from the pages' power button
// or the tray; MCP servers read it afresh on every request. Switching off stops this
// process's app processes before the file is written; the tray and the pages are told
// only after the write succeeded. Tray and event go through desktop_hooks.h, the app stop
// through mcp/app_registry.h.
#pragma once

#include <string>
#include <vector>

#include "desktop/tray_menu.h"
#include "platform/result.h"

namespace tarvo::desktop {

inline constexpr const char* kTrayId = "tarvo-tray";
inline constexpr const char* kEnabledChangedEvent = "tarvo-enabled-changed";

// The switch as every reader takes it, read afresh from the state file (no cache): false
// only when the file parses, its top level is an object and "tarvo_enabled" is the JSON
// value false. No path, no file, an unreadable or broken file, a missing member or one of
// another kind (the text "false" too) count as on: the switch fails open.
bool read_tarvo_enabled();

// Sets "tarvo_enabled" to `enabled` in the state file (state_file_path) and returns
// `enabled`. A missing file is created holding that member alone; every other member
// stays as it is. Switching off first stops all app processes of this process. After the
// write the tray "tarvo-tray" gets a new menu in the user's language and the event
// "tarvo-enabled-changed" goes out with the bare JSON bool; neither can fail the call.
// Errors (nothing stopped, tray and pages untouched, file unchanged): the error of
// state_file_path; "Lesefehler: {}"; "JSON-Fehler: {}" (also for a top level that is
// neither an object nor null). "Schreibfehler: {}": the apps are already stopped, the file
// keeps its old value, and tray and pages are not told.
Result<bool> toggle_tarvo_enabled(bool enabled);

}  // namespace tarvo::desktop
