#include "shell/desktop_start.h"

#include <fmt/format.h>


#include "connect/chatgpt_local.h"
#include "connect/chatgpt_tunnel.h"
#include "desktop/desktop_hooks.h"
#include "desktop/tarvo_switch.h"
#include "desktop/unsaved_at_quit.h"
#include "mcp/app_registry.h"
#include "platform/log_line.h"

namespace tarvo::shell {

void open_knowledge_silently(core::KnowledgeDb& db, const std::string& path) {
  auto opened = core::open_knowledge_db(path);
  if (opened) db.connection.emplace(std::move(*opened));
}

bool is_background_start(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--hintergrund" || arg == "--background") return true;
  }
  return false;
}

TrayOutcome on_tray_menu_event(std::string_view id) {
  if (id == "open") return TrayOutcome::kShowWindow;
  if (id == "toggle") {
    bool enabled = !desktop::read_tarvo_enabled();
    (void)desktop::toggle_tarvo_enabled(enabled);
    platform::write_log_line(fmt::format("[TARVO TRAY] Toggle → {}\n", enabled));
    return TrayOutcome::kNothing;
  }
  if (id == "quit") {
    if (desktop::ask_window_before_quit()) return TrayOutcome::kAskWindow;
    stop_children();
    return TrayOutcome::kQuit;
  }
  return TrayOutcome::kNothing;
}

void stop_children() {
  connect::stop_chatgpt_tunnel();
  connect::stop_chatgpt_local();
  mcp::stop_all_app_processes();
}

}  // namespace tarvo::shell
