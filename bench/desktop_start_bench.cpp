// Desktop start to the first painted page, under a virtual display: each iteration starts
// a fresh process that loads the shell module the way tarvo does, opens the shell with
// the embedded pages, shows the main window at once, and reports when GTK has painted
// the first frame after index.html finished loading. Run under
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/desktop_start_bench
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>

#include "bench/bench_support.h"
#include "platform/module_loader.h"
#include "shell/module_api.h"

namespace tarvo::bench {
namespace {

bool g_loaded = false;

// The child: start, show, and print one line once the loaded page has been painted.
int paint_once() {
  auto loaded = platform::load_module(TARVO_SHELL_MODULE);
  if (!loaded) return 3;
  auto entry = loaded->function(shell::kShellModuleEntry);
  if (!entry) return 3;
  auto module = reinterpret_cast<const shell::ShellModule* (*)()>(*entry)();
  std::string error;
  shell::ShellSession* session = module->open_session({}, error);
  if (session == nullptr) return 4;
  auto* window = static_cast<GtkWidget*>(module->session_window(session, "main"));
  auto* view = static_cast<WebKitWebView*>(module->session_view(session, "main"));
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) g_loaded = true;
                   }),
                   nullptr);
  gtk_widget_show(window);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
                     if (!g_loaded) return;
                     std::fputs("painted\n", stdout);
                     std::fflush(stdout);
                     _exit(0);
                   }),
                   nullptr);
  // Keep frames coming until the loaded page has been painted.
  g_timeout_add(16, +[](gpointer data) -> gboolean {
    gtk_widget_queue_draw(static_cast<GtkWidget*>(data));
    return G_SOURCE_CONTINUE;
  }, window);
  gtk_main();
  return 5;
}

void StartToFirstPaint(benchmark::State& state) {
  TempAppData app_data("desktop-start");
  ::setenv("HOME", app_data.root().c_str(), 1);
  const char* self = std::getenv("DESKTOP_BENCH_SELF");
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    Child child({self, "--paint-once"});
    char buffer[64];
    ssize_t got = ::read(child.output(), buffer, sizeof buffer);
    auto painted = std::chrono::steady_clock::now();
    if (got <= 0 || std::strncmp(buffer, "painted", 7) != 0) {
      state.SkipWithError("the page was never painted");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(painted - started).count());
  }
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tarvo::bench

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--paint-once") == 0) return tarvo::bench::paint_once();
  ::setenv("DESKTOP_BENCH_SELF", argv[0], 1);
  return tarvo::bench::run_child_benchmarks(argc, argv);
}
