#include "shell/internal/webview_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "core/app_paths.h"
#include "platform/log_line.h"
#include "platform/opener.h"
#include "shell/grants.h"
#include "shell/internal/bridge_scripts.h"
#include "shell/internal/icon.h"
#include "shell/invoke_handler.h"
#include "shell/page_set.h"

namespace tarvo::shell {

namespace {

// The windows not yet freed. Timers and WebKit's answers of a showing may come after the
// session was closed (tests close theirs); they look here before they touch their window.
// Touched on the GTK thread only.
std::set<const ShellWindow*>& live_windows() {
  static std::set<const ShellWindow*> live;
  return live;
}

}  // namespace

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
};

struct ShellSession {
  AppContext context;
  CommandEnv* env = nullptr;
  CommandHandler handler = invoke_handler;
  WebKitWebContext* web_context = nullptr;
  std::vector<std::unique_ptr<ShellWindow>> windows;
};

namespace {

// The open session, for events that come from core's hooks; only touched on the GTK
// thread (emit_to_pages hops there first).
ShellSession* g_session = nullptr;

}  // namespace

void on_gtk_thread(std::function<void()> work) {
  auto* moved = new std::function<void()>(std::move(work));
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<std::function<void()>*>(data);
        (*job)();
        delete job;
        return G_SOURCE_REMOVE;
      },
      moved);
}

namespace {

// --- The pages' scheme --------------------------------------------------------------

void finish_page_request(WebKitURISchemeRequest* request, guint status, std::string_view content_type,
                         std::string body, const std::string& csp) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With headers of its own the response takes its type from them, not from the call above.
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  auto* session = static_cast<ShellSession*>(data);
  const std::string& csp = session->context.content_security_policy;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const PageFile* page = nullptr;
  if (uri != nullptr && raw_path != nullptr && is_embedded_page_uri(uri)) {
    gchar* path = g_uri_unescape_string(raw_path, nullptr);
    if (path != nullptr) page = find_page(session->context.pages, path);
    g_free(path);
  }
  if (page == nullptr) return finish_page_request(request, 404, "text/plain", "", csp);
  auto bytes = unpack_page(*page);
  if (!bytes) {
    platform::write_log_line("[TARVO] " + bytes.error() + "\n");
    return finish_page_request(request, 500, "text/plain", "", csp);
  }
  finish_page_request(request, 200, page_content_type(page->path), std::move(*bytes), csp);
}

// --- Answers to the page ------------------------------------------------------------

// The bridge's answer {ok, value | error} as the page reads it, handed to WebKit on the
// GTK thread; the reply and its script context are held until then. The text is built on
// the answering thread, so a large answer costs the GTK thread only WebKit's part.
Reply page_reply(WebKitScriptMessageReply* reply, JSCContext* script) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(script);
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* script;
  };
  // The last holder may be a pool thread; WebKit's objects are let go on the GTK thread.
  auto held = std::shared_ptr<Held>(new Held{reply, script}, [](Held* held) {
    on_gtk_thread([held] {
      webkit_script_message_reply_unref(held->reply);
      g_object_unref(held->script);
      delete held;
    });
  });
  // The page parses the answer from a string: of what a reply carries here, a string is
  // the cheapest (a value built from the JSON costs several times as long, and array
  // buffers do not survive the trip). The string is made from the text's bytes as they
  // are, without measuring them again.
  auto send = [held](std::string text) {
    on_gtk_thread([held, text = std::move(text)] {
      GBytes* bytes = g_bytes_new_static(text.data(), text.size());
      JSCValue* value = jsc_value_new_string_from_bytes(held->script, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(held->reply, value);
      g_object_unref(value);
    });
  };
  return Reply(
      "bridge",
      [send](Result<Json> answer) {
        Json message = Json::object();
        message["ok"] = answer.ok();
        if (answer) {
          message["value"] = std::move(*answer);
        } else {
          message["error"] = answer.error();
        }
        send(core::to_compact_json(message));
      },
      [send](core::CompactJson answer) {
        static constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
        std::string text;
        text.reserve(kHead.size() + answer.text.size() + 1);
        text += kHead;
        text += answer.text;
        text += '}';
        send(std::move(text));
      });
}

// --- Showing a window ---------------------------------------------------------------

// How long a showing waits for the page's picture before the window shows as it is (a
// page that never draws still gets its window, in the theme's colour). Generous: on a busy
// machine the first start has been seen to take 15 s before the page drew.
constexpr int kShowWaitLimitMs = 20000;
// Between two tries for a picture that came out blank.
constexpr int kPictureRetryMs = 100;

