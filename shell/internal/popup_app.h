// The delete popup's window application: a shell session whose pages may call only the
// popup's four commands, its one window "delete-popup" (the shared context's main window
// is destroyed before it is ever shown), the window icon and the heartbeat thread. The
// popup is an application of its own: no single-instance service, so a running desktop
// app never takes it over. The frame around it (lock, debug log, exit code) is
// tools_change/popup_mode.h.
#pragma once

#include <string>

#include "shell/internal/webview_shell.h"

namespace tarvo::shell {

// The setup step, on the GTK thread of an open session: destroys a window "main" if the
// session made one, builds the popup window from delete_popup_window() showing `page`,
// sets the icon (a failure is ignored) and starts the heartbeat thread, never joined.
// Each step writes its line to popup-debug.log ("Popup-Fenster: build ok" or
// "Popup-Fenster: BUILD FEHLER: <error>"). Error: the window could not be built.
Result<GtkWindow*> setup_popup_window(ShellSession* session, const std::string& page);

// Starts GTK, opens the session with popup_invoke_handler, runs the setup step and then
// the main loop until the popup window is gone. False with `error` when GTK cannot start
// (no display), the session cannot be opened or the setup step fails.
bool run_delete_popup(std::string& error);

}  // namespace tarvo::shell
