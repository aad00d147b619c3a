#include "tools_change/popup_mode.h"

#include <fmt/format.h>

#include <cstdio>

#include "platform/log_line.h"
#include "tools_change/popup_launch.h"

namespace tarvo::tools_change {
namespace {

void to_stderr(const std::string& line) {
  platform::write_log_line(line);
}

}  // namespace

int run_popup_mode(const std::string& lang, const std::function<Result<void>()>& run_window_app) {
  // A lock left by a popup that died is replaced, not trusted.
  remove_popup_lock();
  to_stderr("[TARVO] Popup mode started\n");
  popup_debug_log("===== POPUP-MODUS Start =====");
  write_popup_lock();

  popup_debug_log(fmt::format("Popup-Lang CLI-Fallback: {}", lang));
  to_stderr(fmt::format("[TARVO] Popup language: {}\n", lang));
  popup_debug_log(fmt::format("Popup-Seite: {}", kDeletePopupPage));

  auto ran = run_window_app();
  // The window's heartbeat ends with it, before the lock goes and before main returns.
  stop_popup_lock_heartbeat();
  if (!ran) {
    to_stderr(fmt::format("Popup-App Fehler: {}\n", ran.error()));
    return 101;
  }
  remove_popup_lock();
  popup_debug_log("===== POPUP-MODUS Ende =====");
  return 0;
}

}  // namespace tarvo::tools_change