// The window's colours per theme: the light one is the record's, the dark one the dark
// glass tint of the pages.
constexpr GdkRGBA kDarkBackground = {26 / 255.0, 27 / 255.0, 29 / 255.0, 1};

GdkRGBA solid_background(const ShellWindow* w) {
  GdkRGBA light = {244 / 255.0, 245 / 255.0, 248 / 255.0, 1};  // the window's tint, for a colour GDK cannot read
  GdkRGBA own;
  if (gdk_rgba_parse(&own, w->record.background.c_str())) light = own;
  return w->dark ? kDarkBackground : light;
}

// Whether the GTK theme draws light text on a dark ground, whatever the theme's name.
bool gtk_theme_is_dark(GtkWidget* widget) {
  GdkRGBA text;
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), GTK_STATE_FLAG_NORMAL, &text);
  return 0.2126 * text.red + 0.7152 * text.green + 0.0722 * text.blue > 0.5;
}

// The view's ground (until the page paints, and under it where the view is not clear) and
// the window's tint follow the theme.
void apply_theme(ShellWindow* w, bool dark) {
  w->dark = dark;
  if (w->window == nullptr) return;
  GtkStyleContext* style = gtk_widget_get_style_context(w->window);
  if (dark) {
    gtk_style_context_add_class(style, "tarvo-dark");
  } else {
    gtk_style_context_remove_class(style, "tarvo-dark");
  }
  GdkRGBA ground = solid_background(w);
  if (w->blended && w->page_loaded) ground = GdkRGBA{0, 0, 0, 0};
  webkit_web_view_set_background_color(w->view, &ground);
}

// The X server fills a window with its background the moment it is mapped, before the
// program has drawn anything; GDK hands that pattern on. Set to the page's picture, the
// very first frame on the screen is the page.
void set_window_ground(ShellWindow* w, cairo_pattern_t* pattern) {
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (gdk == nullptr) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_pattern(gdk, pattern);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// The window's tint where a compositor blends it (as style_window paints it).
GdkRGBA window_tint(const ShellWindow* w) {
  return w->dark ? GdkRGBA{26 / 255.0, 27 / 255.0, 29 / 255.0, 0.90} : GdkRGBA{244 / 255.0, 245 / 255.0, 248 / 255.0, 0.90};
}

// Whether the window has an alpha channel (a compositor blends it).
bool blends(GdkWindow* gdk) {
  return gdk_window_get_visual(gdk) == gdk_screen_get_rgba_visual(gdk_window_get_screen(gdk));
}

// The theme's colour as the ground of a window that shows without a picture. One that a
// compositor blends keeps GDK's clear ground, so its shadow frame stays clear.
void set_window_ground_solid(ShellWindow* w) {
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (gdk == nullptr || blends(gdk)) return;
  GdkRGBA ground = solid_background(w);
  cairo_pattern_t* pattern = cairo_pattern_create_rgb(ground.red, ground.green, ground.blue);
  set_window_ground(w, pattern);
  cairo_pattern_destroy(pattern);
}

void set_window_ground_picture(ShellWindow* w) {
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (gdk == nullptr) return;
  cairo_content_t content = blends(gdk) ? CAIRO_CONTENT_COLOR_ALPHA : CAIRO_CONTENT_COLOR;
  // Same kind as the window (a pixmap on X11), which is what the server can take as ground.
  cairo_surface_t* ground = gdk_window_create_similar_surface(gdk, content, gdk_window_get_width(gdk),
                                                              gdk_window_get_height(gdk));
  cairo_t* cr = cairo_create(ground);
  GtkAllocation at;
  gtk_widget_get_allocation(GTK_WIDGET(w->view), &at);
  if (content == CAIRO_CONTENT_COLOR_ALPHA) {
    // Blended by a compositor: the frame around the view (GTK's shadow) stays clear, the
    // view lies on the window's tint.
    GdkRGBA tint = window_tint(w);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr, at.x, at.y, at.width, at.height);
    cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
    cairo_fill(cr);
  } else {
    GdkRGBA solid = solid_background(w);
    cairo_set_source_rgb(cr, solid.red, solid.green, solid.blue);
    cairo_paint(cr);
  }
  cairo_set_source_surface(cr, w->picture, at.x, at.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(ground);
  set_window_ground(w, pattern);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(ground);
}

// Over the view until its live frame is there: on a busy machine the web process may need
// a while after the window came onto the screen before its first frame arrives.
gboolean draw_picture(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (w->picture == nullptr) return FALSE;
  cairo_set_source_surface(cr, w->picture, 0, 0);
  cairo_paint(cr);
  return FALSE;
}

void drop_picture(ShellWindow* w) {
  if (w->picture_handler != 0 && w->view != nullptr) g_signal_handler_disconnect(w->view, w->picture_handler);
  w->picture_handler = 0;
  if (w->picture != nullptr) cairo_surface_destroy(w->picture);
  w->picture = nullptr;
  if (w->window == nullptr) return;
  set_window_ground(w, nullptr);  // GDK's own again
  gtk_widget_queue_draw(GTK_WIDGET(w->view));
}

// A timer or an answer that belongs to the showing still under way.
struct ShowingStep {
  ShellWindow* w;
  unsigned round;
  // The window is still there and this showing is its latest.
  bool same_round() const { return live_windows().count(w) != 0 && w->window != nullptr && w->showing_round == round; }
  // ... and still waiting for its picture.
  bool current() const { return same_round() && w->showing == ShellWindow::Showing::kWaiting; }
};

// Maps the window (with the picture, when there is one, as its ground and over its view)
// and hands it to those who asked for the showing.
void map_now(ShellWindow* w) {
  w->showing = ShellWindow::Showing::kLive;
  if (w->picture != nullptr) {
    set_window_ground_picture(w);
    w->picture_handler = g_signal_connect_after(w->view, "draw", G_CALLBACK(draw_picture), w);
  } else {
    set_window_ground_solid(w);
  }
  gtk_widget_show(w->window);
  std::vector<std::function<void()>> waiting;
  waiting.swap(w->when_shown);
  for (auto& work : waiting) work();
}

// The live frame reaches the window within the next ticks of its clock; then the picture
// goes.
void drop_picture_after_two_ticks(ShellWindow* w) {
  if (w->window == nullptr) return;
  struct Ticks {
    ShellWindow* w;
    unsigned round;
    int seen = 0;
  };
  gtk_widget_add_tick_callback(
      w->window,
      [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        auto* ticks = static_cast<Ticks*>(data);
        if (++ticks->seen < 2) return G_SOURCE_CONTINUE;
        if (ticks->w->showing_round == ticks->round) drop_picture(ticks->w);
        return G_SOURCE_REMOVE;
      },
      new Ticks{w, w->showing_round}, +[](gpointer data) { delete static_cast<Ticks*>(data); });
}

void on_live_frame(GObject* view, GAsyncResult* result, gpointer data) {
  auto* step = static_cast<ShowingStep*>(data);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) g_object_unref(value);
  if (step->same_round()) drop_picture_after_two_ticks(step->w);
  delete step;
}

