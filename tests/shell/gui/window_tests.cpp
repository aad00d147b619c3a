// The real shell window under a virtual display: this program loads the shell module the
// way tarvo does (its core and platform functions resolve against this executable) and
// opens the shell with the test pages. The window is created hidden; the test shows it,
// checks its size and minimum, lets the test page exercise the bridge, the policy and
// its storage across a restart (a second process), keeps a screenshot, and checks that
// navigation never leaves the embedded pages. Its pages' web processes are ended from
// outside, as a crash ends them, and come back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/json.h"
#include "platform/module_loader.h"
#include "shell/module_api.h"
#include "tests/support/child_processes.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

// X11 after everything else: its macros (None, Bool, Status) clash with other headers.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace tarvo::testing {
shell::PageSet shell_test_pages();
}

namespace {

using tarvo::core::Json;
using tarvo::shell::ShellModule;
using tarvo::shell::ShellSession;

const ShellModule* load_module(std::string& error) {
  auto module = tarvo::platform::load_module(TARVO_SHELL_MODULE);
  auto entry = module ? module->function(tarvo::shell::kShellModuleEntry) : tarvo::Result<void*>(tarvo::Error(module.error()));
  if (!entry) {
    error = entry.error();
    return nullptr;
  }
  return reinterpret_cast<const ShellModule* (*)()>(*entry)();
}

// Runs the GTK main loop until `done`, or until `seconds` (as on a quiet machine, stretched
// by the load) pass; false on time-out.
bool pump_until(const std::function<bool()>& done, double seconds = 30) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(tarvo::testing::patience(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

// Handles what the display has sent so far, after the server has seen every request.
void pump_pending(Display* x) {
  XSync(x, False);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The page's answer to `script` as text ("" when it failed or never came). The outcome
// lives on the heap, shared with the callback: an answer that comes after this has given
// up lands there, not in a returned stack frame.
std::string evaluate(WebKitWebView* view, const std::string& script) {
  struct Outcome {
    bool done = false;
    std::string text;
  };
  auto outcome = std::make_shared<Outcome>();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> held(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& outcome = **held;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value != nullptr) {
          gchar* text = jsc_value_to_string(value);
          outcome.text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        outcome.done = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  pump_until([&] { return outcome->done; });
  return outcome->done ? outcome->text : "";
}

struct Opened {
  const ShellModule* module = nullptr;
  ShellSession* session = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

// `page` of the test pages, or with `own_pages` the module's own pages (the main page).
Opened open_page(const std::string& page, bool own_pages = false) {
  Opened out;
  std::string error;
  out.module = load_module(error);
  if (out.module == nullptr) {
    ADD_FAILURE() << error;
    return out;
  }
  tarvo::shell::ShellSessionOptions options;
  if (!own_pages) options.pages = tarvo::testing::shell_test_pages();
  options.start_page = page;
  out.session = out.module->open_session(options, error);
  if (out.session == nullptr) {
    ADD_FAILURE() << error;
    return out;
  }
  out.window = static_cast<GtkWindow*>(out.module->session_window(out.session, "main"));
  out.view = static_cast<WebKitWebView*>(out.module->session_view(out.session, "main"));
  return out;
}

bool page_done(WebKitWebView* view) { return evaluate(view, "window.__done === true") == "true"; }

// True once `token` is in a file of the web view's local storage. WebKit's network process
// writes a page's storage to its database some time after setItem; a process that ends
// before that loses the value, which on a loaded machine takes long enough to be seen.
bool token_on_disk(const std::string& token) {
  auto app_data = tarvo::core::app_data_dir();
  if (!app_data) return false;
  std::string wanted;  // a stored value is UTF-16, little-endian
  for (char c : token) wanted += {c, '\0'};
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(*app_data + "/webview/data/localstorage", error)) {
    std::ifstream in(file.path(), std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}).find(wanted) != std::string::npos) return true;
  }
  return false;
}

// The child process of the restart check: writes the token into the page's storage and,
// once it is on disk, ends at once, as a killed or crashed desktop app would.
int write_storage_child(const std::string& token) {
  Opened opened = open_page("test.html?mode=write&token=" + token);
  if (opened.view == nullptr || !pump_until([&] { return page_done(opened.view); })) return 3;
  if (evaluate(opened.view, "JSON.stringify(window.__results)").find("\"written\":true") == std::string::npos) return 4;
  _exit(pump_until([&] { return token_on_disk(token); }) ? 0 : 5);
}

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("tarvo-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "config");
    setenv("APPDATA", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
    // A stand-in for xdg-open that notes what it was asked to open, and says as xdg-open
    // does (exit code 3) that no program takes an address with "kein-browser" in it.
    std::filesystem::create_directories(root_ / "bin");
    std::ofstream(root_ / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$APPDATA/opened.txt\"\ncase \"$1\" in *kein-browser*) exit 3;; esac\n";
    std::filesystem::permissions(root_ / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", ((root_ / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
  }

  std::string opened_addresses() const {
    std::ifstream in(root_ / "opened.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The main page in a shown window over a stored state of `state_json`.
  Opened open_main_window(const std::string& state_json) {
    std::filesystem::create_directories(root_ / "studio.velmar.zub");
    std::ofstream(root_ / "studio.velmar.zub" / "tarvo-state.json") << state_json;
    Opened opened = open_page("", true);
    if (opened.window != nullptr) gtk_widget_show(GTK_WIDGET(opened.window));
    return opened;
  }

  std::filesystem::path root_;
};

TEST_F(ShellWindowTest, RealWindowServesTheBridgeAndThePolicy) {
  // First process: write the storage and end.
  std::string command = std::string("TARVO_WINDOW_CHILD=write:k3j9 ") + program_invocation_name;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the writing process failed (3: page unfinished, 4: nothing written, 5: never on disk): " << status;

  Opened opened = open_page("test.html?mode=check");
  ASSERT_NE(opened.window, nullptr);
  ASSERT_NE(opened.view, nullptr);
  // Created hidden: loading the page does not show it.
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(opened.view); }));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(opened.window)));
  EXPECT_STREQ(gtk_window_get_title(opened.window), "Tarvo");

  gtk_widget_show(GTK_WIDGET(opened.window));
  ASSERT_TRUE(pump_until([&] { return page_done(opened.view); }))
      << "the test page did not finish: " << evaluate(opened.view, "JSON.stringify(window.__results)");
  auto results = tarvo::core::parse_json(evaluate(opened.view, "JSON.stringify(window.__results)"));
  ASSERT_OK(results);
  const Json& r = *results;
  ASSERT_FALSE(r.contains("fault")) << r["fault"];

  EXPECT_EQ(r["bridge"], true);
  EXPECT_EQ(r["stored"], "k3j9") << "local storage did not survive the restart";
  EXPECT_EQ(r["size"], (Json{{"width", 920}, {"height", 620}}));
  // The policy: inline handlers and eval run, data: images show, other hosts are blocked.
  EXPECT_EQ(r["inlineHandler"], true);
  EXPECT_EQ(r["evalWorks"], true);
  EXPECT_EQ(r["dataImage"], true);
  EXPECT_EQ(r["foreignImageLoaded"], false);
  EXPECT_TRUE(r["foreignFetch"].is_string()) << "a fetch to another origin went through";
  Json violations = r["violations"];
  EXPECT_NE(std::find(violations.begin(), violations.end(), Json("img-src")), violations.end()) << violations;
  EXPECT_NE(std::find(violations.begin(), violations.end(), Json("connect-src")), violations.end()) << violations;
  EXPECT_EQ(r["missing"], (Json{{"status", 404}, {"length", 0}}));
  EXPECT_EQ(r["own"]["status"], 200);
  EXPECT_EQ(r["own"]["csp"],
            "default-src 'self' 'unsafe-inline' 'unsafe-eval'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
            "connect-src 'self' https://example.org; frame-src; style-src 'self' 'unsafe-inline'; img-src 'self' "
            "data:");
  // The bridge: commands, their rejections, the grant list, events.
  EXPECT_EQ(r["invoke"]["keep_days"], 0);
  EXPECT_EQ(r["unknown"], "Command Get_activity_log_config not found");
  EXPECT_EQ(r["missingArg"],
            "invalid args `enabled` for command `toggle_terminal_enabled`: command toggle_terminal_enabled missing "
            "required key enabled");
  EXPECT_EQ(r["openerFile"], "Nicht erlaubt: Adresse file:///etc/passwd passt zu keinem erlaubten Muster");
  EXPECT_EQ(r["openerNoBrowser"], "Oeffnen fehlgeschlagen: xdg-open endete mit Code 3");
  EXPECT_EQ(r["openerOpened"], nullptr);
  EXPECT_EQ(r["setTitle"], "Nicht erlaubt: window.set_title");
  EXPECT_EQ(r["updater"], "Nicht erlaubt: updater.check");
  EXPECT_EQ(r["label"], "main");
  EXPECT_EQ(r["toggle"], false);
  EXPECT_EQ(r["event"], false) << "the switch's event did not reach the page";
  EXPECT_EQ(r["windowOpen"], true) << "a page opened a second web view";

  // Size, centre and minimum (no window manager runs under Xvfb: GTK places the window).
  const auto view_size = [&] {
    return std::to_string(gtk_widget_get_allocated_width(GTK_WIDGET(opened.view))) + "x" +
           std::to_string(gtk_widget_get_allocated_height(GTK_WIDGET(opened.view)));
  };
  EXPECT_TRUE(pump_until([&] { return view_size() == "920x620"; }, 10)) << view_size();
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(opened.window, &x, &y);
  gtk_window_get_size(opened.window, &width, &height);
  GdkRectangle screen{};
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
  EXPECT_NEAR(x + width / 2, screen.width / 2, 16);
  EXPECT_NEAR(y + height / 2, screen.height / 2, 16);

  // What a person would see, kept as the run's artefact.
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, TARVO_ARTEFACT_DIR "/shell-window.png", "png", nullptr, nullptr));
  g_object_unref(shot);

