// The desktop app as a person meets it: this program starts the real `tarvo` under the
// virtual display and private session bus CTest gives it, watches its X windows (found
// by _NET_WM_PID), reads and clicks its tray menu over dbusmenu on the session bus, and
// reads its state file and stderr. Every wait polls for the awaited state; the only
// stretch of plain waiting is the one that proves a window stays hidden.
// GoogleTest first: X11 defines None and Bool as macros.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "tests/support/child_processes.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"
#include "tests/support/state_write_faults.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tarvo::core::Json;

constexpr const char* kAppId = "studio.velmar.zub";
constexpr const char* kMenuPath = "/org/ayatana/NotificationItem/tarvo_tray/Menu";
// No first start: the page keeps the stored (German) language instead of taking the
// system's, so the tray's labels stay those the test clicks.
constexpr const char* kReturningUser = R"({"firstStart": false})";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pumps the test's own main loop (child watches, D-Bus replies) until `done`, or until
// `seconds` (as on a quiet machine, stretched by the load) pass.
bool poll_until(const std::function<bool()>& done, double seconds = 30, double step = 0.02) {
  auto until = Clock::now() + std::chrono::duration<double>(tarvo::testing::patience(seconds));
  while (!done()) {
    if (Clock::now() > until) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(static_cast<gulong>(step * 1e6));
  }
  return true;
}

GDBusConnection* bus() {
  static GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return connection;
}

// The unique bus name that owns the program's id, or "".
std::string app_owner() {
  GVariant* reply = g_dbus_connection_call_sync(bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kAppId),
                                                G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (reply == nullptr) return "";
  const char* name = nullptr;
  g_variant_get(reply, "(&s)", &name);
  std::string owner = name;
  g_variant_unref(reply);
  return owner;
}

// One entry of the exported tray menu.
struct MenuItem {
  int id = 0;
  bool separator = false;
  std::string label;
};

std::vector<MenuItem> read_tray_menu(const std::string& owner) {
  std::vector<MenuItem> items;
  GVariant* reply = g_dbus_connection_call_sync(
      bus(), owner.c_str(), kMenuPath, "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  if (reply == nullptr) return items;
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuItem item;
    g_variant_get_child(child, 0, "i", &item.id);
    GVariant* props = g_variant_get_child_value(child, 1);
    const char* text = nullptr;
    if (g_variant_lookup(props, "label", "&s", &text)) item.label = text;
    if (g_variant_lookup(props, "type", "&s", &text)) item.separator = std::string(text) == "separator";
    items.push_back(item);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return items;
}

// The labels, a separator as "-".
std::vector<std::string> labels(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const MenuItem& item : items) out.push_back(item.separator ? "-" : item.label);
  return out;
}

// Clicks the item whose label is `label`, as a panel would; false when there is none.
bool click_tray_item(const std::string& owner, const std::string& label) {
  for (const MenuItem& item : read_tray_menu(owner)) {
    if (item.separator || item.label != label) continue;
    GVariant* reply = g_dbus_connection_call_sync(
        bus(), owner.c_str(), kMenuPath, "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", item.id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    // "quit" ends the process before D-Bus hears an answer: the item was found and sent.
    if (reply != nullptr) g_variant_unref(reply);
    return true;
  }
  return false;
}

Display* xdisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

std::optional<long> window_pid(Window window) {
  Atom pid_atom = XInternAtom(xdisplay(), "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(xdisplay(), window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success || data == nullptr) {
    return std::nullopt;
  }
  long pid = count == 1 ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : -1;
  XFree(data);
  return pid;
}

// The viewable top-level window of a process large enough to be the main window, or 0;
// with `anywhere`, also one mapped beside the screen.
// A window of an ending process may vanish between the listing and the questions about
// it; the X errors that follow are expected, so they are trapped instead of ending us.
Window viewable_window_of(GPid pid, bool anywhere) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(xdisplay(), DefaultRootWindow(xdisplay()), &root, &parent, &children, &count)) {
    gdk_x11_display_error_trap_pop_ignored(display);
    return 0;
  }
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(xdisplay(), children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.width < 300) continue;
    if (!anywhere && (attributes.x + attributes.width <= 0 || attributes.y + attributes.height <= 0)) continue;
    if (window_pid(children[i]) == pid) found = children[i];
  }
  if (children != nullptr) XFree(children);
  gdk_x11_display_error_trap_pop_ignored(display);
  return found;
}

Window shown_window_of(GPid pid) { return viewable_window_of(pid, false); }

// Whether the window lies wholly on the screen.
bool on_screen(Window window) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes{};
  bool read = XGetWindowAttributes(xdisplay(), window, &attributes) != 0;
  gdk_x11_display_error_trap_pop_ignored(display);
  Screen* screen = DefaultScreenOfDisplay(xdisplay());
  return read && attributes.x >= 0 && attributes.y >= 0 && attributes.x + attributes.width <= WidthOfScreen(screen) &&
         attributes.y + attributes.height <= HeightOfScreen(screen);
}

// Asks the window to close as a window manager would.
void request_close(Window window) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(xdisplay(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(xdisplay(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(xdisplay(), window, False, NoEventMask, &event);
  XFlush(xdisplay());
  gdk_x11_display_error_trap_pop_ignored(display);
}

// The window as a person sees it, or null.
GdkPixbuf* window_screenshot(Window window) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, window);
  GdkPixbuf* shot = foreign == nullptr ? nullptr
                                       : gdk_pixbuf_get_from_window(foreign, 0, 0, gdk_window_get_width(foreign),
                                                                    gdk_window_get_height(foreign));
  if (foreign != nullptr) g_object_unref(foreign);
  gdk_x11_display_error_trap_pop_ignored(display);
  return shot;
}

// The shot itself when something of the page is painted in it (more than a handful of
// colours), else null; the shot stays the caller's.
GdkPixbuf* painted_screenshot_of(GdkPixbuf* shot) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  std::vector<guint32> seen;
  for (int y = 0; y < gdk_pixbuf_get_height(shot) && seen.size() < 8; y += 3) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot) && seen.size() < 8; x += 3) {
      const guchar* p = pixels + y * stride + x * channels;
      guint32 colour = (p[0] << 16) | (p[1] << 8) | p[2];
      if (std::find(seen.begin(), seen.end(), colour) == seen.end()) seen.push_back(colour);
    }
  }
  return seen.size() >= 8 ? shot : nullptr;
}

// The window as a person sees it; null until something of the page is painted (more than
// a handful of colours).
GdkPixbuf* painted_screenshot(Window window) {
  GdkPixbuf* shot = window_screenshot(window);
  if (shot == nullptr || painted_screenshot_of(shot) != nullptr) return shot;
  g_object_unref(shot);
  return nullptr;
}

// How many pixels of the shot have exactly the colour 0xRRGGBB.
int pixels_of_colour(GdkPixbuf* shot, guint32 colour) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int count = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (static_cast<guint32>((p[0] << 16) | (p[1] << 8) | p[2]) == colour) ++count;
    }
  }
  return count;
}

// Whether the window asked to be kept above others (_NET_WM_STATE_ABOVE).
bool keeps_above(Window window) {
  Atom state = XInternAtom(xdisplay(), "_NET_WM_STATE", False);
  Atom above = XInternAtom(xdisplay(), "_NET_WM_STATE_ABOVE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(xdisplay(), window, state, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) !=
          Success || data == nullptr) {
    return false;
  }
  bool found = false;
  for (unsigned long i = 0; i < count; ++i) found = found || reinterpret_cast<Atom*>(data)[i] == above;
  XFree(data);
  return found;
}

// The centre of the pixels of exactly `colour` in the rows from `top` down (to `bottom`,
// when given), in window coordinates; nothing when there are none.
std::optional<std::pair<int, int>> centre_of_colour(GdkPixbuf* shot, guint32 colour, int top, int bottom = -1) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  long sx = 0, sy = 0, n = 0;
  int end = bottom < 0 ? gdk_pixbuf_get_height(shot) : std::min(bottom, gdk_pixbuf_get_height(shot));
  for (int y = top; y < end; ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (static_cast<guint32>((p[0] << 16) | (p[1] << 8) | p[2]) != colour) continue;
      sx += x;
      sy += y;
      ++n;
    }
  }
  if (n < 50) return std::nullopt;
  return std::make_pair(static_cast<int>(sx / n), static_cast<int>(sy / n));
}