// How many colours a sparse grid over the picture finds; a page that drew has many, a
// view that has not drawn yet one.
bool picture_is_drawn(cairo_surface_t* picture) {
  if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE) return true;
  cairo_surface_flush(picture);
  const unsigned char* pixels = cairo_image_surface_get_data(picture);
  int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
  int stride = cairo_image_surface_get_stride(picture);
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  std::vector<guint32> seen;
  for (int y = 0; y < height && seen.size() < 8; y += 4) {
    for (int x = 0; x < width && seen.size() < 8; x += 4) {
      guint32 colour = *reinterpret_cast<const guint32*>(pixels + y * stride + x * 4);
      if (std::find(seen.begin(), seen.end(), colour) == seen.end()) seen.push_back(colour);
    }
  }
  return seen.size() >= 8;
}

void take_picture(ShellWindow* w);

void on_picture(GObject* view, GAsyncResult* result, gpointer data) {
  auto* step = static_cast<ShowingStep*>(data);
  cairo_surface_t* picture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  ShellWindow* w = step->w;
  bool current = step->current();
  delete step;
  if (!current) {
    if (picture != nullptr) cairo_surface_destroy(picture);
    return;
  }
  if (picture == nullptr || !picture_is_drawn(picture)) {
    if (picture != nullptr) cairo_surface_destroy(picture);
    g_timeout_add(kPictureRetryMs, [](gpointer data) -> gboolean {
      auto* step = static_cast<ShowingStep*>(data);
      if (step->current()) take_picture(step->w);
      delete step;
      return G_SOURCE_REMOVE;
    }, new ShowingStep{w, w->showing_round});
    return;
  }
  w->picture = picture;
  map_now(w);
  // Two animation frames of the mapped page: the first is drawn once the second is asked for.
  webkit_web_view_call_async_javascript_function(
      w->view, "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));", -1, nullptr,
      nullptr, nullptr, nullptr, on_live_frame, new ShowingStep{w, w->showing_round});
}