  // Smaller than the minimum: the view stops at it.
  gtk_window_resize(opened.window, 200, 150);
  EXPECT_TRUE(pump_until([&] { return view_size() != "920x620"; }, 10)) << view_size();
  EXPECT_EQ(view_size(), "680x420");

  // Navigation away from the embedded pages never happens inside the web view: a link
  // the user follows (the test's script counts as a user's gesture) goes to the system's
  // opener. (The page's window.open above may have gone there too: WebKit lends the
  // gesture of the test's polling to the page's timers.)
  // The opener is called from the navigation's decision, which has refused it by then.
  evaluate(opened.view, "location.href = 'https://example.org/weg'; 1");
  EXPECT_TRUE(pump_until([&] { return opened_addresses().find("https://example.org/weg\n") != std::string::npos; }, 10));
  EXPECT_STREQ(webkit_web_view_get_uri(opened.view), "tarvo://localhost/test.html?mode=check");
  EXPECT_NE(opened_addresses().find("https://example.org/weg\n"), std::string::npos) << opened_addresses();

  opened.module->close_session(opened.session);
}

// The pickers of select_folder and select_files are the system's own dialogs, shown on
// the GTK thread over the main window; here the test plays the user's part.
GtkFileChooser* open_chooser() {
  GtkFileChooser* found = nullptr;
  pump_until(
      [&] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it != nullptr; it = it->next) {
          if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            found = GTK_FILE_CHOOSER(it->data);
          }
        }
        g_list_free(windows);
        return found != nullptr;
      },
      10);
  return found;
}

