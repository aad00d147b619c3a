/*
 * Runs the popup as a GTK application with a main loop of its own. run_delete_popup starts GTK,
 * opens a session and lets setup_popup_window build the window, then blocks until that window is
 * destroyed. A failure before the loop returns false with its text in the error parameter, and a
 * session that was opened is closed on either way out.
 */
#include "shell/internal/popup_app.h"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "core/app_paths.h"
#include "shell/app_context.h"
#include "shell/page_set.h"
#include "shell/popup_commands.h"
#include "tools_change/popup_launch.h"
#include "tools_change/popup_mode.h"

namespace tarvo::shell {

Result<GtkWindow*> setup_popup_window(ShellSession* session, const std::string& page) {
  tools_change::popup_debug_log("setup_popup_window: Beginn");
  // Happens before run_delete_popup connects its quit handler, so removing an old window here does
  // not call gtk_main_quit.
  if (destroy_window(session, "main")) tools_change::popup_debug_log("setup_popup_window: Fenster 'main' zerstoert");
  WindowRecord record = delete_popup_window();
  record.page = page;
  auto window = open_window(session, record);
  if (!window) {
    tools_change::popup_debug_log(fmt::format("Popup-Fenster: BUILD FEHLER: {}", window.error()));
    return Error(window.error());
  }
  tools_change::popup_debug_log("Popup-Fenster: build ok");
  // A missing icon does not stop the popup; the window then simply keeps none.
  std::string ignored;
  if (GdkPixbuf* icon = decode_embedded_icon(ignored)) {
    gtk_window_set_icon(*window, icon);
    g_object_unref(icon);
  }
  // Started only once the window stands, so a failed build returns without a heartbeat running.
  tools_change::start_popup_lock_heartbeat();
  tools_change::popup_debug_log("setup_popup_window: Ende");
  return *window;
}

bool run_delete_popup(std::string& error) {
  // Unlike gtk_init, this reports a missing display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "GTK konnte nicht starten (keine Anzeige?)";
    return false;
  }
  // The popup's commands take nothing from the desktop state.
  static CommandEnv env;
  // Its own web storage: the desktop app may be running on the shared one.
  auto app_data = core::app_data_dir();
  if (!app_data) {
    error = app_data.error();
    return false;
  }
  auto session = open_shell(generate_app_context(embedded_pages()), *app_data + "/webview-popup", "", &env,
                            popup_invoke_handler);
  if (!session) {
    error = session.error();
    return false;
  }
  auto window = setup_popup_window(*session, tools_change::kDeletePopupPage);
  if (!window) {
    error = window.error();
    close_shell(*session);
    return false;
  }
  // The last window closing ends the application.
  g_signal_connect(*window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  gtk_main();
  close_shell(*session);
  return true;
}

}  // namespace tarvo::shell