// WebKit draws a picture of a page whose view is allocated, mapped or not.
void take_picture(ShellWindow* w) {
  webkit_web_view_get_snapshot(w->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               on_picture, new ShowingStep{w, w->showing_round});
}

void picture_when_loaded(ShellWindow* w);

// The page's answer: "<drawn> <theme>" from its root's data-tarvo-drawn and
// data-tarvo-theme ("-" for an attribute it does not have).
void on_page_state(GObject* view, GAsyncResult* result, gpointer data) {
  auto* step = static_cast<ShowingStep*>(data);
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  ShellWindow* w = step->w;
  bool current = step->current();
  delete step;
  std::string answer;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    answer = text ? text : "";
    g_free(text);
  }
  if (value != nullptr) g_object_unref(value);
  if (!current) return;
  std::string drawn = answer.substr(0, answer.find(' '));
  std::string theme = answer.find(' ') == std::string::npos ? "" : answer.substr(answer.find(' ') + 1);
  if (drawn == "no") {
    // The page is still drawing its start (its state, its language): ask again shortly.
    g_timeout_add(kPictureRetryMs, [](gpointer data) -> gboolean {
      auto* step = static_cast<ShowingStep*>(data);
      if (step->current()) picture_when_loaded(step->w);
      delete step;
      return G_SOURCE_REMOVE;
    }, new ShowingStep{w, w->showing_round});
    return;
  }
  // A page without a theme of its own paints the record's colour.
  apply_theme(w, theme == "dunkel");
  take_picture(w);
}

// The page is loaded: once it says it has drawn its start (a page that does not say so
// has), its theme decides the colours and WebKit draws its picture.
void picture_when_loaded(ShellWindow* w) {
  if (w->window == nullptr || w->showing != ShellWindow::Showing::kWaiting) return;
  webkit_web_view_evaluate_javascript(
      w->view,
      "(document.documentElement.getAttribute('data-tarvo-drawn') || '-') + ' ' + "
      "(document.documentElement.getAttribute('data-tarvo-theme') || '-')",
      -1, nullptr, nullptr, nullptr, on_page_state, new ShowingStep{w, w->showing_round});
}

// Shows the window. From hidden it comes onto the screen only with its page drawn: it stays
// unmapped (WebKit draws a picture of an unmapped but allocated view) until the page has
// loaded and its picture shows more than a blank ground, then is mapped with the picture as
// its ground and drawn over its view until the live frame follows. After kShowWaitLimitMs
// it shows as it is. `shown` runs once the window is mapped (at once when it is already).
void show_painted(ShellWindow* w, std::function<void()> shown = {}) {
  if (w->window == nullptr) return;
  if (gtk_widget_get_visible(w->window)) {
    if (shown) shown();
    return;
  }
  if (shown) w->when_shown.push_back(std::move(shown));
  if (w->showing == ShellWindow::Showing::kWaiting) return;
  drop_picture(w);
  w->showing = ShellWindow::Showing::kWaiting;
  w->showing_round += 1;
  // Realizing allocates the window and its view at the size they will be shown in, so the
  // page lays out as it will be seen.
  gtk_widget_realize(w->window);
  g_timeout_add(kShowWaitLimitMs, [](gpointer data) -> gboolean {
    auto* step = static_cast<ShowingStep*>(data);
    if (step->current()) map_now(step->w);
    delete step;
    return G_SOURCE_REMOVE;
  }, new ShowingStep{w, w->showing_round});
  // Otherwise on_load_changed asks for the picture once the page has loaded.
  if (w->page_loaded) picture_when_loaded(w);
}

// --- The shell's own operations -----------------------------------------------------

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }

bool window_state(ShellWindow& w, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(w.window);
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

// Window operations on the calling page's own window. Null when `name` is none of them.
std::optional<Result<Json>> window_operation(ShellWindow& w, std::string_view name, const Json& args) {
  GtkWindow* window = GTK_WINDOW(w.window);
  int scale = gtk_widget_get_scale_factor(w.window);
  if (name == "label") return Json(w.record.label);
  if (name == "title") return Json(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
  if (name == "show") return show_painted(&w), Json(nullptr);
  if (name == "hide") {
    w.showing = ShellWindow::Showing::kNone;
    w.when_shown.clear();
    return gtk_widget_hide(w.window), Json(nullptr);
  }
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
    const Json* on = core::json_member(args, "value");
    w.always_on_top = on != nullptr && on->is_boolean() && on->get<bool>();
    gtk_window_set_keep_above(window, w.always_on_top);
    return Json(nullptr);
  }
  if (name == "request_user_attention") return gtk_window_set_urgency_hint(window, TRUE), Json(nullptr);
  if (name == "is_maximized") return Json(static_cast<bool>(gtk_window_is_maximized(window)));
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

std::string option_text(const Json& options, std::string_view key, std::string_view fallback = {}) {
  return core::json_text_or(options, key, fallback);
}

bool option_flag(const Json& options, std::string_view key) {
  const Json* value = core::json_member(options, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Message, ask and confirm: a modal message box over the page's window.
void message_dialog(ShellWindow& w, std::string_view kind, const Json& args, Reply reply) {
  const Json* options_member = core::json_member(args, "options");
  Json options = options_member ? *options_member : Json::object();
  std::string level = option_text(options, "kind", "info");
  GtkMessageType type = level == "warning" ? GTK_MESSAGE_WARNING : level == "error" ? GTK_MESSAGE_ERROR
                                                                                   : GTK_MESSAGE_INFO;
  if (kind != "message") type = level == "info" ? GTK_MESSAGE_QUESTION : type;
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(w.window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", core::json_text_or(args, "text").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), option_text(options, "title", w.record.title).c_str());
  std::string ok = option_text(options, "okLabel", kind == "ask" ? "Ja" : "OK");
  std::string cancel = option_text(options, "cancelLabel", kind == "ask" ? "Nein" : "Abbrechen");
  if (kind != "message") gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok.c_str(), GTK_RESPONSE_OK);
  bool answers_flag = kind != "message";
  auto* held = new Reply(std::move(reply));
  g_object_set_data_full(G_OBJECT(dialog), "tarvo-reply", held, [](gpointer data) { delete static_cast<Reply*>(data); });
  g_object_set_data(G_OBJECT(dialog), "tarvo-flag", GINT_TO_POINTER(answers_flag ? 1 : 0));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer) {
                     auto* held = static_cast<Reply*>(g_object_get_data(G_OBJECT(dialog), "tarvo-reply"));
                     bool flag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), "tarvo-flag")) != 0;
                     (*held)(flag ? Json(response == GTK_RESPONSE_OK) : Json(nullptr));
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   nullptr);
  gtk_widget_show(dialog);
}

// Open and save: the system's file chooser (a portal where one runs).
void file_dialog(ShellWindow& w, bool save, const Json& args, Reply reply) {
  const Json* options_member = core::json_member(args, "options");
  Json options = options_member ? *options_member : Json::object();
  bool directory = option_flag(options, "directory");
  bool multiple = option_flag(options, "multiple");
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                     : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(option_text(options, "title").c_str(),
                                                              GTK_WINDOW(w.window), action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple && !save);
  std::string start = option_text(options, "defaultPath");
  if (!start.empty()) {
    if (save) {
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), start.substr(start.rfind('/') + 1).c_str());
    }
    if (start.find('/') != std::string::npos) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start.substr(0, start.rfind('/') + 1).c_str());
    }
  }
  auto* held = new Reply(std::move(reply));
  g_object_set_data_full(G_OBJECT(chooser), "tarvo-reply", held, [](gpointer data) { delete static_cast<Reply*>(data); });
  g_object_set_data(G_OBJECT(chooser), "tarvo-multiple", GINT_TO_POINTER(multiple && !save ? 1 : 0));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* chooser, gint response, gpointer) {
                     auto* held = static_cast<Reply*>(g_object_get_data(G_OBJECT(chooser), "tarvo-reply"));
                     bool multiple = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(chooser), "tarvo-multiple")) != 0;
                     Json answer(nullptr);
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
                       Json paths = Json::array();
                       for (GSList* it = files; it != nullptr; it = it->next) paths.push_back(static_cast<char*>(it->data));
                       g_slist_free_full(files, g_free);
                       if (multiple) {
                         answer = std::move(paths);
                       } else if (!paths.empty()) {
                         answer = paths[0];
                       }
                     }
                     (*held)(std::move(answer));
                     g_object_unref(chooser);
                   }),
                   nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Shows a file selected in its folder through the file manager's D-Bus interface; when no
