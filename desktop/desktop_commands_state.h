// The desktop commands that set one switch of tarvo-state.json for the MCP servers: the
// terminal switch and the protected-file patterns. Each reads the whole file, changes
// its member and writes the file back through the atomic writer (state_file.h); every
// other member stays as it was. MCP servers see the change by the file's new stamp.
// The on/off switch has its own file (tarvo_switch.h).
#pragma once

#include "core/state_records.h"
#include "platform/result.h"

namespace tarvo::desktop {

// Sets "terminal_enabled" to `enabled` (a missing state file is created holding that
// member alone), then writes "[TARVO] toggle_terminal_enabled → <true|false>" to
// standard error. Errors (file unchanged): the error of state_file_path; "Lesefehler:
// {}"; "JSON-Fehler: {}" (also for a top level that is neither an object nor null);
// "Schreibfehler: {}".
Result<void> toggle_terminal_enabled(bool enabled);

// Replaces "protected_files" by {"ignored", "patterns", "useDefaults"} from `config` as
// given, then writes "[TARVO] set_protected_files_config: <n> Muster, defaults=<bool>"
// to standard error. Errors as for toggle_terminal_enabled.
Result<void> set_protected_files_config(const core::ProtectedFilesConfig& config);

}  // namespace tarvo::desktop
