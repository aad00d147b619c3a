// The seam between the desktop library and the shell module above it: the shell installs
// the tray and event hooks when it starts, and the commands here call them without
// linking against GTK. A hook that nobody installed does nothing (tests, a build without
// the shell). Install once at start-up, before another thread can call. Stopping this
// process's app processes is not a hook of its own: it goes through mcp/app_registry.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "desktop/tray_menu.h"

namespace tarvo::desktop {

struct DesktopShellHooks {
  // Gives the tray icon with this id a new menu of these entries, in this order. When an
  // entry cannot be created the tray keeps its old menu; no tray, or a refusal, is
  // ignored. Nothing reaches the caller.
  std::function<void(const std::string& tray_id, const std::vector<TrayMenuEntry>& menu)> set_tray_menu;
  // Sends an event with this payload to every window of the desktop app; failures are
  // ignored.
  std::function<void(const std::string& event, const core::Json& payload)> emit_event;
  // Ends the desktop app as the tray's "quit" does once nothing holds it (its children
  // stopped first). Need not return.
  std::function<void()> quit;
};

// Replaces the shell's hooks (unset members do nothing).
void install_desktop_shell_hooks(DesktopShellHooks hooks);

// Calls the installed hooks; each is a no-op without one.
void set_tray_menu(const std::string& tray_id, const std::vector<TrayMenuEntry>& menu);
void emit_desktop_event(const std::string& event, const core::Json& payload);
void quit_desktop_app();

}  // namespace tarvo::desktop