TEST_F(ShellWindowTest, PickersAndTheOpenerServeThePageCommands) {
  Opened opened = open_page("test.html?mode=write&token=pickers");
  ASSERT_NE(opened.view, nullptr);
  ASSERT_TRUE(pump_until([&] { return page_done(opened.view); }));
  std::filesystem::create_directories(root_ / "Daten");
  std::ofstream(root_ / "Daten" / "-n.txt") << "x";
  const auto answer = [&] { return evaluate(opened.view, "window.__picked === undefined ? '' : window.__picked"); };
  const std::string keep =
      ".then(v => window.__picked = JSON.stringify(v), e => window.__picked = 'error: ' + e); 1";

  evaluate(opened.view, "window.__picked = undefined; window.__TARVO__.core.invoke('select_folder')" + keep);
  GtkFileChooser* folder = open_chooser();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(folder), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(folder)), opened.window);
  gtk_file_chooser_select_filename(folder, (root_ / "Daten").c_str());
  // The picker lists the folder's parent first and selects it once the listing is in.
  const auto chosen = [&] {
    gchar* name = gtk_file_chooser_get_filename(folder);
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
  };
  ASSERT_TRUE(pump_until([&] { return chosen() == (root_ / "Daten").string(); }, 10)) << chosen();
  gtk_dialog_response(GTK_DIALOG(folder), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([&] { return !answer().empty(); }, 10));
  EXPECT_EQ(answer(), "\"" + (root_ / "Daten").string() + "\"");

  evaluate(opened.view, "window.__picked = undefined; window.__TARVO__.core.invoke('select_files')" + keep);
  GtkFileChooser* files = open_chooser();
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(files));
  gtk_dialog_response(GTK_DIALOG(files), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(pump_until([&] { return !answer().empty(); }, 10));
  EXPECT_EQ(answer(), "null");

  // open_file hands the path to xdg-open (the stand-in notes it) as its one argument.
  const std::string target = (root_ / "Daten" / "-n.txt").string();
  evaluate(opened.view, "window.__picked = undefined; window.__TARVO__.core.invoke('open_file', {path: " +
                            tarvo::core::to_compact_json(Json(target)) + "})" + keep);
  ASSERT_TRUE(pump_until([&] { return !answer().empty() && !opened_addresses().empty(); }, 10));
  EXPECT_EQ(answer(), "null");
  EXPECT_EQ(opened_addresses(), target + "\n");

  opened.module->close_session(opened.session);
}


