// The interface between the tarvo executable and the shell module it loads with dlopen
// for the desktop app and the delete popup. Only this header crosses the boundary: the
// module resolves core's functions against the executable, so both share one copy of
// every process-wide value (state cache, hooks). Plain function pointers, one version
// number; executable and module are always built together.
#pragma once

#include <cstdint>
#include <string>

#include "shell/page_set.h"

namespace tarvo::shell {

inline constexpr uint32_t kShellModuleAbi = 2;
// The module's file name, looked for beside the executable, and its one C entry point.
inline constexpr const char* kShellModuleFile = "tarvo_shell.so";
inline constexpr const char* kShellModuleEntry = "tarvo_shell_module";

struct ShellSession;

// For hosts that drive the GTK main loop themselves (the window tests, the start-up
// benchmark): what to show and where the pages keep their storage.
struct ShellSessionOptions {
  PageSet pages;                 // empty: the module's embedded pages
  std::string start_page;        // empty: the main window record's page
  std::string website_data_dir;  // empty: <app-data>/webview
};

struct ShellModule {
  uint32_t abi;
  // The desktop app: starts GTK, opens the shell with the embedded pages (main window
  // created hidden) and runs the main loop. Returns the exit code: 101 with one stderr
  // line when GTK cannot start (no display).
  int (*run_desktop_app)(int argc, char** argv);
  // The delete popup's window application: starts GTK, shows the window "delete-popup"
  // and runs until it has closed (true). False with `error` set when GTK cannot start
  // (no display) or the window cannot be built. The popup mode around it (lock, debug
  // log, exit code) is the executable's: tools_change/popup_mode.h.
  bool (*run_delete_popup)(std::string& error);
  // Opens a shell with `options` after gtk_init; null and `error` set when GTK cannot
  // start. The main window exists, hidden, and is loading its page. One at a time.
  ShellSession* (*open_session)(const ShellSessionOptions& options, std::string& error);
  // The GtkWindow* and WebKitWebView* of a window by label; null when there is none.
  void* (*session_window)(ShellSession* session, const char* label);
  void* (*session_view)(ShellSession* session, const char* label);
  // Sends an event with a JSON payload (text) to every page, as the program does.
  void (*emit_event)(const char* event, const char* payload_json);
  // Destroys the windows and the web context.
  void (*close_session)(ShellSession* session);
};

}  // namespace tarvo::shell

extern "C" const tarvo::shell::ShellModule* tarvo_shell_module();
