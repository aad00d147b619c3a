/*
 * Hosts the program's pages in GTK windows, each with a WebKit view, and links them to the
 * backend. open_shell prepares the storage folders, the shared web context and the page scheme,
 * records the calling thread as the GTK thread and builds the main window; open_window adds
 * further ones. Both go through create_window, which injects the bridge script, connects the
 * signals and starts the page load. Events travel from emit_to_pages through on_gtk_thread into
 * each view. A destroyed window leaves its ShellWindow in the session with null pointers, which
 * lookups skip, until close_shell frees the session.
 */
#include "shell/internal/webview_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/opener.h"
#include "shell/grants.h"
#include "shell/internal/bridge_scripts.h"
#include "shell/internal/icon.h"
#include "shell/internal/webview_window.h"

namespace tarvo::shell {

// A delayed callback looks its pointer up here before it touches the window, as the timer in
// after_page_load does. The lookup compares addresses and reads nothing through them, so it also
// works for a pointer whose window is gone.
std::set<const ShellWindow*>& live_windows() {
  static std::set<const ShellWindow*> live;
  return live;
}

namespace {

// The open session, for events that come from core's hooks; only touched on the GTK
// thread (emit_to_pages hops there first).
ShellSession* g_session = nullptr;

// The thread that opened the shell and runs the GTK loop; no thread before the first session.
std::atomic<std::thread::id> g_gtk_thread{};

}  // namespace

// Runs `work` on the GTK thread. A GLib source carries a single pointer, so the function moves to
// the heap and `run` deletes it after its one call. Before the first session no thread is recorded
// and g_main_context_invoke decides. A caller on another thread must not expect the work to be
// done when this returns.
void on_gtk_thread(std::function<void()> work) {
  auto* moved = new std::function<void()>(std::move(work));
  auto run = [](gpointer data) -> gboolean {
    auto* job = static_cast<std::function<void()>*>(data);
    (*job)();
    delete job;
    // Must stay G_SOURCE_REMOVE: with any other answer GLib would call `run` again with the job
    // that was just deleted.
    return G_SOURCE_REMOVE;
  };
  // From any other thread the work is queued for the GTK loop: g_main_context_invoke would
  // run it right on the calling thread whenever that thread can take the default context,
  // which it can between two turns of the loop, and GTK used off its thread crashes.
  if (const std::thread::id gtk = g_gtk_thread.load(); gtk != std::thread::id() && gtk != std::this_thread::get_id()) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run, moved, nullptr);
  } else {
    g_main_context_invoke(nullptr, run, moved);
  }
}

namespace {

// --- The shell's own operations -----------------------------------------------------

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }

// The GdkWindow exists only once the widget has been realized; before that every flag reads as not
// set.
bool window_state(ShellWindow& w, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(w.window);
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

}  // namespace

