#include "shell/internal/desktop_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/app_paths.h"
#include "core/ui_language.h"
#include "desktop/desktop_hooks.h"
#include "desktop/tarvo_switch.h"
#include "desktop/unsaved_at_quit.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/threads.h"
#include "shell/app_context.h"
#include "shell/desktop_start.h"
#include "shell/internal/gtk_file_pickers.h"
#include "shell/internal/icon.h"
#include "shell/internal/tray.h"
#include "shell/internal/webview_shell.h"
#include "shell/page_set.h"

namespace tarvo::shell {
namespace {

constexpr const char* kApplicationId = "studio.velmar.zub";
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The one desktop app of this process. Built before the main loop and touched afterwards
// only on the GTK thread; the two background threads reach the window through
// on_gtk_thread.
struct DesktopApp {
  std::vector<std::string> args;  // as started, the program path included
  core::KnowledgeDb knowledge;
  CommandEnv env;
  AppContext context;
  ShellSession* session = nullptr;
};

DesktopApp* g_app = nullptr;

GtkWindow* main_window() { return g_app->session ? shell_window(g_app->session, "main") : nullptr; }

// Show, optionally leave the minimised state, and take the focus; each result ignored.
// `startup_id` is the activation token of the start that asked, where there is one: on
// Wayland only a token lets a window take the focus, and even then the compositor decides.
// Raising and focusing wait until the window is on the screen with its page drawn.
void show_main_window(bool unminimise, const char* startup_id = nullptr) {
  if (main_window() == nullptr) return;
  std::string token = startup_id != nullptr ? startup_id : "";
  show_window(g_app->session, "main", [unminimise, token] {
    GtkWindow* window = main_window();
    if (window == nullptr) return;
    if (unminimise) gtk_window_deiconify(window);
    if (!token.empty()) gtk_window_set_startup_id(window, token.c_str());
    gtk_window_present(window);
  });
}

// After 2 s, or once the page has loaded when that takes longer: the window never shows
// before its page can draw its first frame.
void raise_main_window_later() {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  on_gtk_thread([] { when_page_loaded(g_app->session, "main", [] { show_main_window(false); }); });
}

[[noreturn]] void gui_lock_heartbeat() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    core::write_gui_lock();
  }
}

// The running instance hears a second start: its arguments and folder are not used.
void on_second_instance(GApplicationCommandLine* command_line) {
  const char* token = nullptr;
  if (GVariant* platform = g_application_command_line_get_platform_data(command_line)) {
    if (!g_variant_lookup(platform, "activation-token", "&s", &token)) {
      g_variant_lookup(platform, "desktop-startup-id", "&s", &token);
    }
    show_main_window(true, token);
    g_variant_unref(platform);
    return;
  }
  show_main_window(true);
}

// A close request on "main" hides it; the process and the tray live on.
gboolean on_main_window_event(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_widget_hide(window);
  return TRUE;
}

// At once: no window is closed and the shell is not taken down in order.
[[noreturn]] void end_now() {
  std::fflush(nullptr);
  std::_Exit(0);
}

// The window did not say within kQuitHeardWait that it heard the quit request (its web
// process stopped, or ended and not back yet): the program does not wait for it.
gboolean on_quit_unheard(gpointer) {
  desktop::end_unheard_quit();
  return G_SOURCE_REMOVE;
}

// SIGTERM (a logout, a shutdown, kill), heard in the main loop rather than in a handler
// that interrupts it: the owed save is tried once more and its loss recorded, the children
// are stopped, and the app ends as the tray's "quit" ends it.
gboolean on_terminate(gpointer) {
  platform::write_log_line("[TARVO] SIGTERM - Tarvo beendet sich.\n");
  desktop::end_on_signal();
  return G_SOURCE_REMOVE;
}

void on_tray_item(const std::string& id) {
  switch (on_tray_menu_event(id)) {
    case TrayOutcome::kShowWindow:
      show_main_window(false);
      break;
    case TrayOutcome::kQuit:
      end_now();
    case TrayOutcome::kAskWindow:
      // The window tries its save once more and asks the user when that fails: it must be
      // in sight.
      show_main_window(true);
      emit_to_pages(kQuitRequestedEvent, Json(nullptr));
      g_timeout_add(static_cast<guint>(desktop::kQuitHeardWait.count()), on_quit_unheard, nullptr);
      break;
    case TrayOutcome::kNothing:
      break;
  }
}

