/*
 * Stores two settings for the MCP servers as top-level members of the state file. Each command
 * builds its JSON value and passes it to set_member, which finds the file and edits it. The log
 * line comes after a successful write, so a failed change is returned as an error and not logged
 * as done.
 */
#include "desktop/desktop_commands_state.h"

#include <fmt/format.h>


#include "core/app_paths.h"
#include "core/json.h"
#include "core/state_file.h"
#include "platform/log_line.h"

namespace tarvo::desktop {

using core::Json;
using core::ProtectedFilesConfig;
using core::edit_state_file;
using core::state_file_path;

namespace {

// Read-change-write of one top-level member; the default texts of edit_state_file are
// this command family's ("Lesefehler", "JSON-Fehler", "Schreibfehler").
Result<void> set_member(const char* key, Json value) {
  auto path = state_file_path();
  if (!path) return Error(path.error());
  return edit_state_file(*path, [&](Json& state) -> Result<void> {
    // Moves the captured value out, so this edit can store it once; a second run would store a
    // moved-from value.
    state[key] = std::move(value);
    return {};
  });
}

}  // namespace

Result<void> toggle_terminal_enabled(bool enabled) {
  if (auto written = set_member("terminal_enabled", enabled); !written) return written;
  platform::write_log_line(fmt::format("[TARVO] toggle_terminal_enabled → {}\n", enabled));
  return {};
}

Result<void> set_protected_files_config(const ProtectedFilesConfig& config) {
  // The new object replaces the stored one whole and is not merged into it.
  Json value = {{"patterns", config.patterns}, {"useDefaults", config.useDefaults}, {"ignored", config.ignored}};
  if (auto written = set_member("protected_files", std::move(value)); !written) return written;
  platform::write_log_line(fmt::format("[TARVO] set_protected_files_config: {} Muster, defaults={}\n",
                                       config.patterns.size(), config.useDefaults));
  return {};
}

}  // namespace tarvo::desktop