// A real drag and drop under the virtual display: a second window plays the file manager
// and offers files as a list of file:// addresses; the pointer, driven through XTest,
// drags them onto the page. The page hears "over", "leave" and the drop with the paths.
TEST_F(ShellWindowTest, FilesDraggedFromOutsideArriveAsDropEvents) {
  std::filesystem::create_directories(root_ / "Ablage" / "Bericht.2024");
  std::ofstream(root_ / "Ablage" / "Grüße & mehr.txt") << "x";
  const std::vector<std::string> paths = {(root_ / "Ablage" / "Grüße & mehr.txt").string(),
                                          (root_ / "Ablage" / "Bericht.2024").string()};
  std::vector<std::string> uris;
  for (const std::string& path : paths) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    uris.push_back(uri);
    g_free(uri);
  }
  uris.push_back("https://example.org/nur-eine-adresse");  // no file: left out

  Opened opened = open_page("test.html?mode=write&token=drop");
  ASSERT_NE(opened.view, nullptr);
  gtk_widget_show(GTK_WIDGET(opened.window));
  ASSERT_TRUE(pump_until([&] { return page_done(opened.view); }));
  evaluate(opened.view,
           "window.__drops = []; Promise.all(['tarvo://file-drop-over', 'tarvo://file-drop-leave', 'tarvo://file-drop'].map("
           "(name) => window.__TARVO__.event.listen(name, (e) => window.__drops.push([name, e.payload]))))"
           ".then(() => { window.__listening = true; }); 1");
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "window.__listening === true") == "true"; }));

  GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(source), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(source), 200, 120);
  gtk_window_move(GTK_WINDOW(source), 10, 10);
  GtkWidget* handle = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(source), handle);
  GtkTargetEntry offered = {const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &offered, 1, GDK_ACTION_COPY);
  g_signal_connect(handle, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer list) {
                     std::vector<gchar*> texts;
                     for (const std::string& uri : *static_cast<std::vector<std::string>*>(list)) {
                       texts.push_back(const_cast<gchar*>(uri.c_str()));
                     }
                     texts.push_back(nullptr);
                     gtk_selection_data_set_uris(data, texts.data());
                   }),
                   &uris);
  bool pressed = false;
  bool dragging = false;
  g_signal_connect(handle, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer flag) {
                     *static_cast<bool*>(flag) = true;
                     return FALSE;
                   }),
                   &pressed);
  g_signal_connect(handle, "drag-begin",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer flag) { *static_cast<bool*>(flag) = true; }), &dragging);
  gtk_widget_show_all(source);
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(handle) && gdk_window_is_viewable(gtk_widget_get_window(handle)); }, 10));

  int view_x = 0, view_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(opened.view)), &view_x, &view_y);
  const int to_x = view_x + gtk_widget_get_allocated_width(GTK_WIDGET(opened.view)) / 2;
  const int to_y = view_y + gtk_widget_get_allocated_height(GTK_WIDGET(opened.view)) / 2;
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const auto pointer_to = [&](int px, int py) {
    XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
    pump_pending(x);
  };
  const auto drops = [&] { return evaluate(opened.view, "JSON.stringify(window.__drops)"); };
  pointer_to(110, 70);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  ASSERT_TRUE(pump_until([&] { pump_pending(x); return pressed; }, 10)) << "the source never felt the press";
  for (int step = 1; step <= 40; ++step) pointer_to(110 + (to_x - 110) * step / 40, 70 + (to_y - 70) * step / 40);
  // Released only once the page has heard the drag come over it.
  ASSERT_TRUE(pump_until([&] { pump_pending(x); return dragging && drops().find("tarvo://file-drop-over") != std::string::npos; }, 10))
      << "dragging " << dragging << ", heard " << drops();
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  ASSERT_TRUE(pump_until([&] { return drops().find("tarvo://file-drop\",") != std::string::npos; }, 10)) << drops();

  auto heard = tarvo::core::parse_json(drops());
  ASSERT_OK(heard);
  Json expected = Json::array({Json::array({"tarvo://file-drop-over", nullptr}),
                               Json::array({"tarvo://file-drop-leave", nullptr}),
                               Json::array({"tarvo://file-drop", Json(paths)})});
  EXPECT_EQ(*heard, expected);
  gtk_widget_destroy(source);
  opened.module->close_session(opened.session);
}

// The main page in the real window, right to left: WebKitGTK draws the menu page's scroll
// bar on its left side and then found the page as much too wide, with a horizontal bar
// below it (Chromium lays this out right, so the page tests cannot see it). The menu page
// scrolls up and down only. Kept as a screenshot for a look.
TEST_F(ShellWindowTest, TheArabicMenuPageScrollsOnlyUpAndDown) {
  Opened opened = open_main_window(R"({"firstStart":false,"items":[],"profile":{"sprache":"العربية"}})");
  ASSERT_NE(opened.view, nullptr);
  ASSERT_TRUE(pump_until([&] {
    return evaluate(opened.view, "window.tarvoStateLoaded === true && window._appLang === 'ar'") == "true";
  })) << "the page did not start in Arabic";
  // The terms' veil set aside, so the screenshot shows the menu page.
  evaluate(opened.view, "document.getElementById('_tarvo_consent_overlay')?.remove(); 1");
  evaluate(opened.view, "TarvoUI.switchTab('menue', false); 1");
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "!!document.querySelector('#kt-menu-view .kt-mv-grid')") == "true"; }));
  // The menu page fits a window of the smallest size; a spacer at its end makes it taller
  // than the window, the case in which the vertical bar shows. A rule of the page's style
  // rather than an element: the menu is drawn anew on a change of texts, which would take
  // an element away.
  evaluate(opened.view,
           "(() => { const s = document.createElement('style'); "
           "s.textContent = '#kt-menu-view::after { content: \"\"; display: block; flex: none; height: 900px; }'; "
           "document.head.appendChild(s); "
           "requestAnimationFrame(() => requestAnimationFrame(() => { window.__drawn = true; })); return 1; })()");
  // Drawn with the spacer, for the screenshot.
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "window.__drawn === true") == "true"; }));
  auto measured = tarvo::core::parse_json(evaluate(opened.view,
      "(() => { const v = document.getElementById('kt-menu-view'); "
      "return JSON.stringify({dir: document.documentElement.dir, sw: v.scrollWidth, cw: v.clientWidth, "
      "sh: v.scrollHeight, ch: v.clientHeight}); })()"));
  ASSERT_OK(measured);
  const Json& m = *measured;
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, TARVO_ARTEFACT_DIR "/shell-window-menu-ar.png", "png", nullptr, nullptr));
  g_object_unref(shot);
  EXPECT_EQ(m["dir"], "rtl");
  // The case in question: taller than the window, so the vertical bar shows.
  EXPECT_GT(m["sh"].get<int>(), m["ch"].get<int>()) << m;
  EXPECT_LE(m["sw"].get<int>(), m["cw"].get<int>()) << m;
  opened.module->close_session(opened.session);
}

