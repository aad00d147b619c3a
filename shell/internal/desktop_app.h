// The desktop app's process, in its fixed start-up order: the knowledge store for the
// commands, the heartbeat file, the single-instance service (a GtkApplication with the
// program's id on the session bus), the application context built on a thread with an
// 8 MiB stack, then the shell with its main window (created hidden), the tray and the two
// background threads. A second start hands its arguments to the running instance, which
// brings its window forward, and ends with 0. The process ends only through the tray's
// "quit" (0), or when the start fails (101, one stderr line).
#pragma once

namespace tarvo::shell {

// The exit code: 0 in a second start; 101 when GTK, the context or the setup fails.
// After "quit" the process ends inside the tray handler and this never returns.
int run_desktop_app(int argc, char** argv);

}  // namespace tarvo::shell