// Window operations on the calling page's own window. Null when `name` is none of them.
std::optional<Result<Json>> window_operation(ShellWindow& w, std::string_view name, const Json& args) {
  GtkWindow* window = GTK_WINDOW(w.window);
  int scale = gtk_widget_get_scale_factor(w.window);
  if (name == "label") return Json(w.record.label);
  if (name == "title") return Json(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
  // The comma makes the GTK call first and then answers JSON null. That null means "done, nothing
  // to report" and differs from the std::nullopt at the end, which tells the caller that the name
  // is no window operation.
  if (name == "show") return show_painted(&w), Json(nullptr);
  if (name == "hide") {
    // A showing may still be waiting for the page. Without this reset on_load_changed would find
    // kWaiting and carry on with it after the hide. The callbacks waiting for that showing are
    // dropped without being called.
    w.showing = ShellWindow::Showing::kNone;
    w.when_shown.clear();
    return gtk_widget_hide(w.window), Json(nullptr);
  }
  // Close asks as the title bar's button would, so a delete-event handler can still refuse it.
  // "destroy" below asks nobody, and w.window is null after it.
  if (name == "close") return gtk_window_close(window), Json(nullptr);
  if (name == "destroy") return gtk_widget_destroy(w.window), Json(nullptr);
  if (name == "minimize") return gtk_window_iconify(window), Json(nullptr);
  if (name == "unminimize") return gtk_window_deiconify(window), Json(nullptr);
  if (name == "maximize") return gtk_window_maximize(window), Json(nullptr);
  if (name == "unmaximize") return gtk_window_unmaximize(window), Json(nullptr);
  if (name == "toggle_maximize") {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
    return Json(nullptr);
  }
  if (name == "start_dragging") {
    // The window manager continues a real mouse press, so the move needs the button, root position
    // and time that on_view_press stored. GDK counts buttons from 1, which leaves 0 to mean that
    // there was none.
    if (w.press_button == 0) return Result<Json>(Error("Kein Mausdruck zum Verschieben"));
    gtk_window_begin_move_drag(window, static_cast<gint>(w.press_button), static_cast<gint>(w.press_x_root),
                               static_cast<gint>(w.press_y_root), w.press_time);
    return Json(nullptr);
  }
  // A hidden window comes onto the screen only through a showing (show_painted).
  if (name == "set_focus") {
    if (gtk_widget_get_visible(w.window)) gtk_window_present(window);
    return Json(nullptr);
  }
  if (name == "set_always_on_top") {
    // A missing or non-boolean "value" counts as false, so such a call takes the window off the
    // top instead of failing.
    const Json* on = core::json_member(args, "value");
    w.always_on_top = on != nullptr && on->is_boolean() && on->get<bool>();
    gtk_window_set_keep_above(window, w.always_on_top);
    return Json(nullptr);
  }
  if (name == "request_user_attention") return gtk_window_set_urgency_hint(window, TRUE), Json(nullptr);
  if (name == "is_maximized") return Json(static_cast<bool>(gtk_window_is_maximized(window)));
  // GTK 3 has no query of its own for these two states, so they are read from the GdkWindow's
  // flags.
  if (name == "is_minimized") return Json(window_state(w, GDK_WINDOW_STATE_ICONIFIED));
  if (name == "is_fullscreen") return Json(window_state(w, GDK_WINDOW_STATE_FULLSCREEN));
  if (name == "is_visible") return Json(static_cast<bool>(gtk_widget_get_visible(w.window)));
  if (name == "is_focused") return Json(static_cast<bool>(gtk_window_is_active(window)));
  if (name == "is_decorated") return Json(w.record.decorations);
  if (name == "is_resizable") return Json(static_cast<bool>(gtk_window_get_resizable(window)));
  if (name == "is_always_on_top") return Json(w.always_on_top);
  if (name == "scale_factor") return Json(scale);
  // Sizes and positions in device pixels, as the pages' scripts expect them.
  if (name == "inner_size") {
    // GTK counts in logical pixels, hence the whole-number scale factor: a view of 800 by 600 at
    // scale 2 answers 1600 by 1200.
    return size_json(gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale,
                     gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale);
  }
  if (name == "outer_size") {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    return size_json(width * scale, height * scale);
  }
  if (name == "inner_position" || name == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    return Json{{"x", x * scale}, {"y", y * scale}};
  }
  return std::nullopt;
}

namespace {

// --- Navigation -----------------------------------------------------------------------

// Opens an address of the allowed kinds in the user's browser or mail program.
void open_outside(const char* uri) {
  // A null address or one of another kind is dropped without a word. A failed start goes to the
  // log; the page does not hear of it.
  if (uri != nullptr && is_allowed_opener_address(uri)) {
    if (auto opened = platform::open_with_system(uri); !opened) {
      platform::write_log_line("[TARVO] " + opened.error() + "\n");
    }
  }
}

// Decides where a navigation may go. TRUE tells WebKit that the decision was made here; FALSE
// leaves the remaining decision type, responses, to its default handling. A clicked link to a
// foreign address is cancelled in the view and handed to open_outside, while a script's redirect
// there without a user gesture is just cancelled.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The type is checked as well as the address: an embedded page asked for in a new window does
  // not pass here and is ignored below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr && is_embedded_page_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Everything else stays out of the web view; a link the user followed opens outside.
  if (webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    open_outside(uri);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Answers a page's wish for a new view, such as window.open. After a user gesture the address goes
// to open_outside; without one the request ends here.
GtkWidget* on_create_view(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  if (webkit_navigation_action_is_user_gesture(action)) {
    open_outside(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  }
  return nullptr;  // no page ever opens a second web view
}

// --- Windows ----------------------------------------------------------------------

gboolean on_view_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  // Kept for start_dragging, whose command arrives from the page after this event is over. Double
  // and triple clicks have event types of their own and are not stored. FALSE lets the press go on
  // to the page.
  if (event->type == GDK_BUTTON_PRESS) {
    w->press_button = event->button;
    w->press_x_root = event->x_root;
    w->press_y_root = event->y_root;
    w->press_time = event->time;
  }
  return FALSE;
}

// The zoom shortcuts are off: Ctrl with plus, minus, 0 or the wheel changes nothing.
gboolean on_window_key(GtkWidget*, GdkEventKey* event, gpointer) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  switch (event->keyval) {
    // The equal key is listed because plus shares it on many keyboards, where Ctrl and that key
    // without Shift arrives as equal. TRUE ends the event at the window, before the focused view
    // gets the key.
    case GDK_KEY_plus: case GDK_KEY_minus: case GDK_KEY_equal: case GDK_KEY_0:
    case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0:
      return TRUE;
    default:
      return FALSE;
  }
}

// Empties the list before running it, so each work runs once although both the load and the timer
// call this. A work may queue another one meanwhile: it lands in the window's fresh list and does
// not disturb the loop.
void run_after_load(ShellWindow* w) {
  std::vector<std::function<void()>> waiting;
  waiting.swap(w->after_load);
  for (auto& work : waiting) work();
}

// Runs `work` once the window's page has loaded, or after the limit when it has not by then.
void after_page_load(ShellWindow* w, std::function<void()> work) {
  if (w->page_loaded) return work();
  w->after_load.push_back(std::move(work));
  // Three works queued before the load share the timer that the first one started. Load or timer,
  // whichever comes first, runs all three, and the later one finds an empty list. Work queued
  // after the limit has passed starts a new timer.
  if (w->after_load.size() > 1) return;  // a limit is running already
  g_timeout_add(kPageLoadWaitLimitMs, [](gpointer data) -> gboolean {
    auto* w = static_cast<ShellWindow*>(data);
    // The window may be gone when the timer fires, so the address is checked before anything is
    // read through it.
    if (live_windows().count(w) != 0) run_after_load(w);
    return G_SOURCE_REMOVE;
  }, w);
}

// Acts on the first finished load only; a later one, as after load_again, returns early. WebKit
// reports the finish after a failed load too, so waiting work is not held back by an error.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* w = static_cast<ShellWindow*>(data);
  if (w->page_loaded) return;
  // Set before the waiting work runs, so that a work which calls after_page_load again is served
  // at once and not queued.
  w->page_loaded = true;
  apply_theme(w, w->dark);  // clear now, where a compositor blends the backdrop
  run_after_load(w);
  if (w->showing == ShellWindow::Showing::kWaiting) picture_when_loaded(w);
}

// The window's look: no system title bar (a client-side one of zero height keeps GTK's
// resize edges and shadow), and a semi-opaque tint where the page paints nothing; X11
// has no blur behind a window, so the tint stands in for the backdrop effects.
void style_window(GtkWidget* window) {
  // Parsed once, at the first window, and shared by all later ones. A window that also carries the
  // class "tarvo-dark" gets the second tint, because the more specific selector wins. At 0.90 a
  // tenth of what lies behind shows through once a compositor blends it.
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "window.tarvo-window { background-color: rgba(244, 245, 248, 0.90); }\n"
                                    "window.tarvo-window.tarvo-dark { background-color: rgba(26, 27, 29, 0.90); }\n"
                                    "window.tarvo-window .titlebar { min-height: 0; padding: 0; border: none;"
                                    " background: none; box-shadow: none; }\n",
                                    -1, nullptr);
    return css;
  }();
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "tarvo-window");
  GdkScreen* screen = gtk_widget_get_screen(window);
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  // The tint's alpha needs a visual with an alpha channel, and the visual has to be set before the
  // window is realized. Without a compositor the window keeps its default visual.
  if (visual != nullptr && gdk_screen_is_composited(screen)) gtk_widget_set_visual(window, visual);
}