// The centre of the first block of exactly `colour` below row `top` that is a filled
// square, not text: the rows holding a run of at least 14 pixels of it (a level square's
// edges beside its icon; no letter is that wide), in window coordinates.
std::optional<std::pair<int, int>> square_of_colour(GdkPixbuf* shot, guint32 colour, int top) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int first = -1, last = -1;
  long sx = 0, runs = 0;
  for (int y = std::max(top, 0); y < gdk_pixbuf_get_height(shot); ++y) {
    if (first >= 0 && y > last + 24) break;  // the block ended
    int run = 0;
    for (int x = 0; x <= gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      const bool same = x < gdk_pixbuf_get_width(shot) &&
                        static_cast<guint32>((p[0] << 16) | (p[1] << 8) | p[2]) == colour;
      if (same) {
        ++run;
        continue;
      }
      if (run >= 14) {
        if (first < 0) first = y;
        last = y;
        sx += x - run / 2;
        ++runs;
      }
      run = 0;
    }
  }
  if (runs == 0) return std::nullopt;
  return std::make_pair(static_cast<int>(sx / runs), (first + last) / 2);
}

// How many pixels darker than 70 in every channel lie in the rows from `top` down (the
// toast of the light theme is a dark glass band).
int dark_pixels_below(GdkPixbuf* shot, int top) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int count = 0;
  for (int y = std::max(top, 0); y < gdk_pixbuf_get_height(shot); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (std::max({p[0], p[1], p[2]}) < 70) ++count;
    }
  }
  return count;
}

// The vertical middles of the coloured runs in column `x` below row `from`: each a stretch
// of pixels whose channels differ by more than 24 and that is not pale (a level square,
// even dimmed), bounded by pale or grey rows (a popup's ground, its chosen row, its icons).
std::vector<int> coloured_runs_below(GdkPixbuf* shot, int x, int from) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  std::vector<int> middles;
  int start = -1;
  for (int y = from; y < gdk_pixbuf_get_height(shot); ++y) {
    const guchar* p = pixels + y * stride + x * channels;
    const int low = std::min({p[0], p[1], p[2]});
    const bool coloured = std::max({p[0], p[1], p[2]}) - low > 24 && low < 200;
    if (coloured && start < 0) start = y;
    if (!coloured && start >= 0) {
      if (y - start >= 8) middles.push_back((start + y) / 2);
      start = -1;
    }
  }
  return middles;
}

// A left click at a point of the window, as a person's mouse would give it; `times` 2
// for a double click.
void click_at(Window window, int x, int y, int times = 1) {
  Window child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(xdisplay(), window, DefaultRootWindow(xdisplay()), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(xdisplay(), -1, root_x, root_y, CurrentTime);
  for (int i = 0; i < times; ++i) {
    XTestFakeButtonEvent(xdisplay(), 1, True, 20);
    XTestFakeButtonEvent(xdisplay(), 1, False, 20);
  }
  XFlush(xdisplay());
}

// Moves the pointer over a point of the window: keys go to the window under it.
void move_pointer_to(Window window, int x, int y) {
  Window child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(xdisplay(), window, DefaultRootWindow(xdisplay()), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(xdisplay(), -1, root_x, root_y, CurrentTime);
  XFlush(xdisplay());
}

// Presses `keys` together, as a person's fingers would, and lets them go in the opposite
// order. Keys go to the window under the pointer (the virtual display has no window manager).
void press_keys(std::initializer_list<KeySym> keys) {
  for (KeySym key : keys) XTestFakeKeyEvent(xdisplay(), XKeysymToKeycode(xdisplay(), key), True, CurrentTime);
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    XTestFakeKeyEvent(xdisplay(), XKeysymToKeycode(xdisplay(), *key), False, CurrentTime);
  }
  XFlush(xdisplay());
}

// A process that is gone, or a zombie no one reaped yet.
bool process_gone(long pid) {
  std::string stat = read_text(fs::path("/proc") / std::to_string(pid) / "stat");
  if (stat.empty()) return true;
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] == 'Z';
}

// One start of the real program, its stderr kept in a file.
// The levels' colours as the window draws their squares, the ground of a level popup's
// refusal note (the theme's red at 12 % over the popup's white), and how far below the top
// the page begins.
constexpr guint32 kOrange = 0xca5010, kRed = 0xd13438, kNoteGround = 0xf9e6e7;
constexpr int kBelowTitleBar = 60;

// The centre of the tallest block of exactly `colour` whose rows each hold a run of at
// least `min_width` pixels of it, when it is at least `min_rows` rows high (a button's
// padding above its label; a frame's one-pixel edge is no block), in window coordinates.
std::optional<std::pair<int, int>> solid_block_of_colour(GdkPixbuf* shot, guint32 colour, int min_width, int min_rows) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int best_top = -1, best_rows = 0, best_x = 0, top = -1, rows = 0;
  long sx = 0;
  for (int y = 0; y <= gdk_pixbuf_get_height(shot); ++y) {
    int longest = 0, run = 0, centre = 0;
    for (int x = 0; y < gdk_pixbuf_get_height(shot) && x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      run = static_cast<guint32>((p[0] << 16) | (p[1] << 8) | p[2]) == colour ? run + 1 : 0;
      if (run > longest) longest = run, centre = x - run / 2;
    }
    if (longest >= min_width) {
      if (rows++ == 0) top = y, sx = 0;
      sx += centre;
      continue;
    }
    if (rows > best_rows) best_top = top, best_rows = rows, best_x = static_cast<int>(sx / rows);
    rows = 0;
  }
  if (best_rows < min_rows) return std::nullopt;
  return std::make_pair(best_x, best_top + best_rows / 2);
}

// A window's latest look: until() takes new screenshots until `seen` holds on one, which
// then stays in `shot`.
struct Looks {
  explicit Looks(Window shown) : window(shown) {}
  Looks(const Looks&) = delete;
  Looks& operator=(const Looks&) = delete;
  ~Looks() {
    if (shot != nullptr) g_object_unref(shot);
  }
  bool until(const std::function<bool()>& seen) {
    return poll_until([&] {
      if (shot != nullptr) g_object_unref(shot);
      shot = painted_screenshot(window);
      return shot != nullptr && seen();
    });
  }

  Window window;
  GdkPixbuf* shot = nullptr;
};

struct Launch {
  GPid pid = 0;
  std::optional<int> exit_code;
  fs::path stderr_path;
  Clock::time_point started;

  bool exited() const { return exit_code.has_value(); }
  std::string err() const { return read_text(stderr_path); }
};

