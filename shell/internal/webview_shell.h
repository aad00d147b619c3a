// The GTK 3 / WebKitGTK 4.1 side of the shell: the web context with the pages' scheme,
// the windows with their web views, the script bridge and the shell's own operations.
// Everything here runs on the GTK thread; answers that arrive from other threads are
// handed to it through the default main context.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/json.h"
#include "shell/app_context.h"
#include "shell/command_table.h"
#include "shell/invoke_handler.h"
#include "shell/module_api.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _WebKitWebView WebKitWebView;

namespace tarvo::shell {

struct ShellWindow;

// Who answers the pages' commands (invoke_handler.h has the contract).
using CommandHandler = bool (*)(Call& call, CommandEnv& env);

// Opens the web context and the main window of `context` (hidden, loading its page).
// `website_data_dir` keeps the pages' storage. The pages' commands go to `handler`.
// Requires gtk_init. Error text when the folders cannot be made.
Result<ShellSession*> open_shell(const AppContext& context, const std::string& website_data_dir,
                                 const std::string& start_page, CommandEnv* env,
                                 CommandHandler handler = invoke_handler);

// A further window of the session, built from `record` and loading its page; shown as
// show_window shows it when the record says visible. A record without a frame that cannot
// be resized gets no frame at all (one that can keeps GTK's resize edges). Error when the
// session already has a window of that label.
Result<GtkWindow*> open_window(ShellSession* session, const WindowRecord& record);

// Shows the session's window of that label; nothing when there is none. A hidden window
// stays unmapped until its page has loaded and drawn a picture of itself that is more than
// a blank ground; it then comes onto the screen with that picture as its very first frame
// (the window's ground, and drawn over the view until the live frame follows), so a person
// never meets a blank window, however long the page takes. After 20 s it shows as it is,
// in the theme's colour. The colours follow the page's theme ("dunkel" or "hell" on its
// root), else the GTK theme's. `shown` runs once the window is on the screen (at once when
// it is already); what would raise or focus it belongs there.
void show_window(ShellSession* session, const std::string& label, std::function<void()> shown = {});

// Destroys the session's window of that label; false when there is none.
bool destroy_window(ShellSession* session, const std::string& label);

// The program's icon decoded, a new reference; null and `error` set when it cannot be.
GdkPixbuf* decode_embedded_icon(std::string& error);

// Runs `work` on the GTK thread once the page of that window has loaded (so that its first
// frame follows at once when the window is shown), or after kPageLoadWaitLimit when the page
// does not finish loading by then; at once when it has loaded already. Nothing runs when
// there is no such window.
inline constexpr int kPageLoadWaitLimitMs = 8000;
void when_page_loaded(ShellSession* session, const std::string& label, std::function<void()> work);

GtkWindow* shell_window(ShellSession* session, const std::string& label);
WebKitWebView* shell_view(ShellSession* session, const std::string& label);

// Runs `work` on the GTK thread: at once when called there, else soon. The way every
// other thread reaches a window.
void on_gtk_thread(std::function<void()> work);

// The events of files dragged from outside over a window's page, leaving it again, and
// dropped on it. "over" and "leave" carry null; the drop carries the absolute paths of
// the dropped files and folders, in order (file:// addresses decoded; other addresses,
// and names that are not UTF-8, are left out).
inline constexpr std::string_view kFileDropOverEvent = "tarvo://file-drop-over";
inline constexpr std::string_view kFileDropLeaveEvent = "tarvo://file-drop-leave";
inline constexpr std::string_view kFileDropEvent = "tarvo://file-drop";

// The paths of a NULL-terminated list of dropped addresses, as the drop event sends them.
Json dropped_paths(char** uris);

// Every page of every window hears the event; callable from any thread.
void emit_to_pages(const std::string& event, const Json& payload);

// What "quit" does in the question a window puts after its page's web process ended
// again and again (shell/web_process_ends.h): the desktop app quits as its tray's item
// does. Without one, the asking window is destroyed (the delete popup then ends).
void set_quit_action(ShellSession* session, std::function<void()> quit);

void close_shell(ShellSession* session);

}  // namespace tarvo::shell