// Builds a window with its view, starts loading `page` and gives the ShellWindow to
// session->windows. `page` comes separately because open_shell may start the main window on
// another page than its record names. The handlers receive w.get(), which stays valid: only the
// unique_ptr moves into the vector, not the object it points to.
ShellWindow* create_window(ShellSession* session, const WindowRecord& record, const std::string& page) {
  auto w = std::make_unique<ShellWindow>();
  w->session = session;
  w->record = record;
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(w->window);
  gtk_window_set_title(window, record.title.c_str());
  gtk_window_set_default_size(window, record.width, record.height);
  gtk_window_set_resizable(window, record.resizable);
  if (record.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(window, record.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, record.skip_taskbar);
  gtk_window_set_focus_on_map(window, record.focus);
  gtk_window_set_accept_focus(window, TRUE);
  if (!record.decorations && record.resizable) {
    GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_show(titlebar);
    gtk_window_set_titlebar(window, titlebar);
  } else if (!record.decorations) {
    // Nothing to resize by: no frame of any kind, so the window is exactly its page.
    gtk_window_set_decorated(window, FALSE);
  }
  style_window(w->window);

  w->content = webkit_user_content_manager_new();
  // Both parts are injected as one script, the transport ahead of the bridge, at document start
  // and so before the page's own scripts. It goes into the top frame alone and only for addresses
  // matching the pattern below; a frame inside a page does not get it.
  std::string script = std::string(kWebKitTransportScript) + "\n" + kBridgeScript;
  const char* pages_only[] = {"tarvo://localhost/*", nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, pages_only, nullptr);
  webkit_user_content_manager_add_script(w->content, bridge);
  // The content manager holds its own reference to the script, so the local one is given back.
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, "tarvo", nullptr);
  // The part after "::" must equal the name registered above, otherwise no message reaches
  // on_bridge_message.
  g_signal_connect(w->content, "script-message-with-reply-received::tarvo", G_CALLBACK(on_bridge_message), w.get());

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, record.scripts);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Context and content manager can be set only while the view is being constructed, hence
  // g_object_new with properties. Sharing the session's context gives all windows the same storage
  // and the same page scheme.
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", session->web_context,
                                         "user-content-manager", w->content, "settings", settings, nullptr));
  g_object_unref(settings);
  // Until the page has loaded the view shows the theme's ground (the GTK theme's, until the
  // page names its own when it is first shown). Afterwards, where the page paints nothing,
  // the window's tint shows through a clear view when a compositor can blend it.
  GdkScreen* screen = gtk_widget_get_screen(w->window);
  w->blended = record.transparent && gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen);
  apply_theme(w.get(), gtk_theme_is_dark(w->window));
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w.get());
  // The content's own minimum is exact; geometry hints would count the frame too.
  gtk_widget_set_size_request(GTK_WIDGET(w->view), record.min_width, record.min_height);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
  g_signal_connect(w->view, "create", G_CALLBACK(on_create_view), w.get());
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_view_press), w.get());
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), w.get());
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(on_window_key), w.get());
  // Without file_drop none of these is connected and WebKit's own drag handling stays as it is.
  if (record.file_drop) {
    g_signal_connect(w->view, "drag-motion", G_CALLBACK(on_drag_motion), w.get());
    g_signal_connect(w->view, "drag-leave", G_CALLBACK(on_drag_leave), w.get());
    g_signal_connect(w->view, "drag-drop", G_CALLBACK(on_drag_drop), w.get());
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(on_drag_data_received), w.get());
  }
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  gtk_widget_show(GTK_WIDGET(w->view));
  if (record.visible) show_painted(w.get());
  // Runs however the window ends: by its own "destroy" operation, destroy_window, close_shell or
  // the user. The ShellWindow stays in the list, and its null window and view mark it as gone for
  // find_window, emit_on_gtk_thread and close_shell. An open question is destroyed first, since
  // its answer handler works on this window.
  g_signal_connect(w->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* w = static_cast<ShellWindow*>(data);
                     if (GtkWidget* question = w->end_question) {
                       w->end_question = nullptr;
                       gtk_widget_destroy(question);
                     }
                     w->window = nullptr;
                     w->view = nullptr;
                     w->picture_handler = 0;
                     if (w->picture != nullptr) cairo_surface_destroy(w->picture);
                     w->picture = nullptr;
                   }),
                   w.get());

  // Kept in the window because load_again opens the same address after the web process has ended.
  // The load starts last, when every handler is connected.
  w->page_uri = fmt::format("{}/{}", kPageOrigin, page);
  webkit_web_view_load_uri(w->view, w->page_uri.c_str());
  session->windows.push_back(std::move(w));
  return session->windows.back().get();
}

