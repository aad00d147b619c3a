#include "core/desktop_hooks.h"

#include <mutex>
#include <utility>

namespace tarvo::core {
namespace {

// A mutex only so that installing and calling from different threads is well-defined;
// the hooks are called outside it, so a hook may take its own locks (the app registry's).
std::mutex g_mutex;
DesktopShellHooks g_shell;
std::function<void()> g_stop_all;

}  // namespace

void install_desktop_shell_hooks(DesktopShellHooks hooks) {
  std::lock_guard lock(g_mutex);
  g_shell = std::move(hooks);
}

void install_stop_app_processes_hook(std::function<void()> stop_all) {
  std::lock_guard lock(g_mutex);
  g_stop_all = std::move(stop_all);
}

void set_tray_menu(const std::string& tray_id, const std::vector<TrayMenuEntry>& menu) {
  decltype(g_shell.set_tray_menu) hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_shell.set_tray_menu;
  }
  if (hook) hook(tray_id, menu);
}

void emit_desktop_event(const std::string& event, const Json& payload) {
  decltype(g_shell.emit_event) hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_shell.emit_event;
  }
  if (hook) hook(event, payload);
}

void stop_all_app_processes() {
  std::function<void()> hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_stop_all;
  }
  if (hook) hook();
}

}  // namespace tarvo::core