// What this process writes to stderr while the object lives goes to a file: the shell's
// diagnostic lines.
class StderrToFile {
 public:
  explicit StderrToFile(std::filesystem::path file) : file_(std::move(file)) {
    std::fflush(stderr);
    saved_ = dup(2);
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrToFile() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

  std::string text() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // How often `line` stands in what was written.
  int count(const std::string& line) const {
    const std::string all = text();
    int found = 0;
    for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + line.size())) ++found;
    return found;
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// Ends the web process of the one page this process shows, as a crash would, once the page
// runs in it (WebKit gives up the whole program when a web process dies while it is still
// being started). The page is marked first, so that its fresh load can be told from it.
// False, with the failure noted, when there is not exactly one such process or the page
// does not answer.
bool end_web_process(WebKitWebView* view) {
  std::vector<pid_t> running;
  if (!pump_until([&] { return (running = tarvo::testing::web_processes_of(getpid())).size() == 1; })) {
    ADD_FAILURE() << running.size() << " web processes instead of one";
    return false;
  }
  if (evaluate(view, "window.__before = true; 1") != "1") {
    ADD_FAILURE() << "the page does not answer";
    return false;
  }
  return kill(running.front(), SIGKILL) == 0;
}

// The page has been loaded afresh since end_web_process and `drawn` holds in it.
bool fresh_page(WebKitWebView* view, const std::string& drawn) {
  return evaluate(view, "window.__before === undefined && (" + drawn + ")") == "true";
}

// The question a window puts after repeated ends, once it is on the screen; null until then.
GtkMessageDialog* open_question() {
  GtkMessageDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) found = GTK_MESSAGE_DIALOG(it->data);
  }
  g_list_free(windows);
  return found;
}

void collect_buttons(GtkWidget* widget, gpointer out) {
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) != nullptr) {
    static_cast<std::vector<GtkButton*>*>(out)->push_back(GTK_BUTTON(widget));
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), collect_buttons, out);
  }
}

// The question's sentence and its buttons' labels in their order.
std::pair<std::string, std::vector<std::string>> question_texts(GtkMessageDialog* question, std::vector<GtkButton*>& buttons) {
  buttons.clear();
  collect_buttons(GTK_WIDGET(question), &buttons);
  gchar* text = nullptr;
  g_object_get(question, "text", &text, nullptr);
  std::pair<std::string, std::vector<std::string>> out{text != nullptr ? text : "", {}};
  g_free(text);
  for (GtkButton* button : buttons) out.second.push_back(gtk_button_get_label(button));
  return out;
}

GtkButton* button_labelled(const std::vector<GtkButton*>& buttons, const std::string& label) {
  for (GtkButton* button : buttons) {
    if (label == gtk_button_get_label(button)) return button;
  }
  return nullptr;
}