// file manager offers it, opens the folder instead.
void reveal_in_folder(const std::string& path, Reply reply) {
  GError* failure = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &failure);
  if (uri == nullptr) {
    std::string text = failure ? failure->message : "ungueltiger Pfad";
    g_clear_error(&failure);
    return reply(Error(fmt::format("Oeffnen fehlgeschlagen: {}", text)));
  }
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri);
  g_free(uri);
  struct Pending {
    std::string path;
    Reply reply;
  };
  auto* pending = new Pending{path, std::move(reply)};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  auto fall_back = [](Pending* pending) {
    std::string folder = pending->path.substr(0, pending->path.rfind('/') + 1);
    auto opened = platform::open_with_system(folder.empty() ? "/" : folder);
    pending->reply(opened ? Result<Json>(Json(nullptr)) : Result<Json>(Error(opened.error())));
    delete pending;
  };
  if (bus == nullptr) {
    g_variant_builder_clear(&items);
    return fall_back(pending);
  }
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (answer != nullptr) {
          g_variant_unref(answer);
          pending->reply(Json(nullptr));
          delete pending;
          return;
        }
        std::string folder = pending->path.substr(0, pending->path.rfind('/') + 1);
        auto opened = platform::open_with_system(folder.empty() ? "/" : folder);
        pending->reply(opened ? Result<Json>(Json(nullptr)) : Result<Json>(Error(opened.error())));
        delete pending;
      },
      pending);
  g_object_unref(bus);
}

void emit_on_gtk_thread(const std::string& event, const std::string& payload_json);

// One bridge call, already past the caller check.
void run_operation(ShellWindow& w, const std::string& op, const Json& args, Reply reply) {
  if (op == "core.invoke") {
    Call call{core::json_text_or(args, "command"), Json::object(), std::move(reply)};
    if (const Json* command_args = core::json_member(args, "args")) call.args = *command_args;
    if (!w.session->handler(call, *w.session->env)) call.reply(Error(command_not_found(call.name)));
    return;
  }
  if (auto granted = check_operation(op); !granted) return reply(Error(granted.error()));
  const ProductIdentity& product = w.session->context.product;
  if (op == "app.version") return reply(Json(product.version));
  if (op == "app.name") return reply(Json(product.name));
  if (op == "app.identifier") return reply(Json(product.identifier));
  if (op == "app.shell_version") {
    return reply(Json(fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                                  webkit_get_micro_version())));
  }
  if (op == "event.listen" || op == "event.unlisten") return reply(Json(nullptr));
  if (op == "event.emit" || op == "event.emit_to") {
    const Json* payload = core::json_member(args, "payload");
    emit_on_gtk_thread(core::json_text_or(args, "event"), core::to_compact_json(payload ? *payload : Json(nullptr)));
    return reply(Json(nullptr));
  }
  if (op.rfind("window.", 0) == 0) {
    if (auto done = window_operation(w, std::string_view(op).substr(7), args)) return reply(std::move(*done));
  }
  if (op == "opener.open_url") {
    std::string url = core::json_text_or(args, "url");
    if (auto allowed = check_opener_address(url); !allowed) return reply(Error(allowed.error()));
    auto opened = platform::open_with_system(url);
    return reply(opened ? Result<Json>(Json(nullptr)) : Result<Json>(Error(opened.error())));
  }
  if (op == "opener.open_path" || op == "opener.reveal_item_in_dir") {
    std::string path = core::json_text_or(args, "path");
    if (path.empty() || path[0] != '/') return reply(Error(fmt::format("Kein absoluter Pfad: {}", path)));
    if (op == "opener.reveal_item_in_dir") return reveal_in_folder(path, std::move(reply));
    auto opened = platform::open_with_system(path);
    return reply(opened ? Result<Json>(Json(nullptr)) : Result<Json>(Error(opened.error())));
  }
  if (op == "dialog.message" || op == "dialog.ask" || op == "dialog.confirm") {
    return message_dialog(w, std::string_view(op).substr(7), args, std::move(reply));
  }
  if (op == "dialog.open" || op == "dialog.save") return file_dialog(w, op == "dialog.save", args, std::move(reply));
  reply(Error(fmt::format("Nicht erlaubt: {}", op)));
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  Reply answer = page_reply(reply, jsc_value_get_context(value));
  // The signal carries no origin: the view's current address is the guard.
  const char* uri = webkit_web_view_get_uri(w->view);
  if (auto caller = check_caller(w->record.label, uri ? uri : ""); !caller) {
    answer(Error(caller.error()));
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  auto message = core::parse_json(text ? text : "");
  g_free(text);
  const std::string* op = message ? core::json_text(*message, "op") : nullptr;
  if (op == nullptr) {
    answer(Error("Ungueltiger Aufruf"));
    return TRUE;
  }
  const Json* args = core::json_member(*message, "args");
  run_operation(*w, *op, args ? *args : Json::object(), std::move(answer));
  return TRUE;
}

