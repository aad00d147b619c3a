#include "desktop/tarvo_switch.h"

#include <fmt/format.h>


#include "core/app_paths.h"
#include "core/gate_switches.h"
#include "core/json.h"
#include "core/state_file.h"
#include "core/ui_language.h"
#include "desktop/desktop_hooks.h"
#include "mcp/app_registry.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/utf8.h"

namespace tarvo::desktop {

bool read_tarvo_enabled() { return !core::current_gate_switches().switched_off; }

Result<bool> toggle_tarvo_enabled(bool enabled) {
  auto path = core::state_file_path();
  if (!path) return Error(path.error());
  auto written = core::edit_state_file(*path, [enabled](core::Json& state) -> Result<void> {
    state["tarvo_enabled"] = enabled;
    if (enabled) {
      platform::write_log_line("[TARVO] Tarvo aktiviert\n");
    } else {
      // Before the write: an app that keeps running after "off" is worse than a switch
      // that did not stick, so a failed write leaves the apps stopped.
      mcp::stop_all_app_processes();
      platform::write_log_line("[TARVO] Tarvo deaktiviert — alle App-Prozesse gestoppt\n");
    }
    return {};
  });
  if (!written) return Error(written.error());

  set_tray_menu(kTrayId, tray_menu_entries(tray_menu_texts(core::ui_language_code()), enabled));
  emit_desktop_event(kEnabledChangedEvent, core::Json(enabled));
  platform::write_log_line(fmt::format("[TARVO] toggle_tarvo_enabled → {}\n", enabled));
  return enabled;
}

}  // namespace tarvo::desktop