// The icon for the window, or null after its stderr line.
GdkPixbuf* decode_icon() {
  std::string error;
  GdkPixbuf* icon = decode_embedded_icon(error);
  if (icon == nullptr) platform::write_log_line("[TARVO] Could not load icon file: " + error + "\n");
  return icon;
}

// The tray names its image by file: the embedded PNG is laid down in the app-data folder
// as "tarvo-tray.png". Empty when that fails (the tray then takes a themed icon).
std::string tray_icon_folder() {
  auto dir = core::app_data_dir();
  if (!dir) return "";
  std::string folder = *dir + "/icons";
  std::span<const unsigned char> png = embedded_icon_png();
  if (!platform::create_directories(folder) ||
      !platform::replace_file_atomically(folder + "/tarvo-tray.png",
                                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
    return "";
  }
  return folder;
}

Result<void> setup_gui() {
  GdkPixbuf* icon = decode_icon();
  if (GtkWindow* window = main_window()) {
    if (icon != nullptr) gtk_window_set_icon(window, icon);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_main_window_event), nullptr);
    if (is_background_start(g_app->args)) {
      platform::write_log_line("[TARVO] Start im Hintergrund (Autostart) - Fenster bleibt zu.\n");
    } else {
      std::thread(raise_main_window_later).detach();
    }
  }
  std::thread(gui_lock_heartbeat).detach();

  bool enabled = desktop::read_tarvo_enabled();
  auto menu = desktop::tray_menu_entries(desktop::tray_menu_texts(core::ui_language_code()), enabled);
  auto tray = create_tray(icon != nullptr ? tray_icon_folder() : "", menu, on_tray_item);
  if (icon != nullptr) g_object_unref(icon);
  return tray;
}

void install_hooks() {
  desktop::DesktopShellHooks hooks;
  hooks.set_tray_menu = [](const std::string&, const std::vector<desktop::TrayMenuEntry>& menu) {
    on_gtk_thread([menu] { set_tray_menu_entries(menu); });
  };
  hooks.emit_event = [](const std::string& event, const Json& payload) { emit_to_pages(event, payload); };
  hooks.quit = [] {
    stop_children();
    end_now();
  };
  desktop::install_desktop_shell_hooks(std::move(hooks));
}

int on_command_line(GApplication* application, GApplicationCommandLine* command_line, gpointer) {
  if (g_application_command_line_get_is_remote(command_line)) {
    on_second_instance(command_line);
    return 0;
  }
  if (g_app->session != nullptr) return 0;
  install_hooks();
  g_unix_signal_add(SIGTERM, on_terminate, nullptr);
  auto session = open_shell(g_app->context, "", "", &g_app->env);
  Result<void> started = session ? Result<void>() : Result<void>(Error(session.error()));
  if (session) {
    g_app->session = *session;
    // Quitting from the question after repeated ends of the page's web process is the
    // tray's "quit", without asking the page first: it is the page that keeps failing.
    set_quit_action(*session, [] { desktop::answer_quit(true, true); });
    internal::install_gtk_file_pickers(*session);
    started = setup_gui();
  }
  if (!started) {
    platform::write_log_line("[TARVO] Fehler beim Starten der Tarvo App: " + started.error() + "\n");
    return 101;  // no hold: the application ends with this code
  }
  g_application_hold(application);
  return 0;
}

}  // namespace

int run_desktop_app(int argc, char** argv) {
  auto* app = new DesktopApp();
  g_app = app;
  app->args.assign(argv, argv + argc);

  if (auto path = core::knowledge_db_path()) open_knowledge_silently(app->knowledge, *path);
  app->env.knowledge = &app->knowledge;
  core::write_gui_lock();

  GtkApplication* application = gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), nullptr);

  auto built = platform::run_on_thread_with_stack(kContextStack, [app] {
    app->context = generate_app_context(embedded_pages());
  });
  if (!built) {
    platform::write_log_line("[TARVO] Anwendungskontext konnte nicht erstellt werden: " + built.error() + "\n");
    return 101;
  }
  // GtkApplication would end the process itself without a display; this keeps the
  // program's own line and exit code.
  if (!gtk_init_check(&argc, &argv)) {
    platform::write_log_line("[TARVO] Fehler beim Starten der Tarvo App: GTK konnte nicht starten (keine Anzeige?)\n");
    return 101;
  }
  int status = g_application_run(G_APPLICATION(application), argc, argv);
  // Only a failed start gets here; "quit" ends the process in the tray handler.
  return status;
}

}  // namespace tarvo::shell