class DesktopApp : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / fmt_name();
    fs::create_directories(home_ / "appdata" / kAppId);
    fs::create_directories(home_ / "config");
    ASSERT_TRUE(poll_until([] { return app_owner().empty(); }, 10)) << "an earlier instance is still running";
  }

  void TearDown() override {
    stop_all();
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  static std::string fmt_name() {
    return "tarvo-desktop-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  // Ends every start of this test and every popup its servers started (a test that stops
  // early leaves its popup's window up, writing into the folder about to go), and waits
  // until the name on the bus is free again.
  void stop_all() {
    for (auto& run : runs_) {
      if (!run->exited()) kill(run->pid, SIGKILL);
      poll_until([&] { return run->exited(); }, 10);
    }
    for (long pid : popups_) {
      if (!process_gone(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
      poll_until([&] { return process_gone(pid); }, 10);
    }
    poll_until([] { return app_owner().empty(); }, 10);
  }

  fs::path app_data() const { return home_ / "appdata" / kAppId; }
  fs::path state_file() const { return app_data() / "tarvo-state.json"; }
  void write_state(const std::string& json) { std::ofstream(state_file(), std::ios::binary) << json; }

  // With `input`, the program reads it as its standard input and writes its standard
  // output to `output` (to /dev/null when none is given).
  Launch& start(std::vector<std::string> args, const fs::path& input = {}, const fs::path& output = {}) {
    auto run = std::make_unique<Launch>();
    run->stderr_path = home_ / ("stderr-" + std::to_string(runs_.size()) + ".txt");
    std::vector<std::string> argv{std::getenv("TARVO_BINARY")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw_argv;
    for (auto& a : argv) raw_argv.push_back(a.data());
    raw_argv.push_back(nullptr);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "APPDATA", (home_ / "appdata").c_str(), TRUE);
    env = g_environ_setenv(env, "HOME", home_.c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home_ / "config").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_DATA_HOME", (home_ / "data").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CACHE_HOME", (home_ / "cache").c_str(), TRUE);
    // The quiet update check 8 s after start asks a closed port of this machine, never the web.
    env = g_environ_setenv(env, "TARVO_UPDATE_ENDPOINT", "http://127.0.0.1:9/releases/latest.json", TRUE);
    env = g_environ_setenv(env, "TARVO_UPDATE_TEST_LOOPBACK", "1", TRUE);
    for (const auto& [name, value] : extra_env_) env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    int err_fd = g_open(run->stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in_fd = input.empty() ? -1 : g_open(input.c_str(), O_RDONLY, 0);
    int out_fd = input.empty() ? -1
                 : output.empty() ? g_open("/dev/null", O_WRONLY, 0)
                                  : g_open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    GError* error = nullptr;
    run->started = Clock::now();
    gboolean spawned = g_spawn_async_with_fds(nullptr, raw_argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                              nullptr, &run->pid, in_fd, out_fd, err_fd, &error);
    g_close(err_fd, nullptr);
    if (in_fd >= 0) g_close(in_fd, nullptr);
    if (out_fd >= 0) g_close(out_fd, nullptr);
    g_strfreev(env);
    EXPECT_TRUE(spawned) << (error ? error->message : "");
    g_clear_error(&error);
    Launch* raw = run.get();
    g_child_watch_add(
        raw->pid,
        [](GPid pid, gint status, gpointer data) {
          auto* run = static_cast<Launch*>(data);
          run->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          g_spawn_close_pid(pid);
        },
        raw);
    runs_.push_back(std::move(run));
    return *raw;
  }

  // The running instance's tray, once it is up: its bus name, or "" on time-out.
  std::string wait_for_tray(const Launch& run) {
    std::string owner;
    poll_until([&] {
      if (run.exited()) return true;
      owner = app_owner();
      return !owner.empty() && read_tray_menu(owner).size() == 5;
    });
    return run.exited() ? "" : owner;
  }

  // Shares ~/Ablage (notiz.txt and the protected x.pem) at orange of its own, starts the
  // window and opens the folder with a double click on its row in the overview; `opened` is
  // then the start, its window, its looks and x.pem's red square. What the window showed
  // when x.pem's square was looked for is kept as the screenshot `artefact`.
  struct OpenedFolder {
    Launch* app = nullptr;
    std::unique_ptr<Looks> looks;
    std::pair<int, int> pem_square;
  };
  // Shares `shared` (a file, or a folder made when missing) at orange of its own, as a
  // returning user who accepted the terms, and starts the window: `app` is then the start,
  // `looks` its window's looks. The share's square has exactly that colour, to be found and
  // clicked.
  void start_with_orange_share(const fs::path& shared, Launch*& app, std::unique_ptr<Looks>& looks) {
    if (!fs::exists(shared)) fs::create_directories(shared);
    const char* type = fs::is_directory(shared) ? "folder" : "file";
    Json state = {
        {"items", Json::array({{{"type", type}, {"name", shared.filename().string()}, {"path", shared.string()}, {"kiActive", true}}})},
        {"permissions", {{shared.string(), "orange"}}},
        {"firstStart", false},
        {"profile", {{"_termsVersion", "2.9"}, {"_termsAcceptedAt", "2026-12-01T09:00:00.000Z"}}},
    };
    write_state(tarvo::core::to_compact_json(state));
    app = &start({});
    ASSERT_TRUE(poll_until([&] { return app->exited() || shown_window_of(app->pid) != 0; })) << app->err();
    ASSERT_FALSE(app->exited()) << app->err();
    looks = std::make_unique<Looks>(shown_window_of(app->pid));
  }

  void open_protected_folder(OpenedFolder& opened, const std::string& artefact) {
    fs::path shared = home_ / "Ablage";
    fs::create_directories(shared);
    std::ofstream(shared / "notiz.txt") << "darf gelesen werden";
    std::ofstream(shared / "x.pem") << "-----BEGIN PRIVATE KEY-----";
    ASSERT_NO_FATAL_FAILURE(start_with_orange_share(shared, opened.app, opened.looks));
    Launch& app = *opened.app;
    Looks& look = *opened.looks;

    std::optional<std::pair<int, int>> folder_square;
    ASSERT_TRUE(look.until([&] { return (folder_square = centre_of_colour(look.shot, kOrange, kBelowTitleBar)).has_value(); }))
        << app.err();
    // The window may take the first click only to become active: while the overview still
    // shows the folder's square, the double click is repeated now and then.
    click_at(look.window, folder_square->first - 200, folder_square->second, 2);
    int looks = 0;
    // In the folder: x.pem's square is red, drawn solid (nothing inherited about it).
    std::optional<std::pair<int, int>> pem_square;
    bool red = look.until([&] {
      if (centre_of_colour(look.shot, kOrange, kBelowTitleBar) == folder_square) {
        if (++looks % 25 == 0) click_at(look.window, folder_square->first - 200, folder_square->second, 2);
        return false;
      }
      return (pem_square = square_of_colour(look.shot, kRed, kBelowTitleBar)).has_value();
    });
    fs::path listed = fs::path(TARVO_ARTEFACT_DIR) / artefact;
    ASSERT_NE(look.shot, nullptr);
    EXPECT_TRUE(gdk_pixbuf_save(look.shot, listed.c_str(), "png", nullptr, nullptr));
    ASSERT_TRUE(red) << "no red square; see " << listed << "\n" << app.err();
    opened.pem_square = *pem_square;
  }

  // geheim.txt in ~/Ablage, shared at orange, set red with the mouse while the state file
  // cannot be locked (a folder stands at tarvo-state.lock): its save fails and the notice
  // says so (its edge is a long line of the theme's red). `owed` is then the start, its
  // looks, its tray's bus name and the file. The notice is kept as a screenshot.
  struct OwedRed {
    Launch* app = nullptr;
    std::unique_ptr<Looks> looks;
    std::string tray;
    fs::path secret;
  };
  void set_red_while_unlockable(OwedRed& owed) {
    // Nothing of an earlier start of this test: the state file takes writes from the start.
    std::error_code ignored;
    fs::remove(app_data() / "tarvo-state.lock", ignored);
    fs::remove(app_data() / "tarvo-activity-log.jsonl", ignored);
    fs::path shares = home_ / "Ablage";
    fs::create_directories(shares);
    owed.secret = shares / "geheim.txt";
    std::ofstream(owed.secret) << "PIN 1234";
    ASSERT_NO_FATAL_FAILURE(start_with_orange_share(owed.secret, owed.app, owed.looks));
    Launch& app = *owed.app;
    Looks& look = *owed.looks;
    owed.tray = wait_for_tray(app);
    ASSERT_FALSE(owed.tray.empty()) << app.err();
    std::optional<std::pair<int, int>> square;
    ASSERT_TRUE(look.until([&] { return (square = centre_of_colour(look.shot, kOrange, kBelowTitleBar)).has_value(); }))
        << app.err();
    // The level popup (its first red square is its "Gesperrt").
    std::optional<std::pair<int, int>> red;
    int clicks = 0;
    ASSERT_TRUE(look.until([&] {
      if ((red = square_of_colour(look.shot, kRed, kBelowTitleBar)).has_value()) return true;
      if (clicks++ % 25 == 0) click_at(look.window, square->first, square->second);
      return false;
    })) << app.err();
    fs::remove(app_data() / "tarvo-state.lock", ignored);
    fs::create_directory(app_data() / "tarvo-state.lock");
    click_at(look.window, red->first, red->second);
    bool noticed = look.until([&] { return solid_block_of_colour(look.shot, kRed, 400, 1).has_value(); });
    fs::path notice = fs::path(TARVO_ARTEFACT_DIR) / "desktop-app-save-notice.png";
    EXPECT_TRUE(gdk_pixbuf_save(look.shot, notice.c_str(), "png", nullptr, nullptr));
    ASSERT_TRUE(noticed) << "no notice; see " << notice << "\n" << app.err();
  }

  // "Beenden" from the tray: the app does not end but asks; `quit_button` is then the
  // question's red "Beenden ohne Speichern". The question is kept as the screenshot `artefact`.
  void ask_to_quit(OwedRed& owed, std::optional<std::pair<int, int>>& quit_button, const std::string& artefact) {
    Launch& app = *owed.app;
    Looks& look = *owed.looks;
    ASSERT_TRUE(click_tray_item(owed.tray, "Beenden"));
    bool asked = look.until([&] {
      // The red button's rows above or below its label: the notice's edge is one row high.
      return app.exited() || (quit_button = solid_block_of_colour(look.shot, kRed, 100, 5)).has_value();
    });
    fs::path shot = fs::path(TARVO_ARTEFACT_DIR) / artefact;
    if (look.shot != nullptr) {
      EXPECT_TRUE(gdk_pixbuf_save(look.shot, shot.c_str(), "png", nullptr, nullptr));
    }
    ASSERT_FALSE(app.exited()) << "ended without asking\n" << app.err();
    ASSERT_TRUE(asked) << "no question; see " << shot << "\n" << app.err();
  }

  // The red of `owed` never reached the file, and its loss stands on stderr and in the
  // activity log, naming the file and its level.
  void expect_lost(const OwedRed& owed) {
    const std::string err = owed.app->err();
    // (A save of the page's start that the lock met too adds "Ordner im Tarvo" after it.)
    const std::string what = "[TARVO SAVE] Beim Beenden nicht gespeichert: KI-Zugriff (" + owed.secret.string() +
                             ": Gesperrt)";
    const size_t line = err.find(what);
    EXPECT_NE(line, std::string::npos) << err;
    EXPECT_NE(err.find(". KI-Apps sehen den vorigen Stand. Grund: Konnte State nicht speichern: ", line),
              std::string::npos) << err;
    EXPECT_EQ(err.find("[TARVO SAVE]"), err.rfind("[TARVO SAVE]")) << err;
    EXPECT_EQ(stored_level(owed.secret), "orange");
    const std::string log = read_text(app_data() / "tarvo-activity-log.jsonl");
    EXPECT_NE(log.find(R"("art":"nicht-gespeichert")"), std::string::npos) << log;
    EXPECT_NE(log.find(owed.secret.string() + ": Gesperrt"), std::string::npos) << log;
  }

  // The level the state file holds for `path`, or "".
  std::string stored_level(const fs::path& path) {
    auto state = tarvo::core::parse_json(read_text(state_file()));
    if (!state || !(*state)["permissions"].contains(path.string())) return "";
    return (*state)["permissions"][path.string()].get<std::string>();
  }

  fs::path home_;
  std::vector<std::pair<std::string, std::string>> extra_env_;  // for the next starts
  std::vector<std::unique_ptr<Launch>> runs_;
  std::vector<long> popups_;  // started by this test's servers, detached: not among runs_
};

TEST_F(DesktopApp, StartShowsTheWindowAfterTwoSecondsAndKeepsAScreenshot) {
  Launch& app = start({});
  ASSERT_TRUE(poll_until([&] { return app.exited() || shown_window_of(app.pid) != 0; })) << app.err();
  ASSERT_FALSE(app.exited()) << app.err();
  EXPECT_GE(Clock::now() - app.started, std::chrono::seconds(2));
  // The heartbeat of the start is there at once, as decimal seconds.
  std::string lock = read_text(app_data() / "tarvo-gui.lock");
  EXPECT_FALSE(lock.empty());
  EXPECT_EQ(lock.find_first_not_of("0123456789"), std::string::npos) << lock;

  Window window = shown_window_of(app.pid);
  GdkPixbuf* shot = nullptr;
  ASSERT_TRUE(poll_until([&] { return (shot = painted_screenshot(window)) != nullptr; }));
  fs::path artefact = fs::path(TARVO_ARTEFACT_DIR) / "desktop-app-window.png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, artefact.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
}


// The first look at a process's main window: taken the moment the X server lets any
// window of it be seen (mapped, wherever it is), before the program can draw into it.
// Null when no window shows within a minute or the process has `ended`; `window` is set
// to it.
GdkPixbuf* first_look(GPid pid, const std::function<bool()>& ended, Window& window) {
  GdkPixbuf* shot = nullptr;
  poll_until([&] {
    if (ended()) return true;
    if ((window = viewable_window_of(pid, true)) == 0) return false;
    shot = window_screenshot(window);
    return true;
  }, 60, 0.001);
  return shot;
}

// The first frame a person sees: the window comes onto the screen with its page already
// drawn, never blank, never first beside the screen, however busy the machine is (run it
// beside "stress-ng --cpu 8"). The very first look is taken the moment the window can be
// seen, before the program has drawn into it: only the page's picture as the window's own
// ground passes. Three starts, each first look kept for a look.
TEST_F(DesktopApp, TheWindowShowsOnlyOnceItsPageHasDrawn) {
  for (int run = 0; run < 3; ++run) {
    Launch& app = start({});
    Window window = 0;
    GdkPixbuf* shot = first_look(app.pid, [&] { return app.exited(); }, window);
    ASSERT_FALSE(app.exited()) << app.err();
    ASSERT_NE(window, 0u) << "run " << run << ": no window came";
    fs::path artefact = fs::path(TARVO_ARTEFACT_DIR) / ("desktop-app-first-frame-" + std::to_string(run) + ".png");
    EXPECT_TRUE(on_screen(window)) << "run " << run << ": the window was mapped beside the screen first";
    ASSERT_NE(shot, nullptr) << "run " << run << ": the first look could not be taken (beside the screen?)";
    EXPECT_TRUE(gdk_pixbuf_save(shot, artefact.c_str(), "png", nullptr, nullptr));
    GdkPixbuf* painted = painted_screenshot_of(shot);
    EXPECT_NE(painted, nullptr) << "run " << run << ": the first look is blank; see " << artefact;
    g_object_unref(shot);
    stop_all();
  }
}

// The mean brightness of the shot's pixels, 0 (black) to 255 (white).
double mean_brightness(GdkPixbuf* shot) {
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  double sum = 0;
  long count = 0;
  for (int y = 0; y < gdk_pixbuf_get_height(shot); y += 2) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); x += 2) {
      const guchar* p = pixels + y * stride + x * channels;
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      ++count;
    }
  }
  return count == 0 ? 0 : sum / count;
}

