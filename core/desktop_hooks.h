// The seam between core and the libraries above it that the on/off switch needs: the
// desktop shell installs the tray and event hooks, the apps library the hook that stops
// this process's app processes. core calls them and never links against those libraries.
// A hook that nobody installed does nothing (the stdio server, tests). Install once at
// start-up, before another thread can call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tarvo::core {

// One entry of a tray menu: an item with its id and text, or a separator. Items are
// enabled and have no keyboard accelerator.
struct TrayMenuEntry {
  bool separator = false;
  std::string id;
  std::string text;
  bool operator==(const TrayMenuEntry&) const = default;
};

struct DesktopShellHooks {
  // Gives the tray icon with this id a new menu of these entries, in this order. When an
  // entry cannot be created the tray keeps its old menu; no tray, or a refusal, is
  // ignored. Nothing reaches the caller.
  std::function<void(const std::string& tray_id, const std::vector<TrayMenuEntry>& menu)> set_tray_menu;
  // Sends an event with this payload to every window of the desktop app; failures are
  // ignored.
  std::function<void(const std::string& event, const Json& payload)> emit_event;
};

// Replaces the shell's hooks (unset members do nothing).
void install_desktop_shell_hooks(DesktopShellHooks hooks);

// Replaces the hook that ends every app process of this process and empties its registry.
void install_stop_app_processes_hook(std::function<void()> stop_all);

// Calls the installed hooks; each is a no-op without one.
void set_tray_menu(const std::string& tray_id, const std::vector<TrayMenuEntry>& menu);
void emit_desktop_event(const std::string& event, const Json& payload);
void stop_all_app_processes();

}  // namespace tarvo::core