// The page's web process ends from outside (a crash in the software renderer ended it so,
// and left the window grey for good): the window loads its page again, which answers the
// bridge, and says so once on stderr. The third end within a minute is put to the person
// instead, in the page language (German without a state file); "Neu laden" brings the page
// back and starts the count anew, "Beenden" ends the window (a session without the desktop
// app's quit).
TEST_F(ShellWindowTest, AnEndedWebProcessLoadsThePageAgainAndRepeatedEndsAsk) {
  StderrToFile err(root_ / "stderr.txt");
  Opened opened = open_page("test.html?mode=write&token=ends");
  ASSERT_NE(opened.view, nullptr);
  gtk_widget_show(GTK_WIDGET(opened.window));
  ASSERT_TRUE(pump_until([&] { return page_done(opened.view); }));
  const std::string reloaded =
      "[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt) - Seite wird neu geladen.\n";
  const std::string asked = "[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt), 3-mal in einer Minute - "
                            "Nachfrage: neu laden oder beenden.\n";

  using Clock = std::chrono::steady_clock;
  // Ends the page's web process, `at` noting when, until the window asks or, with
  // `until_back`, until the page is back once.
  std::vector<Clock::time_point> at;
  GtkMessageDialog* question = nullptr;
  const auto end_until = [&](bool until_back) {
    while (question == nullptr && at.size() < 12) {
      if (!end_web_process(opened.view)) return;
      at.push_back(Clock::now());
      bool back = false;
      if (!pump_until([&] {
            return (question = open_question()) != nullptr || (back = fresh_page(opened.view, "window.__done === true"));
          })) {
        ADD_FAILURE() << "neither the page came back nor a question; stderr:\n" << err.text();
        return;
      }
      if (back && until_back) return;
    }
  };
  // Three ends within the minute ask at the third. On a machine so busy that three loads of
  // the page take longer, a later end is the third within a minute.
  const auto asked_at_third = [&] {
    return at.size() == 3 || (at.size() > 3 && at[2] - at[0] > std::chrono::seconds(50));
  };

  end_until(true);
  ASSERT_EQ(question, nullptr);
  EXPECT_EQ(err.count(reloaded), 1) << err.text();
  evaluate(opened.view,
           "window.__answer = undefined; window.__TARVO__.core.invoke('get_activity_log_config')"
           ".then(c => { window.__answer = 'keep_days ' + c.keep_days; }, e => { window.__answer = 'error ' + e; }); 1");
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "window.__answer || ''") != ""; }));
  EXPECT_EQ(evaluate(opened.view, "window.__answer"), "keep_days 0");

  end_until(false);
  ASSERT_NE(question, nullptr) << err.text();
  EXPECT_TRUE(asked_at_third()) << at.size() << " ends";
  std::vector<GtkButton*> buttons;
  EXPECT_EQ(question_texts(question, buttons),
            (std::pair<std::string, std::vector<std::string>>{
                "Der Inhalt des Tarvo-Fensters ist innerhalb einer Minute mehrmals abgestürzt.", {"Beenden", "Neu laden"}}));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(question)), opened.window);
  EXPECT_EQ(err.count(asked), 1) << err.text();
  // The question over its grey window, kept for a look.
  if (pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(question)); }, 10)) {
    pump_pending(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (shot != nullptr) {
      EXPECT_TRUE(gdk_pixbuf_save(shot, TARVO_ARTEFACT_DIR "/shell-window-question.png", "png", nullptr, nullptr));
      g_object_unref(shot);
    }
  }
  EXPECT_EQ(err.count(reloaded), static_cast<int>(at.size()) - 1) << err.text();

  ASSERT_NE(button_labelled(buttons, "Neu laden"), nullptr);
  gtk_button_clicked(button_labelled(buttons, "Neu laden"));
  EXPECT_EQ(open_question(), nullptr);
  ASSERT_TRUE(pump_until([&] { return fresh_page(opened.view, "window.__done === true"); })) << err.text();

  // Counted anew: two ends are loaded again, the third asks; "Beenden" ends the window.
  at.clear();
  question = nullptr;
  end_until(false);
  ASSERT_NE(question, nullptr) << err.text();
  EXPECT_TRUE(asked_at_third()) << at.size() << " ends";
  EXPECT_EQ(err.count(asked), 2) << err.text();
  question_texts(question, buttons);
  ASSERT_NE(button_labelled(buttons, "Beenden"), nullptr);
  gtk_button_clicked(button_labelled(buttons, "Beenden"));
  EXPECT_TRUE(pump_until([&] { return opened.module->session_window(opened.session, "main") == nullptr; }));
  EXPECT_EQ(open_question(), nullptr);
  opened.module->close_session(opened.session);
}

// The main page after its web process ended: it comes back with the shares and levels of
// the state file and in the folder that was open, which the page keeps only for its window;
// a new window opens on the overview.
TEST_F(ShellWindowTest, TheMainPageComesBackInTheOpenFolderAfterItsWebProcessEnded) {
  StderrToFile err(root_ / "stderr.txt");
  const std::filesystem::path shared = root_ / "Ablage";
  std::filesystem::create_directories(shared / "Unter");
  std::ofstream(shared / "Unter" / "brief.txt") << "x";
  Json state = {
      {"items", Json::array({{{"type", "folder"}, {"name", "Ablage"}, {"path", shared.string()}, {"kiActive", true}}})},
      {"permissions", {{shared.string(), "orange"}}},
      {"firstStart", false},
      {"profile", {{"_termsVersion", "2.9"}, {"_termsAcceptedAt", "2026-12-01T09:00:00.000Z"}}},
  };
  std::filesystem::create_directories(root_ / "studio.velmar.zub");
  std::ofstream(root_ / "studio.velmar.zub" / "tarvo-state.json") << tarvo::core::to_compact_json(state);
  const std::string drawn = "document.documentElement.getAttribute('data-tarvo-drawn') === 'yes'";
  // Where the page stands: its view, the names it lists and the shared folder's level.
  const std::string where =
      "JSON.stringify([state.currentPath, Array.from(document.querySelectorAll('#content-area .fr-name'), (e) => tarvoHintOf(e)), "
      "state.permissions[" + tarvo::core::to_compact_json(Json(shared.string())) + "]])";

  Opened opened = open_page("", true);
  ASSERT_NE(opened.view, nullptr);
  gtk_widget_show(GTK_WIDGET(opened.window));
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, drawn) == "true"; }));
  EXPECT_EQ(evaluate(opened.view, where), R"([["Tarvo"],["Ablage"],"orange"])");
  evaluate(opened.view, "navigateTo(['Tarvo', 'Ablage', 'Unter']); 1");
  const std::string in_folder = R"([["Tarvo","Ablage","Unter"],["brief.txt"],"orange"])";
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, where) == in_folder; })) << evaluate(opened.view, where);

  ASSERT_TRUE(end_web_process(opened.view));
  ASSERT_TRUE(pump_until([&] { return fresh_page(opened.view, drawn); })) << err.text();
  EXPECT_EQ(evaluate(opened.view, where), in_folder);
  EXPECT_EQ(err.count("[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt) - Seite wird neu geladen.\n"), 1)
      << err.text();
  opened.module->close_session(opened.session);

  Opened again = open_page("", true);
  ASSERT_NE(again.view, nullptr);
  gtk_widget_show(GTK_WIDGET(again.window));
  ASSERT_TRUE(pump_until([&] { return evaluate(again.view, drawn) == "true"; }));
  EXPECT_EQ(evaluate(again.view, where), R"([["Tarvo"],["Ablage"],"orange"])");
  again.module->close_session(again.session);
}