// --- Navigation -----------------------------------------------------------------------

// Opens an address of the allowed kinds in the user's browser or mail program.
void open_outside(const char* uri) {
  if (uri != nullptr && is_allowed_opener_address(uri)) {
    if (auto opened = platform::open_with_system(uri); !opened) {
      platform::write_log_line("[TARVO] " + opened.error() + "\n");
    }
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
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

GtkWidget* on_create_view(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  if (webkit_navigation_action_is_user_gesture(action)) {
    open_outside(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  }
  return nullptr;  // no page ever opens a second web view
}

// --- Windows ----------------------------------------------------------------------

gboolean on_view_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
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
    case GDK_KEY_plus: case GDK_KEY_minus: case GDK_KEY_equal: case GDK_KEY_0:
    case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0:
      return TRUE;
    default:
      return FALSE;
  }
}

// --- Files dropped from the file manager ---------------------------------------------

// A drag that offers file addresses and that the web view did not start itself belongs to
// the page's file-drop events; the handlers below run before WebKit's own and keep such a
// drag from it. Drags the page starts (a selection, an image) stay with WebKit.
bool is_file_drag(GtkWidget* view, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) == view) return false;
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* it = gdk_drag_context_list_targets(context); it != nullptr; it = it->next) {
    if (GDK_POINTER_TO_ATOM(it->data) == uri_list) return true;
  }
  return false;
}

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (!is_file_drag(view, context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  if (!w->file_drag) {
    w->file_drag = true;
    emit_on_gtk_thread(std::string(kFileDropOverEvent), "null");
  }
  return TRUE;
}

// GTK also sends this right before a drop.
void on_drag_leave(GtkWidget* view, GdkDragContext*, guint, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (!w->file_drag) return;
  w->file_drag = false;
  g_signal_stop_emission_by_name(view, "drag-leave");
  emit_on_gtk_thread(std::string(kFileDropLeaveEvent), "null");
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_file_drag(view, context)) return FALSE;
  gtk_drag_get_data(view, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                           guint time, gpointer) {
  if (!is_file_drag(view, context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  gchar** uris = gtk_selection_data_get_uris(selection);
  Json paths = dropped_paths(uris);
  g_strfreev(uris);
  gtk_drag_finish(context, TRUE, FALSE, time);
  emit_on_gtk_thread(std::string(kFileDropEvent), core::to_compact_json(paths));
}

void run_after_load(ShellWindow* w) {
  std::vector<std::function<void()>> waiting;
  waiting.swap(w->after_load);
  for (auto& work : waiting) work();
}

// Runs `work` once the window's page has loaded, or after the limit when it has not by then.
void after_page_load(ShellWindow* w, std::function<void()> work) {
  if (w->page_loaded) return work();
  w->after_load.push_back(std::move(work));
  if (w->after_load.size() > 1) return;  // a limit is running already
  g_timeout_add(kPageLoadWaitLimitMs, [](gpointer data) -> gboolean {
    auto* w = static_cast<ShellWindow*>(data);
    if (live_windows().count(w) != 0) run_after_load(w);
    return G_SOURCE_REMOVE;
  }, w);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* w = static_cast<ShellWindow*>(data);
  if (w->page_loaded) return;
  w->page_loaded = true;
  apply_theme(w, w->dark);  // clear now, where a compositor blends the backdrop
  run_after_load(w);
  if (w->showing == ShellWindow::Showing::kWaiting) picture_when_loaded(w);
}

// The window's look: no system title bar (a client-side one of zero height keeps GTK's
// resize edges and shadow), and a semi-opaque tint where the page paints nothing; X11
// has no blur behind a window, so the tint stands in for the backdrop effects.
void style_window(GtkWidget* window) {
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
  if (visual != nullptr && gdk_screen_is_composited(screen)) gtk_widget_set_visual(window, visual);
}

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
  std::string script = std::string(kWebKitTransportScript) + "\n" + kBridgeScript;
  const char* pages_only[] = {"tarvo://localhost/*", nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, pages_only, nullptr);
  webkit_user_content_manager_add_script(w->content, bridge);
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, "tarvo", nullptr);
  g_signal_connect(w->content, "script-message-with-reply-received::tarvo", G_CALLBACK(on_bridge_message), w.get());

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, record.scripts);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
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
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(on_window_key), w.get());
  if (record.file_drop) {
    g_signal_connect(w->view, "drag-motion", G_CALLBACK(on_drag_motion), w.get());
    g_signal_connect(w->view, "drag-leave", G_CALLBACK(on_drag_leave), w.get());
    g_signal_connect(w->view, "drag-drop", G_CALLBACK(on_drag_drop), w.get());
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(on_drag_data_received), w.get());
  }
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  gtk_widget_show(GTK_WIDGET(w->view));
  if (record.visible) show_painted(w.get());
  g_signal_connect(w->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* w = static_cast<ShellWindow*>(data);
                     w->window = nullptr;
                     w->view = nullptr;
                     w->picture_handler = 0;
                     if (w->picture != nullptr) cairo_surface_destroy(w->picture);
                     w->picture = nullptr;
                   }),
                   w.get());

  std::string uri = fmt::format("{}/{}", kPageOrigin, page);
  webkit_web_view_load_uri(w->view, uri.c_str());
  session->windows.push_back(std::move(w));
  return session->windows.back().get();
}