// The automatic theme follows the system's choice, which WebKitGTK takes from the GTK
// theme: a light and a dark start, each kept as a screenshot for a look. Already the first
// look, taken the moment the window can be seen, is in the theme: a dark start never
// flashes a light frame.
TEST_F(DesktopApp, TheWindowFollowsTheSystemsLightAndDarkTheme) {
  std::ofstream(state_file(), std::ios::binary) << R"({"firstStart":false,"items":[]})";
  for (const auto& [theme, name, dark] : {std::tuple{"Adwaita", "light", false}, std::tuple{"Adwaita:dark", "dark", true}}) {
    extra_env_ = {{"GTK_THEME", theme}};
    Launch& app = start({});
    Window window = 0;
    GdkPixbuf* look = first_look(app.pid, [&] { return app.exited(); }, window);
    ASSERT_FALSE(app.exited()) << app.err();
    ASSERT_NE(look, nullptr) << name;
    fs::path first = fs::path(TARVO_ARTEFACT_DIR) / (std::string("desktop-app-theme-") + name + "-first-frame.png");
    EXPECT_TRUE(gdk_pixbuf_save(look, first.c_str(), "png", nullptr, nullptr));
    EXPECT_NE(painted_screenshot_of(look), nullptr) << name << ": the first look is blank; see " << first;
    EXPECT_TRUE(dark ? mean_brightness(look) < 110 : mean_brightness(look) > 150)
        << name << ": first look's mean brightness " << mean_brightness(look) << "; see " << first;
    g_object_unref(look);
    GdkPixbuf* shot = nullptr;
    // Drawn, and past the first frames of the page's own start.
    auto themed = [&] {
      if (shot != nullptr) g_object_unref(shot);
      shot = painted_screenshot(window);
      return shot != nullptr && (dark ? mean_brightness(shot) < 90 : mean_brightness(shot) > 170);
    };
    bool looks_right = poll_until(themed, 20);
    ASSERT_NE(shot, nullptr) << name;
    fs::path artefact = fs::path(TARVO_ARTEFACT_DIR) / (std::string("desktop-app-theme-") + name + ".png");
    EXPECT_TRUE(gdk_pixbuf_save(shot, artefact.c_str(), "png", nullptr, nullptr));
    EXPECT_TRUE(looks_right) << name << ": mean brightness " << mean_brightness(shot) << "; see " << artefact;
    g_object_unref(shot);
    kill(app.pid, SIGTERM);
    ASSERT_TRUE(poll_until([&] { return app.exited(); }, 10));
    ASSERT_TRUE(poll_until([] { return app_owner().empty(); }, 10));
  }
}