// Passes over destroyed windows that still stand in the list. A label is therefore free again once
// its window is gone, and open_window accepts it.
ShellWindow* find_window(ShellSession* session, const std::string& label) {
  if (session == nullptr) return nullptr;
  for (auto& w : session->windows) {
    if (w->record.label == label && w->window != nullptr) return w.get();
  }
  return nullptr;
}

// Through the platform, so that in the app-data folder no link on the way is followed and
// nothing of another user's is taken for the web view's storage (platform/private_folder.h).
Result<void> make_folder(const std::string& path) {
  if (auto made = platform::create_directories(path); !made) {
    return Error(fmt::format("Konnte Verzeichnis nicht erstellen: {} ({})", path, made.error()));
  }
  return {};
}

}  // namespace

// Hands the event to every window that still has a view; without a session it is dropped. Name and
// payload go in as arguments of the function, not as part of the script text, so quotes in them
// need no escaping. A page without the bridge object skips the event, and nobody waits for a
// result.
void emit_on_gtk_thread(const std::string& event, const std::string& payload_json) {
  if (g_session == nullptr) return;
  for (auto& w : g_session->windows) {
    if (w->view == nullptr) continue;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "name", "s", event.c_str());
    g_variant_dict_insert(&arguments, "payload", "s", payload_json.c_str());
    webkit_web_view_call_async_javascript_function(
        w->view, "if (window.__TARVO__) window.__TARVO__._emit(name, JSON.parse(payload));", -1,
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

// When no live window has this label, `work` is dropped without being called.
void when_page_loaded(ShellSession* session, const std::string& label, std::function<void()> work) {
  ShellWindow* w = find_window(session, label);
  if (w != nullptr) after_page_load(w, std::move(work));
}

// The steps that report errors come first, so a failure leaves neither a session nor a changed
// g_session behind. With an empty website_data_dir and the app-data folder "/a", the storage
// becomes "/a/webview/data" and "/a/webview/cache".
Result<ShellSession*> open_shell(const AppContext& context, const std::string& website_data_dir,
                                 const std::string& start_page, CommandEnv* env, CommandHandler handler) {
  std::string data_dir = website_data_dir;
  if (data_dir.empty()) {
    auto app_data = core::app_data_dir();
    if (!app_data) return Error(app_data.error());
    data_dir = *app_data + "/webview";
  }
  for (const std::string& folder : {data_dir + "/data", data_dir + "/cache"}) {
    if (auto made = make_folder(folder); !made) return Error(made.error());
  }
  auto* session = new ShellSession();
  session->context = context;
  session->env = env;
  session->handler = handler;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (data_dir + "/data").c_str(), "base-cache-directory", (data_dir + "/cache").c_str(),
      nullptr);
  session->web_context = webkit_web_context_new_with_website_data_manager(data);
  // The web context keeps its own reference to the data manager.
  g_object_unref(data);
  webkit_web_context_set_cache_model(session->web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Makes WebKit treat the pages' own scheme like https, so that features kept for secure origins
  // work there. The temporary string lives until the call has returned, which is as long as its
  // pointer is needed.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(session->web_context),
                                                        std::string(kPageScheme).c_str());
  // Has to come before create_window, whose load already asks serve_page for the page. The session
  // goes along as a plain pointer without a destroy function; close_shell remains its owner.
  webkit_web_context_register_uri_scheme(session->web_context, std::string(kPageScheme).c_str(), serve_page, session,
                                         nullptr);
  g_session = session;
  // From here on on_gtk_thread queues work that comes from other threads. The value stays after
  // close_shell, and the next session overwrites it.
  g_gtk_thread = std::this_thread::get_id();
  create_window(session, context.main_window, start_page.empty() ? context.main_window.page : start_page);
  return session;
}

Result<GtkWindow*> open_window(ShellSession* session, const WindowRecord& record) {
  if (session == nullptr) return Error("Keine Sitzung");
  if (find_window(session, record.label) != nullptr) {
    return Error(fmt::format("Fenster '{}' existiert bereits", record.label));
  }
  ShellWindow* w = create_window(session, record, record.page);
  if (w->window == nullptr) return Error(fmt::format("Fenster '{}' konnte nicht erstellt werden", record.label));
  return GTK_WINDOW(w->window);
}

// `shown` is dropped uncalled when no live window has the label.
void show_window(ShellSession* session, const std::string& label, std::function<void()> shown) {
  if (ShellWindow* w = find_window(session, label)) show_painted(w, std::move(shown));
}

// The destroy handler has run by the time this returns true, so find_window no longer finds the
// window and pointers from shell_window or shell_view must not be used any more.
bool destroy_window(ShellSession* session, const std::string& label) {
  ShellWindow* w = find_window(session, label);
  if (w == nullptr) return false;
  gtk_widget_destroy(w->window);
  return true;
}

// On success the caller owns one reference to the picture and must release it. Null comes with the
// reason in `error`.
GdkPixbuf* decode_embedded_icon(std::string& error) {
  std::span<const unsigned char> png = embedded_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* failure = nullptr;
  GdkPixbuf* icon = nullptr;
  // Closing the loader finishes the decoding and can fail just as the write can. The chain stops
  // at the first failure, so `failure` is set once at most.
  if (loader != nullptr && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &failure) &&
      gdk_pixbuf_loader_close(loader, &failure)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The picture belongs to the loader; without this reference it would go with the loader below.
    if (icon != nullptr) g_object_ref(icon);
  }
  // `failure` is still null when the loader could not be made or yielded no picture, and then the
  // fixed text stands in.
  if (icon == nullptr) error = failure ? failure->message : "kein Bild";
  g_clear_error(&failure);
  if (loader != nullptr) g_object_unref(loader);
  return icon;
}

