// A window's first showing: it stays unmapped until its page has drawn a picture of itself,
// then comes onto the screen with that picture as its ground and drawn over its view until
// the live frame follows (webview_shell.h, show_window, has the whole contract). Also the
// window's colours, which follow the page's theme, else the GTK theme's.
#include "shell/internal/webview_window.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::shell {

namespace {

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

}  // namespace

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
void show_painted(ShellWindow* w, std::function<void()> shown) {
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

}  // namespace tarvo::shell