ShellWindow* find_window(ShellSession* session, const std::string& label) {
  if (session == nullptr) return nullptr;
  for (auto& w : session->windows) {
    if (w->record.label == label && w->window != nullptr) return w.get();
  }
  return nullptr;
}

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

Result<void> make_folder(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    return Error(fmt::format("Konnte Verzeichnis nicht erstellen: {}", path));
  }
  return {};
}

}  // namespace

void when_page_loaded(ShellSession* session, const std::string& label, std::function<void()> work) {
  ShellWindow* w = find_window(session, label);
  if (w != nullptr) after_page_load(w, std::move(work));
}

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
  g_object_unref(data);
  webkit_web_context_set_cache_model(session->web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(session->web_context),
                                                        std::string(kPageScheme).c_str());
  webkit_web_context_register_uri_scheme(session->web_context, std::string(kPageScheme).c_str(), serve_page, session,
                                         nullptr);
  g_session = session;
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

void show_window(ShellSession* session, const std::string& label, std::function<void()> shown) {
  if (ShellWindow* w = find_window(session, label)) show_painted(w, std::move(shown));
}

bool destroy_window(ShellSession* session, const std::string& label) {
  ShellWindow* w = find_window(session, label);
  if (w == nullptr) return false;
  gtk_widget_destroy(w->window);
  return true;
}

GdkPixbuf* decode_embedded_icon(std::string& error) {
  std::span<const unsigned char> png = embedded_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* failure = nullptr;
  GdkPixbuf* icon = nullptr;
  if (loader != nullptr && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &failure) &&
      gdk_pixbuf_loader_close(loader, &failure)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon != nullptr) g_object_ref(icon);
  }
  if (icon == nullptr) error = failure ? failure->message : "kein Bild";
  g_clear_error(&failure);
  if (loader != nullptr) g_object_unref(loader);
  return icon;
}

GtkWindow* shell_window(ShellSession* session, const std::string& label) {
  ShellWindow* w = find_window(session, label);
  return w ? GTK_WINDOW(w->window) : nullptr;
}

WebKitWebView* shell_view(ShellSession* session, const std::string& label) {
  ShellWindow* w = find_window(session, label);
  return w ? w->view : nullptr;
}

Json dropped_paths(char** uris) {
  Json paths = Json::array();
  for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    // A name that is not UTF-8 cannot travel as JSON text; the drop goes on without it.
    if (path != nullptr && g_utf8_validate(path, -1, nullptr)) {
      paths.push_back(path);
    } else if (path != nullptr) {
      platform::write_log_line("[TARVO] Abgelegter Pfad ist kein UTF-8 und wird uebergangen\n");
    }
    g_free(path);
  }
  return paths;
}

void emit_to_pages(const std::string& event, const Json& payload) {
  on_gtk_thread([event, text = core::to_compact_json(payload)] { emit_on_gtk_thread(event, text); });
}

void close_shell(ShellSession* session) {
  if (session == nullptr) return;
  for (auto& w : session->windows) {
    if (w->window != nullptr) gtk_widget_destroy(w->window);
  }
  if (g_session == session) g_session = nullptr;
  g_object_unref(session->web_context);
  delete session;
}

}  // namespace tarvo::shell