TEST_F(DesktopApp, BackgroundSwitchIsMatchedExactly) {
  write_state(kReturningUser);
  // "--hintergrund": tray only; the window stays hidden until "open".
  Launch& hidden = start({"--hintergrund"});
  std::string owner = wait_for_tray(hidden);
  ASSERT_FALSE(owner.empty()) << hidden.err();
  EXPECT_NE(hidden.err().find("[TARVO] Start im Hintergrund (Autostart) - Fenster bleibt zu."), std::string::npos);
  // A hidden window cannot be awaited: give a shown start's two seconds and more.
  poll_until([] { return false; }, 3.5);
  EXPECT_EQ(shown_window_of(hidden.pid), 0u);
  ASSERT_TRUE(click_tray_item(owner, "Tarvo öffnen"));
  EXPECT_TRUE(poll_until([&] { return shown_window_of(hidden.pid) != 0; }));
  ASSERT_TRUE(click_tray_item(owner, "Beenden"));
  ASSERT_TRUE(poll_until([&] { return hidden.exited(); }));
  EXPECT_EQ(*hidden.exit_code, 0);

  // Another spelling is no background start.
  Launch& shown = start({"--Hintergrund"});
  EXPECT_TRUE(poll_until([&] { return shown.exited() || shown_window_of(shown.pid) != 0; }));
  EXPECT_FALSE(shown.exited()) << shown.err();
  EXPECT_EQ(shown.err().find("Start im Hintergrund"), std::string::npos);
}

TEST_F(DesktopApp, SecondStartRaisesTheFirstAndEndsWithZero) {
  Launch& first = start({"--hintergrund"});
  ASSERT_FALSE(wait_for_tray(first).empty()) << first.err();
  ASSERT_EQ(shown_window_of(first.pid), 0u);
  fs::remove(app_data() / "tarvo-gui.lock");

  // Also with the background switch: a second start always brings the window forward.
  Launch& second = start({"--hintergrund"});
  ASSERT_TRUE(poll_until([&] { return second.exited(); })) << second.err();
  EXPECT_EQ(*second.exit_code, 0) << second.err();
  EXPECT_TRUE(poll_until([&] { return shown_window_of(first.pid) != 0; }));
  EXPECT_FALSE(first.exited());
  // The second start wrote the heartbeat before it handed over.
  EXPECT_TRUE(fs::exists(app_data() / "tarvo-gui.lock"));
  // The delete popup is never handed to the running app: it opens a window of its own
  // process, and with nothing pending it closes itself and ends with 0.
  Launch& popup = start({"--delete-popup"});
  ASSERT_TRUE(poll_until([&] { return popup.exited() || shown_window_of(popup.pid) != 0; })) << popup.err();
  EXPECT_FALSE(popup.exited()) << popup.err();
  ASSERT_TRUE(poll_until([&] { return popup.exited(); })) << popup.err();
  EXPECT_EQ(*popup.exit_code, 0) << popup.err();
  EXPECT_FALSE(first.exited());
  EXPECT_FALSE(fs::exists(app_data() / "tarvo-popup.lock"));
}

TEST_F(DesktopApp, ClosingHidesTheWindowAndTheAppLivesOn) {
  write_state(kReturningUser);
  Launch& app = start({});
  ASSERT_TRUE(poll_until([&] { return app.exited() || shown_window_of(app.pid) != 0; })) << app.err();
  request_close(shown_window_of(app.pid));
  EXPECT_TRUE(poll_until([&] { return shown_window_of(app.pid) == 0; }));
  EXPECT_FALSE(app.exited());
  std::string owner = wait_for_tray(app);
  ASSERT_FALSE(owner.empty());
  ASSERT_TRUE(click_tray_item(owner, "Tarvo öffnen"));
  EXPECT_TRUE(poll_until([&] { return shown_window_of(app.pid) != 0; }));
}

TEST_F(DesktopApp, TrayToggleFlipsTheStateAndRelabelsTheMenu) {
  write_state(R"({"profile": {"sprache": "Français"}, "items": [], "tarvo_enabled": "false"})");
  Launch& app = start({"--hintergrund"});
  std::string owner = wait_for_tray(app);
  ASSERT_FALSE(owner.empty()) << app.err();
  // A text "false" is not the JSON false: the switch counts as on.
  using Labels = std::vector<std::string>;
  EXPECT_EQ(labels(read_tray_menu(owner)),
            (Labels{"Ouvrir Tarvo", "-", "● Tarvo est actif", "-", "Quitter"}));

  ASSERT_TRUE(click_tray_item(owner, "● Tarvo est actif"));
  EXPECT_TRUE(poll_until([&] { return read_tray_menu(owner).at(2).label == "○ Tarvo est en pause"; }));
  auto state = tarvo::core::parse_json(read_text(state_file()));
  ASSERT_OK(state);
  EXPECT_EQ((*state)["tarvo_enabled"], Json(false));
  EXPECT_EQ((*state)["profile"]["sprache"], Json("Français"));  // the rest is kept
  EXPECT_NE(app.err().find("[TARVO TRAY] Toggle → false"), std::string::npos) << app.err();

  // The file is read afresh at each click: a change made meanwhile by the pages counts.
  write_state(R"({"profile": {"sprache": "English"}, "tarvo_enabled": true})");
  ASSERT_TRUE(click_tray_item(owner, "○ Tarvo est en pause"));
  EXPECT_TRUE(poll_until([&] { return read_tray_menu(owner).at(2).label == "○ Tarvo is paused"; }));
  EXPECT_EQ(labels(read_tray_menu(owner)), (Labels{"Open Tarvo", "-", "○ Tarvo is paused", "-", "Quit"}));
  EXPECT_NE(app.err().find("[TARVO TRAY] Toggle → false\n"), app.err().rfind("[TARVO TRAY] Toggle → false\n"));

  ASSERT_TRUE(click_tray_item(owner, "Quit"));
  ASSERT_TRUE(poll_until([&] { return app.exited(); }));
  EXPECT_EQ(*app.exit_code, 0);
}