// The terms gate in the real web view, on a first start: while it stands, Tab and
// Shift+Tab pressed on the keyboard go round its card, a press on a tab reaches nothing,
// and the power pill and the window buttons take a press (the close reaches the window)
// but neither the focus nor a key. WebKitGTK names Shift+Tab's key "Unidentified", which
// the page tests in Chromium never meet.
TEST_F(ShellWindowTest, TheTermsGateHoldsKeysAndLeavesTheWindowControlsToThePointerInTheRealWindow) {
  Opened opened = open_main_window(R"({"firstStart":false,"items":[]})");
  ASSERT_NE(opened.view, nullptr);
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "!!document.getElementById('_tarvo_consent_btn')") == "true"; }));
  gtk_widget_grab_focus(GTK_WIDGET(opened.view));
  const std::string focused =
      "(() => { const a = document.activeElement; return a === document.body ? 'nothing' : a.id || a.textContent.trim(); })()";
  EXPECT_EQ(evaluate(opened.view, focused), "_tarvo_consent_modal");
  evaluate(opened.view,
           "window.__reached = []; document.addEventListener('click', (e) => { const b = e.target.closest('button'); "
           "const bar = b && b.closest('.tb-controls'); "
           "window.__reached.push(!b ? 'none' : b.id || (bar ? 'window button ' + [...bar.children].indexOf(b) : 'a button')); "
           "}, true); 1");
  // A close asked for by the page is counted here and refused, so the window stays.
  int close_requests = 0;
  const auto count_close = +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    ++*static_cast<int*>(data);
    return TRUE;
  };
  gulong counting = g_signal_connect(opened.window, "delete-event", G_CALLBACK(count_close), &close_requests);

  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  int view_x = 0, view_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(opened.view)), &view_x, &view_y);
  const auto pointer_to = [&](int px, int py) {
    XTestFakeMotionEvent(x, -1, view_x + px, view_y + py, CurrentTime);
    pump_pending(x);
  };
  // Keys go to the window under the pointer (the virtual display has no window manager).
  pointer_to(400, 300);
  const auto press = [&](KeySym key, bool shift) {
    const KeyCode shift_key = XKeysymToKeycode(x, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(x, key);
    if (shift) XTestFakeKeyEvent(x, shift_key, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(x, shift_key, False, CurrentTime);
    pump_pending(x);
  };
  struct Row {
    const char* from;  // puts the focus where the key is pressed
    bool shift;
    const char* to;
  };
  const Row rows[] = {
      {"document.getElementById('_tarvo_consent_btn').focus()", false, "↗ Nutzungsbedingungen (AGB)"},
      {"document.querySelector('#_tarvo_consent_modal a').focus()", true, "_tarvo_consent_btn"},
      {"document.getElementById('_tarvo_consent_modal').focus()", true, "_tarvo_consent_btn"},
      {"document.getElementById('_tarvo_consent_cb').focus()", false, "Nutzungsbedingungen"},
      {"document.activeElement.blur()", false, "↗ Nutzungsbedingungen (AGB)"},
  };
  for (const Row& row : rows) {
    evaluate(opened.view, std::string(row.from) + "; 1");
    press(XK_Tab, row.shift);
    EXPECT_TRUE(pump_until([&] { return evaluate(opened.view, focused) == row.to; }, 10))
        << row.from << (row.shift ? ", Shift+Tab: " : ", Tab: ") << evaluate(opened.view, focused);
  }
  // The power pill and the window buttons take no focus.
  for (const char* control : {"#tb-power-btn", ".tb-ctrl.close"}) {
    EXPECT_EQ(evaluate(opened.view, std::string("document.querySelector('") + control + "').focus(); " + focused),
              "↗ Nutzungsbedingungen (AGB)")
        << control;
  }
  // What a press of the pointer in the middle of `selector` reaches: a button's id, or "none".
  const auto click = [&](const std::string& selector) -> std::string {
    evaluate(opened.view, "window.__reached = []; 1");
    auto middle = tarvo::core::parse_json(evaluate(opened.view,
        "(() => { const r = document.querySelector('" + selector + "').getBoundingClientRect(); "
        "return JSON.stringify([Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]); })()"));
    if (!middle) return "no such element";
    pointer_to((*middle)[0].get<int>(), (*middle)[1].get<int>());
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    pump_pending(x);
    pump_until([&] { return evaluate(opened.view, "window.__reached.length") == "1"; }, 10);
    return evaluate(opened.view, "window.__reached.join()");
  };
  // A click on a tab reaches nothing; the pill and the window buttons take it and do their
  // work (the close reaches the window), while the focus stays in the card and a key
  // pressed after the click (Enter would press a focused button again) reaches none of them.
  EXPECT_EQ(click("#kt-tab-apps"), "none");
  evaluate(opened.view, "document.getElementById('_tarvo_consent_modal').focus(); 1");
  struct Control {
    const char* selector;
    const char* reaches;
  };
  const Control controls[] = {
      {"#tb-power-btn", "tb-power-btn"},
      {".tb-controls > button:nth-child(2)", "window button 1"},
      {".tb-controls > button:nth-child(3)", "window button 2"},
      {".tb-ctrl.close", "window button 3"},
  };
  for (const Control& control : controls) {
    EXPECT_EQ(click(control.selector), control.reaches);
    EXPECT_EQ(evaluate(opened.view, focused), "_tarvo_consent_modal") << control.selector;
    evaluate(opened.view, "window.__reached = []; window.__keys = 0; "
                          "window.addEventListener('keyup', () => { window.__keys++; }, { capture: true, once: true }); 1");
    press(XK_Return, false);
    // Heard on the window's capture after the gate's own listener: the key has been dealt with.
    ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "window.__keys") == "1"; }, 10)) << control.selector;
    EXPECT_EQ(evaluate(opened.view, "window.__reached.join()"), "") << control.selector;
  }
  EXPECT_TRUE(pump_until([&] { return close_requests == 1; }, 10));
  const std::string pill_off = "document.getElementById('tb-power-btn').classList.contains('tarvo-off')";
  EXPECT_TRUE(pump_until([&] { return evaluate(opened.view, pill_off) == "true"; }, 10));

  evaluate(opened.view, "document.getElementById('_tarvo_consent_cb').click(); document.getElementById('_tarvo_consent_btn').click(); 1");
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "!document.getElementById('_tarvo_consent_overlay')") == "true"; }));
  EXPECT_EQ(click("#tb-power-btn"), "tb-power-btn");
  g_signal_handler_disconnect(opened.window, counting);
  opened.module->close_session(opened.session);
}

