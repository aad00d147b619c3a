// The web view side's own pieces, shared by the files that make it up: a window with its
// view and its showing, the session, and what each file offers the others. webview_shell.cpp
// holds the session and the windows; page_scheme.cpp, bridge_entry.cpp, native_dialogs.cpp,
// first_showing.cpp, file_drop.cpp and web_process_ends.cpp hold one concern each. Each
// function's contract sits above its definition. Everything here runs on the GTK thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "shell/internal/webview_shell.h"
#include "shell/web_process_ends.h"

namespace tarvo::shell {

// The windows not yet freed. Timers and WebKit's answers of a showing may come after the
// session was closed (tests close theirs); they look here before they touch their window.
// Touched on the GTK thread only.
std::set<const ShellWindow*>& live_windows();

struct ShellWindow {
  ShellWindow() { live_windows().insert(this); }
  ~ShellWindow() { live_windows().erase(this); }
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  ShellSession* session = nullptr;
  WindowRecord record;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  // The last button press on the page: the drag region starts a move from it.
  guint press_button = 0;
  gdouble press_x_root = 0, press_y_root = 0;
  guint32 press_time = 0;
  bool always_on_top = false;
  // Files from outside are being dragged over the view (their "over" event was sent).
  bool file_drag = false;
  // The page has finished loading; until then `after_load` waits (when_page_loaded).
  bool page_loaded = false;
  std::vector<std::function<void()>> after_load;
  // The view turns clear after the load, so that a compositor blends the backdrop.
  bool blended = false;
  // The theme the window's colours follow: the page's ("dunkel" or "hell"), else the GTK
  // theme's (show_painted).
  bool dark = false;
  // A showing from hidden: the window stays unmapped until the page has drawn a picture of
  // itself, then comes onto the screen with that picture (show_painted).
  enum class Showing { kNone, kWaiting, kLive } showing = Showing::kNone;
  unsigned showing_round = 0;          // tells the timers of an earlier showing apart
  std::vector<std::function<void()>> when_shown;
  cairo_surface_t* picture = nullptr;  // drawn over the view until its live frame is there
  gulong picture_handler = 0;
  // The address the page was opened with: loaded again when its web process ends.
  std::string page_uri;
  WebProcessEnds web_process_ends;
  GtkWidget* end_question = nullptr;  // the question after repeated ends, while it is open
};

struct ShellSession {
  AppContext context;
  CommandEnv* env = nullptr;
  CommandHandler handler = invoke_handler;
  WebKitWebContext* web_context = nullptr;
  std::vector<std::unique_ptr<ShellWindow>> windows;
  // What "quit" does in the question after repeated web-process ends (set_quit_action).
  std::function<void()> quit;
};

// webview_shell.cpp: the shell's own window operations and the pages' events.
std::optional<Result<Json>> window_operation(ShellWindow& w, std::string_view name, const Json& args);
void emit_on_gtk_thread(const std::string& event, const std::string& payload_json);

// page_scheme.cpp: the scheme handler; `data` is the ShellSession.
void serve_page(WebKitURISchemeRequest* request, gpointer data);

// bridge_entry.cpp: the bridge's message handler; `data` is the ShellWindow.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data);

// native_dialogs.cpp: each answers `reply` once the person has answered.
void message_dialog(ShellWindow& w, std::string_view kind, const Json& args, Reply reply);
void file_dialog(ShellWindow& w, bool save, const Json& args, Reply reply);
void reveal_in_folder(const std::string& path, Reply reply);

// first_showing.cpp: the showing from hidden and the colours that follow the theme.
bool gtk_theme_is_dark(GtkWidget* widget);
void apply_theme(ShellWindow* w, bool dark);
void picture_when_loaded(ShellWindow* w);
void show_painted(ShellWindow* w, std::function<void()> shown = {});

// web_process_ends.cpp: the view's "web-process-terminated" handler; `data` is the ShellWindow.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);

// file_drop.cpp: the view's drag handlers, connected when the record takes file drops.
gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data);
void on_drag_leave(GtkWidget* view, GdkDragContext*, guint, gpointer data);
gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer);
void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                           guint time, gpointer);

}  // namespace tarvo::shell