// A first start on an English system (a system whose locale the machine lacks counts as
// English too): the page takes English from the system and stores it once the terms are
// accepted, and the tray, built in German before the page ran, follows at once. The terms
// are accepted with the mouse, as a person does.
TEST_F(DesktopApp, AFirstStartOnAnEnglishSystemGivesTheTrayEnglishLabels) {
  extra_env_ = {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en_US"}};
  Launch& app = start({});
  std::string owner = wait_for_tray(app);
  ASSERT_FALSE(owner.empty()) << app.err();
  Window window = 0;
  ASSERT_TRUE(poll_until([&] { return app.exited() || (window = shown_window_of(app.pid)) != 0; })) << app.err();
  constexpr guint32 kStartGrey = 0x9ca3af;
  std::optional<std::pair<int, int>> start_button;
  GdkPixbuf* shot = nullptr;
  ASSERT_TRUE(poll_until([&] {
    if (shot != nullptr) g_object_unref(shot);
    shot = window_screenshot(window);
    return shot != nullptr && (start_button = centre_of_colour(shot, kStartGrey, 0)).has_value();
  })) << "no start button of the terms";
  g_object_unref(shot);
  // Pressed without the tick, the page rings the tick box in red for a moment: press until
  // the ring shows above the button, tick the box inside it, and once the button has lost
  // its grey, press it.
  constexpr guint32 kRingRed = 0xb91c1c;
  std::optional<std::pair<int, int>> box;
  ASSERT_TRUE(poll_until([&] {
    click_at(window, start_button->first, start_button->second);
    GdkPixbuf* look = window_screenshot(window);
    if (look == nullptr) return false;
    box = centre_of_colour(look, kRingRed, 0, start_button->second - 20);
    g_object_unref(look);
    return box.has_value();
  }, 60, 0.3)) << "the tick box was never ringed";
  click_at(window, box->first, box->second);
  ASSERT_TRUE(poll_until([&] {
    GdkPixbuf* look = window_screenshot(window);
    bool grey = look == nullptr || centre_of_colour(look, kStartGrey, 0).has_value();
    if (look != nullptr) g_object_unref(look);
    return !grey;
  })) << "the box was not ticked";
  click_at(window, start_button->first, start_button->second);
  using Labels = std::vector<std::string>;
  const Labels english{"Open Tarvo", "-", "● Tarvo is active", "-", "Quit"};
  EXPECT_TRUE(poll_until([&] { return labels(read_tray_menu(owner)) == english; }, 30))
      << testing::PrintToString(labels(read_tray_menu(owner))) << "\n" << read_text(state_file());
  auto state = tarvo::core::parse_json(read_text(state_file()));
  ASSERT_OK(state) << read_text(state_file()) << "\n" << app.err();
  EXPECT_EQ((*state)["profile"]["sprache"], Json("English"));
  EXPECT_EQ((*state)["profile"]["_termsVersion"], Json("2.9"));
}

TEST_F(DesktopApp, PausedAtStartAndADamagedKnowledgeStoreStillStart) {
  write_state(R"({"tarvo_enabled": false, "firstStart": false})");
  std::ofstream(app_data() / "knowledge.db", std::ios::binary) << std::string(4096, '\x5a');
  Launch& app = start({});
  std::string owner = wait_for_tray(app);
  ASSERT_FALSE(owner.empty()) << app.err();
  EXPECT_EQ(read_tray_menu(owner).at(2).label, "○ Tarvo ist pausiert");
  EXPECT_TRUE(poll_until([&] { return app.exited() || shown_window_of(app.pid) != 0; }));
  EXPECT_FALSE(app.exited()) << app.err();
  EXPECT_EQ(read_text(app_data() / "knowledge.db"), std::string(4096, '\x5a'));
}

TEST_F(DesktopApp, TheMainPageShowsTheSharesWithTheirLevels) {
  // Two shared folders and a file, with an orange and a red level of their own: the page
  // draws each level as a square of that colour, in the list and nowhere else.
  fs::path shares = home_ / "Ablage";
  fs::create_directories(shares / "Berichte" / "Entwürfe");
  fs::create_directories(shares / "Rechnungen");
  std::ofstream(shares / "geheim.txt") << "x";
  Json state = {
      {"items", Json::array({
                    {{"type", "folder"}, {"name", "Berichte"}, {"path", (shares / "Berichte").string()}, {"kiActive", true}},
                    {{"type", "folder"}, {"name", "Rechnungen"}, {"path", (shares / "Rechnungen").string()}, {"kiActive", true}},
                    {{"type", "file"}, {"name", "geheim.txt"}, {"path", (shares / "geheim.txt").string()}, {"kiActive", false}},
                })},
      {"permissions", {{(shares / "Berichte").string(), "orange"}, {(shares / "geheim.txt").string(), "red"}}},
      {"firstStart", false},
      // A returning user who accepted the terms: the profile's acceptance closes the gate.
      {"profile", {{"_termsVersion", "2.9"}, {"_termsAcceptedAt", "2026-12-01T09:00:00.000Z"}}},
  };
  write_state(tarvo::core::to_compact_json(state));
  Launch& app = start({});
  ASSERT_TRUE(poll_until([&] { return app.exited() || shown_window_of(app.pid) != 0; })) << app.err();
  ASSERT_FALSE(app.exited()) << app.err();
  Window window = shown_window_of(app.pid);
  GdkPixbuf* shot = nullptr;
  auto both_levels_drawn = [&] {
    if (shot != nullptr) g_object_unref(shot);
    shot = painted_screenshot(window);
    return shot != nullptr && pixels_of_colour(shot, kOrange) >= 100 && pixels_of_colour(shot, kRed) >= 100;
  };
  bool drawn = poll_until(both_levels_drawn);
  ASSERT_NE(shot, nullptr);
  fs::path artefact = fs::path(TARVO_ARTEFACT_DIR) / "main-page-shares.png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, artefact.c_str(), "png", nullptr, nullptr));
  EXPECT_TRUE(drawn) << "orange " << pixels_of_colour(shot, kOrange) << ", red " << pixels_of_colour(shot, kRed)
                     << "; see " << artefact << "\n" << app.err();
  g_object_unref(shot);
}

// A change the window cannot save, as a person meets it: while another Tarvo process holds
// the state file's lock, having taken it once the window was up, the user sets a shared
// folder red in the overview. Once the program has waited its 10 s for the lock, the notice
// stands below the title bar (its frame in the theme's red), and it stays there on the menu
// page the user goes to with Alt+M. Once the lock is free, the next pass writes the red and
// the notice goes. Two screenshots.
TEST_F(DesktopApp, TheNoticeOfAnUnsavedChangeStaysOnTheMenuPage) {
  const fs::path shared = home_ / "Ablage";
  Launch* started = nullptr;
  std::unique_ptr<Looks> looks;
  ASSERT_NO_FATAL_FAILURE(start_with_orange_share(shared, started, looks));
  Launch& app = *started;
  Looks& look = *looks;
  // The notice's frame: the theme's red in the rows right below the title bar, where
  // neither the files' toolbar nor the menu page draws any.
  constexpr int kTitleBar = 48, kBandEnd = 110;
  auto notice_shown = [&] { return centre_of_colour(look.shot, kRed, kTitleBar, kBandEnd).has_value(); };

  // The folder's orange square, then its popup's red option.
  std::optional<std::pair<int, int>> square;
  ASSERT_TRUE(look.until([&] { return (square = centre_of_colour(look.shot, kOrange, kBelowTitleBar)).has_value(); }))
      << app.err();
  // Another Tarvo process takes the lock and hangs, as the user works.
  auto held = std::make_unique<tarvo::testing::StateLockHeldElsewhere>(app_data().string());
  click_at(look.window, square->first, square->second);
  std::optional<std::pair<int, int>> red_option;
  ASSERT_TRUE(look.until([&] { return (red_option = square_of_colour(look.shot, kRed, kBelowTitleBar)).has_value(); }))
      << "no level popup\n" << app.err();
  click_at(look.window, red_option->first, red_option->second);

  // The row keeps the level an AI still gets, orange, until the red is written.
  const bool in_files = look.until(notice_shown);
  fs::path files = fs::path(TARVO_ARTEFACT_DIR) / "save-notice-real-files.png";
  EXPECT_TRUE(gdk_pixbuf_save(look.shot, files.c_str(), "png", nullptr, nullptr));
  ASSERT_TRUE(in_files) << "no notice; see " << files << "\n" << app.err();

  // The menu page: the folder's row with its square is gone, the notice stays.
  press_keys({XK_Alt_L, XK_m});
  const bool on_menu = look.until([&] { return notice_shown() && !centre_of_colour(look.shot, kOrange, kBandEnd); });
  fs::path menu = fs::path(TARVO_ARTEFACT_DIR) / "save-notice-real-menu.png";
  EXPECT_TRUE(gdk_pixbuf_save(look.shot, menu.c_str(), "png", nullptr, nullptr));
  ASSERT_TRUE(on_menu) << "no notice on the menu page; see " << menu << "\n" << app.err();

  held.reset();
  EXPECT_TRUE(poll_until([&] {
    auto stored = tarvo::core::parse_json(read_text(state_file()));
    return stored.ok() && (*stored)["permissions"][shared.string()] == Json("red");
  })) << read_text(state_file()) << "\n" << app.err();
  EXPECT_TRUE(look.until([&] { return !notice_shown(); })) << app.err();
}

// A shared folder holding x.pem, as a person meets it: the folder opened with a click, the
// file's square red, its level popup saying why and refusing a change, nothing stored; and
// an AI's read of the same file refused. The page and the AI agree. Two screenshots.
TEST_F(DesktopApp, AProtectedFileIsRedInTheWindowItsPopupRefusesAndTheAiIsRefused) {
  OpenedFolder opened;
  ASSERT_NO_FATAL_FAILURE(open_protected_folder(opened, "main-page-protected-red.png"));
  Looks& look = *opened.looks;
  const std::pair<int, int> pem_square = opened.pem_square;
  const fs::path shared = home_ / "Ablage";

  // Its popup says why (the note on its pale red ground) and offers the levels dimmed.
  click_at(look.window, pem_square.first, pem_square.second);
  bool noted = look.until([&] { return pixels_of_colour(look.shot, kNoteGround) >= 300; });
  fs::path popup = fs::path(TARVO_ARTEFACT_DIR) / "main-page-protected-popup.png";
  EXPECT_TRUE(gdk_pixbuf_save(look.shot, popup.c_str(), "png", nullptr, nullptr));
  ASSERT_TRUE(noted) << "no refusal note; see " << popup;

  // The active option is the red one; the next square below it in its column is yellow.
  // Choosing yellow is refused with a notice (the toast at the bottom).
  // The popup may still be fading in when its note shows: its squares take their colour once it stands.
  std::optional<std::pair<int, int>> red_option;
  const bool standing = look.until([&] { return (red_option = square_of_colour(look.shot, kRed, pem_square.second + 12)).has_value(); });
  EXPECT_TRUE(gdk_pixbuf_save(look.shot, popup.c_str(), "png", nullptr, nullptr));
  ASSERT_TRUE(standing) << "see " << popup;
  std::vector<int> options = coloured_runs_below(look.shot, red_option->first - 6, red_option->second + 10);
  ASSERT_FALSE(options.empty()) << "see " << popup;
  const int height = gdk_pixbuf_get_height(look.shot);
  const int toast_before = dark_pixels_below(look.shot, height - 90);
  click_at(look.window, red_option->first, options.front());
  bool notice = look.until([&] { return dark_pixels_below(look.shot, height - 90) > toast_before + 1500; });
  fs::path refused = fs::path(TARVO_ARTEFACT_DIR) / "main-page-protected-refused.png";
  EXPECT_TRUE(gdk_pixbuf_save(look.shot, refused.c_str(), "png", nullptr, nullptr));
  EXPECT_TRUE(notice) << "no refusal notice; see " << refused;
  EXPECT_EQ(tarvo::core::parse_json(read_text(state_file())).value()["permissions"],
            (Json{{shared.string(), "orange"}}));

  // The AI is refused the same file and reads its neighbour.
  auto call = [](int id, const fs::path& path) {
    return tarvo::core::to_compact_json(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
                                             {"params", {{"name", "tarvo_read_file"}, {"arguments", {{"path", path.string()}}}}}});
  };
  const std::string lines =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
      "\n" R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" + call(2, shared / "x.pem") + "\n" +
      call(3, shared / "notiz.txt") + "\n";
  fs::path input = home_ / "mcp-read.txt", output = home_ / "mcp-answers.txt";
  std::ofstream(input, std::ios::binary) << lines;
  Launch& server = start({"--mcp", "--ki=claude"}, input, output);
  ASSERT_TRUE(poll_until([&] { return server.exited(); })) << server.err();
  std::map<int, std::string> answers;
  std::istringstream out(read_text(output));
  for (std::string line; std::getline(out, line);) {
    auto answer = tarvo::core::parse_json(line);
    if (!answer.ok() || !(*answer)["result"].contains("content")) continue;
    answers[(*answer)["id"].get<int>()] = (*answer)["result"]["content"][0]["text"].get<std::string>();
  }
  EXPECT_EQ(answers[2], "⚠ Zugriff verweigert (rot).") << read_text(output);
  EXPECT_NE(answers[3].find("darf gelesen werden"), std::string::npos) << read_text(output);
}

