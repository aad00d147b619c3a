#include "desktop/desktop_hooks.h"

#include <mutex>
#include <utility>

namespace tarvo::desktop {
namespace {

// A mutex only so that installing and calling from different threads is well-defined;
// the hooks are called outside it, so a hook may take its own locks.
std::mutex g_mutex;
DesktopShellHooks g_shell;

}  // namespace

void install_desktop_shell_hooks(DesktopShellHooks hooks) {
  std::lock_guard lock(g_mutex);
  g_shell = std::move(hooks);
}

void set_tray_menu(const std::string& tray_id, const std::vector<TrayMenuEntry>& menu) {
  decltype(g_shell.set_tray_menu) hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_shell.set_tray_menu;
  }
  if (hook) hook(tray_id, menu);
}

void emit_desktop_event(const std::string& event, const core::Json& payload) {
  decltype(g_shell.emit_event) hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_shell.emit_event;
  }
  if (hook) hook(event, payload);
}

void quit_desktop_app() {
  decltype(g_shell.quit) hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_shell.quit;
  }
  if (hook) hook();
}

}  // namespace tarvo::desktop