// The pointer is borrowed, not a new reference. Null for an unknown label and for a window already
// destroyed.
GtkWindow* shell_window(ShellSession* session, const std::string& label) {
  ShellWindow* w = find_window(session, label);
  return w ? GTK_WINDOW(w->window) : nullptr;
}

WebKitWebView* shell_view(ShellSession* session, const std::string& label) {
  ShellWindow* w = find_window(session, label);
  return w ? w->view : nullptr;
}

// May be called from any thread. The payload becomes text here, on the calling thread, and the
// lambda holds copies, so the caller's objects may be gone when the GTK loop gets to it.
void emit_to_pages(const std::string& event, const Json& payload) {
  on_gtk_thread([event, text = core::to_compact_json(payload)] { emit_on_gtk_thread(event, text); });
}

// on_answer calls this action when the person chooses to quit after repeated web process ends.
// Without one it destroys just that window.
void set_quit_action(ShellSession* session, std::function<void()> quit) {
  if (session != nullptr) session->quit = std::move(quit);
}

// Frees the session, which must not be used afterwards. The windows go first, because their
// destroy handlers write into the ShellWindow objects the session owns. The web context follows
// while the session, serve_page's data, still exists.
void close_shell(ShellSession* session) {
  if (session == nullptr) return;
  for (auto& w : session->windows) {
    if (w->window != nullptr) gtk_widget_destroy(w->window);
  }
  // Events still queued for the GTK loop then find no session and are dropped. The comparison
  // leaves a newer session in place.
  if (g_session == session) g_session = nullptr;
  g_object_unref(session->web_context);
  delete session;
}

}  // namespace tarvo::shell