// The page's web process ends while a folder is open (a crash in the software renderer
// once ended it during a right click, and the window stayed grey for good, deaf to clicks):
// the window draws the page again, in the same folder, says so once on stderr, and answers
// a click. The window after the recovery is kept as a screenshot.
TEST_F(DesktopApp, AfterItsWebProcessEndedTheWindowDrawsThePageAgainAndAnswersAClick) {
  OpenedFolder opened;
  ASSERT_NO_FATAL_FAILURE(open_protected_folder(opened, "desktop-app-folder-open.png"));
  Launch& app = *opened.app;
  Looks& look = *opened.looks;

  std::vector<pid_t> web;
  ASSERT_TRUE(poll_until([&] { return (web = tarvo::testing::web_processes_of(app.pid)).size() == 1; }))
      << web.size() << " web processes";
  ASSERT_EQ(kill(web.front(), SIGKILL), 0);
  const std::string line = "[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt) - Seite wird neu geladen.\n";
  ASSERT_TRUE(poll_until([&] { return app.err().find(line) != std::string::npos; })) << app.err();

  // Back in the folder: a click on x.pem's square opens its popup. A click that comes while
  // the page is still loading is lost, so it is repeated now and then until the popup shows.
  int looks = 0;
  bool answered = look.until([&] {
    std::optional<std::pair<int, int>> square = square_of_colour(look.shot, kRed, kBelowTitleBar);
    if (pixels_of_colour(look.shot, kNoteGround) >= 300) return true;
    if (square.has_value() && looks++ % 25 == 0) click_at(look.window, square->first, square->second);
    return false;
  });
  fs::path artefact = fs::path(TARVO_ARTEFACT_DIR) / "desktop-app-after-web-process-end.png";
  ASSERT_NE(look.shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(look.shot, artefact.c_str(), "png", nullptr, nullptr));
  EXPECT_TRUE(answered) << "no popup after the click; see " << artefact << "\n" << app.err();
  EXPECT_FALSE(app.exited()) << app.err();
  const std::string err = app.err();
  EXPECT_EQ(err.find(line), err.rfind(line)) << "said more than once:\n" << err;
}

// "Beenden" from the tray while the window owes a save: the app does not end at once but
// tries the save once more and asks; quitting from the question ends it with 0, and the loss
// stands on stderr and in the activity log, naming the file and its level. The question is
// kept as a screenshot.
TEST_F(DesktopApp, QuittingWithASaveOwedAsksFirstAndRecordsTheLoss) {
  OwedRed owed;
  ASSERT_NO_FATAL_FAILURE(set_red_while_unlockable(owed));
  Launch& app = *owed.app;
  Looks& look = *owed.looks;

  std::optional<std::pair<int, int>> quit_button;
  ASSERT_NO_FATAL_FAILURE(ask_to_quit(owed, quit_button, "desktop-app-quit-owed.png"));
  click_at(look.window, quit_button->first, quit_button->second);
  ASSERT_TRUE(poll_until([&] { return app.exited(); })) << app.err();
  EXPECT_EQ(*app.exit_code, 0);
  expect_lost(owed);
}

// The window cannot answer: SIGTERM (a logout, a shutdown) asks nobody, and a web process
// stopped (SIGSTOP) does not hear "Beenden". Either way the app sends the change it kept once
// more, fails (the lock still cannot be taken), records the loss naming the file, and ends
// by itself within its bounds.
TEST_F(DesktopApp, WhereTheWindowCannotAnswerTheAppRecordsTheLossAndEndsByItself) {
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "web process stopped, then Beenden" : "SIGTERM");
    OwedRed owed;
    ASSERT_NO_FATAL_FAILURE(set_red_while_unlockable(owed));
    Launch& app = *owed.app;
    std::vector<pid_t> web;
    if (stopped) {
      ASSERT_TRUE(poll_until([&] { return (web = tarvo::testing::web_processes_of(app.pid)).size() == 1; }));
      ASSERT_EQ(kill(web.front(), SIGSTOP), 0);
      ASSERT_TRUE(click_tray_item(owed.tray, "Beenden"));
    } else {
      ASSERT_EQ(kill(app.pid, SIGTERM), 0);
    }
    const bool ended = poll_until([&] { return app.exited(); });
    for (pid_t pid : web) kill(pid, SIGKILL);
    ASSERT_TRUE(ended) << app.err();
    EXPECT_EQ(*app.exit_code, 0);
    expect_lost(owed);
    stop_all();
  }
}