// The terms gate in Arabic in the real web view at the smallest window (WebKitGTK sets
// Arabic in taller fallback fonts than Chromium): the statement beside the tick box lies
// whole above the footer, each of its lines seen where it stands. Kept as a screenshot.
TEST_F(ShellWindowTest, TheArabicTermsStatementStandsWholeInTheSmallestWindow) {
  Opened opened = open_main_window(R"({"firstStart":false,"items":[],"profile":{"sprache":"العربية"}})");
  ASSERT_NE(opened.view, nullptr);
  gtk_window_resize(opened.window, 680, 420);
  ASSERT_TRUE(pump_until([&] {
    return evaluate(opened.view, "!!document.getElementById('_tarvo_consent_btn') && innerHeight <= 430") == "true";
  })) << evaluate(opened.view, "innerWidth + 'x' + innerHeight");
  evaluate(opened.view, "requestAnimationFrame(() => requestAnimationFrame(() => { window.__drawn = true; })); 1");
  ASSERT_TRUE(pump_until([&] { return evaluate(opened.view, "window.__drawn === true") == "true"; }));
  auto place = tarvo::core::parse_json(evaluate(opened.view,
      "(() => { const label = document.querySelector('label[for=\"_tarvo_consent_cb\"]'); "
      "const footer = document.getElementById('_tarvo_consent_btn').parentElement; "
      "const card = document.getElementById('_tarvo_consent_modal').getBoundingClientRect(); "
      "const range = document.createRange(); range.selectNodeContents(label); "
      "const lines = [...range.getClientRects()].filter((r) => r.width > 0); "
      "const box = label.getBoundingClientRect(); "
      "return JSON.stringify({dir: document.getElementById('_tarvo_consent_modal').dir, size: innerWidth + 'x' + innerHeight, "
      "lines: new Set(lines.map((r) => Math.round(r.y))).size, "
      "hidden: lines.filter((r) => !label.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2))).length, "
      "aboveFooter: box.bottom <= footer.getBoundingClientRect().top, "
      "footerWhole: footer.lastElementChild.getBoundingClientRect().bottom <= card.bottom && card.bottom <= innerHeight}); })()"));
  ASSERT_OK(place);
  const Json& p = *place;
  int view_x = 0, view_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(opened.view)), &view_x, &view_y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), view_x, view_y,
                                               gtk_widget_get_allocated_width(GTK_WIDGET(opened.view)),
                                               gtk_widget_get_allocated_height(GTK_WIDGET(opened.view)));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, TARVO_ARTEFACT_DIR "/shell-window-terms-ar.png", "png", nullptr, nullptr));
  g_object_unref(shot);
  EXPECT_EQ(p["dir"], "rtl");
  EXPECT_EQ(p["size"], "680x420");
  EXPECT_GE(p["lines"].get<int>(), 2) << p;
  EXPECT_EQ(p["hidden"], 0) << p;
  EXPECT_EQ(p["aboveFooter"], true) << p;
  EXPECT_EQ(p["footerWhole"], true) << p;
  opened.module->close_session(opened.session);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* child = std::getenv("TARVO_WINDOW_CHILD"); child != nullptr) {
    std::string what = child;
    unsetenv("TARVO_WINDOW_CHILD");
    if (what.rfind("write:", 0) == 0) return write_storage_child(what.substr(6));
    return 2;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
