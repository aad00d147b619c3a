// The GTK implementation of the pickers of shell/file_pickers.h: GtkFileChooserNative
// (a portal's dialog where one runs), shown on the GTK thread, modal over the main window.
#pragma once

#include "shell/module_api.h"

namespace tarvo::shell::internal {

// Installs the GTK pickers for `session`; its main window is their parent. Requires
// gtk_init; the session must outlive every picker shown.
void install_gtk_file_pickers(ShellSession* session);

}  // namespace tarvo::shell::internal