// The web process is killed while the save is owed: the page loaded again takes the change
// back from the app, shows its notice again and sends it; once the lock can be taken the file
// holds the red. The page after the reload is kept as a screenshot.
TEST_F(DesktopApp, APageLoadedAgainAfterItsWebProcessEndedTakesTheOwedChangeBackAndWritesIt) {
  OwedRed owed;
  ASSERT_NO_FATAL_FAILURE(set_red_while_unlockable(owed));
  Launch& app = *owed.app;
  Looks& look = *owed.looks;
  std::vector<pid_t> web;
  ASSERT_TRUE(poll_until([&] { return (web = tarvo::testing::web_processes_of(app.pid)).size() == 1; }));
  ASSERT_EQ(kill(web.front(), SIGKILL), 0);
  const std::string line = "[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt) - Seite wird neu geladen.\n";
  ASSERT_TRUE(poll_until([&] { return app.err().find(line) != std::string::npos; })) << app.err();
  std::vector<pid_t> again;
  ASSERT_TRUE(poll_until([&] {
    again = tarvo::testing::web_processes_of(app.pid);
    return again.size() == 1 && again.front() != web.front();
  })) << app.err();
  bool noticed = look.until([&] { return solid_block_of_colour(look.shot, kRed, 400, 1).has_value(); });
  fs::path artefact = fs::path(TARVO_ARTEFACT_DIR) / "desktop-app-owed-after-reload.png";
  if (look.shot != nullptr) EXPECT_TRUE(gdk_pixbuf_save(look.shot, artefact.c_str(), "png", nullptr, nullptr));
  EXPECT_TRUE(noticed) << "no notice after the reload; see " << artefact << "\n" << app.err();
  EXPECT_EQ(stored_level(owed.secret), "orange");

  fs::remove(app_data() / "tarvo-state.lock");
  EXPECT_TRUE(poll_until([&] { return stored_level(owed.secret) == "red"; }, 60)) << app.err();
  EXPECT_EQ(app.err().find("[TARVO SAVE]"), std::string::npos) << app.err();
}

// "Warten und weiter versuchen": the user still asked to quit. Once the lock can be taken the
// window's next try writes the change, and the app ends with 0, nothing lost.
TEST_F(DesktopApp, WaitingAfterBeendenQuitsOnceTheChangeIsWritten) {
  OwedRed owed;
  ASSERT_NO_FATAL_FAILURE(set_red_while_unlockable(owed));
  Launch& app = *owed.app;
  Looks& look = *owed.looks;
  std::optional<std::pair<int, int>> quit_button;
  ASSERT_NO_FATAL_FAILURE(ask_to_quit(owed, quit_button, "desktop-app-quit-wait.png"));
  // The question's first button, "Warten und weiter versuchen", has the focus: Enter waits.
  move_pointer_to(look.window, quit_button->first, quit_button->second - 60);
  press_keys({XK_Return});
  ASSERT_TRUE(look.until([&] { return !solid_block_of_colour(look.shot, kRed, 100, 5).has_value(); })) << app.err();
  EXPECT_FALSE(app.exited()) << app.err();

  fs::remove(app_data() / "tarvo-state.lock");
  ASSERT_TRUE(poll_until([&] { return app.exited(); }, 60)) << app.err();
  EXPECT_EQ(*app.exit_code, 0);
  EXPECT_EQ(stored_level(owed.secret), "red");
  EXPECT_EQ(app.err().find("[TARVO SAVE]"), std::string::npos) << app.err();
}

TEST_F(DesktopApp, ADeleteRequestFromAnAiOpensThePopupAndConfirmingDeletesTheFile) {
  fs::path shared = home_ / "Geteilt";
  fs::create_directories(shared);
  fs::path target = shared / "entwurf.txt";
  std::ofstream(target) << "weg damit";
  Json state = {
      {"items", Json::array({{{"type", "folder"}, {"name", "Geteilt"}, {"path", shared.string()}, {"kiActive", true}}})},
      {"permissions", {{shared.string(), "green"}}},
  };
  write_state(tarvo::core::to_compact_json(state));

  // An AI client's server, fed three lines and then the end of its input.
  Json call = {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"},
               {"params", {{"name", "tarvo_delete_file"}, {"arguments", {{"path", target.string()}}}}}};
  const std::string lines =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
      "\n" R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" + tarvo::core::to_compact_json(call) + "\n";
  fs::path input = home_ / "mcp-input.txt";
  std::ofstream(input, std::ios::binary) << lines;
  Launch& server = start({"--mcp", "--ki=claude"}, input);
  ASSERT_TRUE(poll_until([&] { return server.exited(); })) << server.err();
  EXPECT_EQ(*server.exit_code, 0) << server.err();

  std::smatch spawned;
  std::string debug_log = read_text(app_data() / "popup-debug.log");
  ASSERT_TRUE(std::regex_search(debug_log, spawned, std::regex(R"(spawned ok, child pid=(\d+))"))) << debug_log;
  long popup_pid = std::stol(spawned[1]);
  popups_.push_back(popup_pid);
  Window window = 0;
  GdkPixbuf* look = first_look(popup_pid, [&] { return process_gone(popup_pid); }, window);
  ASSERT_NE(window, 0u) << debug_log;
  EXPECT_TRUE(on_screen(window)) << "the popup was mapped beside the screen first";
  ASSERT_NE(look, nullptr);
  fs::path first_artefact = fs::path(TARVO_ARTEFACT_DIR) / "delete-popup-first-frame.png";
  EXPECT_TRUE(gdk_pixbuf_save(look, first_artefact.c_str(), "png", nullptr, nullptr));
  EXPECT_NE(painted_screenshot_of(look), nullptr) << "the popup's first look is blank; see " << first_artefact;
  g_object_unref(look);

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(xdisplay(), window, &attributes));
  EXPECT_EQ(attributes.width, 380);
  EXPECT_EQ(attributes.height, 220);
  EXPECT_TRUE(keeps_above(window));
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(xdisplay(), window, DefaultRootWindow(xdisplay()), 0, 0, &x, &y, &child);
  EXPECT_NEAR(x, (1600 - 380) / 2, 2);  // centred on the 1600×1000 screen
  EXPECT_NEAR(y, (1000 - 220) / 2, 2);

  // The confirm button is the red block of the action row.
  constexpr guint32 kConfirmRed = 0xd13438;
  GdkPixbuf* shot = nullptr;
  std::optional<std::pair<int, int>> button;
  bool drawn = poll_until([&] {
    if (shot != nullptr) g_object_unref(shot);
    shot = painted_screenshot(window);
    return shot != nullptr && (button = centre_of_colour(shot, kConfirmRed, 220 - 48)).has_value();
  });
  ASSERT_NE(shot, nullptr);
  fs::path artefact = fs::path(TARVO_ARTEFACT_DIR) / "delete-popup.png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, artefact.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
  ASSERT_TRUE(drawn) << "no confirm button; see " << artefact;
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::exists(app_data() / "tarvo-popup.lock"));

  click_at(window, button->first, button->second);
  EXPECT_TRUE(poll_until([&] { return !fs::exists(target); })) << read_text(app_data() / "popup-debug.log");
  // The decision is logged just after the removal.
  std::string decisions;
  EXPECT_TRUE(poll_until([&] {
    decisions = read_text(app_data() / "delete-log.txt");
    return decisions.find("GELOESCHT | " + target.string()) != std::string::npos;
  })) << decisions;
  // After the last request the window closes itself (2 s) and the process ends.
  EXPECT_TRUE(poll_until([&] { return shown_window_of(popup_pid) == 0 && process_gone(popup_pid); }));
  EXPECT_FALSE(fs::exists(app_data() / "tarvo-popup.lock"));
  debug_log = read_text(app_data() / "popup-debug.log");
  EXPECT_NE(debug_log.find("Popup-Fenster: build ok"), std::string::npos) << debug_log;
  EXPECT_NE(debug_log.find("===== POPUP-MODUS Ende ====="), std::string::npos) << debug_log;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("TARVO_BINARY") == nullptr || !gtk_init_check(&argc, &argv) || bus() == nullptr) {
    std::fprintf(stderr, "needs TARVO_BINARY, a display and a session bus\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
