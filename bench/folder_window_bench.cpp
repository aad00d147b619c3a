// The real main window on a shared folder of 10,000 files, under a virtual display: the
// shell module loaded as tarvo loads it, its embedded pages and the WebKit bridge. One
// child process per shown folder (the big one, then an empty one) reports
//   - one read_directory of the big folder as the page hears it (median of 5),
//   - entering the folder from the overview until its first rows are painted,
//   - the CPU this process and its web processes burn with the folder open, per 10 s over
//     30 s, in all and per process, once the start-up's one-off work is over (the update
//     check 8 s after the page loads),
//   - the web process's memory with the folder shown.
// Run by hand under
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/folder_window_bench [FILES]
// With FOLDER_WINDOW_PERF=PREFIX set, `perf record -g` samples every process of the window
// during the idle time into PREFIX.Gross and PREFIX.Leer (where the idle time goes).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/module_loader.h"
#include "shell/module_api.h"

namespace tarvo::bench {
namespace {

WebKitWebView* g_view = nullptr;

// Runs the main loop until `done` holds or `seconds` have passed.
template <typename Done>
bool spin_until(Done done, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Runs the main loop for `seconds`, asleep between events: the idle figures are the
// window's own, not a polling loop's.
void idle_for(double seconds) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(static_cast<guint>(seconds * 1000), +[](gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

// The value of an async function body run in the page, as a number (NaN on failure).
double page_number(const std::string& body, double seconds = 60) {
  struct Outcome {
    bool done = false;
    double value = NAN;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      g_view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        auto* outcome = static_cast<Outcome*>(data);
        GError* failure = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &failure);
        if (value != nullptr) {
          outcome->value = jsc_value_is_number(value) ? jsc_value_to_double(value) : NAN;
          g_object_unref(value);
        } else {
          std::fprintf(stderr, "script failed: %s\n", failure ? failure->message : "?");
          g_clear_error(&failure);
        }
        outcome->done = true;
      },
      &outcome);
  spin_until([&] { return outcome.done; }, seconds);
  return outcome.value;
}

// Every process below this one.
std::vector<int> descendants() {
  std::map<int, int> parent;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    int ppid = 0;
    fields >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::vector<int> found{static_cast<int>(::getpid())};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent) {
      if (std::find(found.begin(), found.end(), ppid) != found.end() &&
          std::find(found.begin(), found.end(), pid) == found.end()) {
        found.push_back(pid);
        grew = true;
      }
    }
  }
  return found;
}

double cpu_seconds(int pid) {
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The name /proc gives the process (shortened to 15 bytes, "WebKitWebProces").
std::string process_name(int pid) {
  std::ifstream comm(fmt::format("/proc/{}/comm", pid));
  std::string name;
  std::getline(comm, name);
  return name;
}

double web_process_rss_mib() {
  double total = 0;
  for (int pid : descendants()) {
    if (!process_name(pid).starts_with("WebKitWebProces")) continue;
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) total += std::stod(line.substr(6)) / 1024;
    }
  }
  return total;
}

// One window on `shown`: prints "name value" lines.
int measure(const std::string& shown, const std::string& big) {
  auto loaded = platform::load_module(TARVO_SHELL_MODULE);
  if (!loaded) return 3;
  auto entry = loaded->function(shell::kShellModuleEntry);
  if (!entry) return 3;
  auto module = reinterpret_cast<const shell::ShellModule* (*)()>(*entry)();
  std::string error;
  shell::ShellSession* session = module->open_session({}, error);
  if (session == nullptr) return 4;
  auto* window = static_cast<GtkWidget*>(module->session_window(session, "main"));
  g_view = static_cast<WebKitWebView*>(module->session_view(session, "main"));
  gtk_widget_show(window);
  bool ready = spin_until([] { return !std::isnan(page_number("return window.tarvoStateLoaded === true ? 1 : NaN;", 5)); }, 60);
  if (!ready) return 5;

  if (shown != "Leer") {
    std::vector<double> reads;
    for (int i = 0; i < 5; ++i) {
      reads.push_back(page_number(fmt::format(
          "const t0 = performance.now(); await window.__TARVO__.core.invoke('read_directory', {{ path: {} }});"
          " return performance.now() - t0;",
          core::to_compact_json(core::Json(big)))));
    }
    std::sort(reads.begin(), reads.end());
    std::printf("read_directory_ms %.1f\n", reads[2]);
  }
  double enter = page_number(
      "return await new Promise((done) => { const t0 = performance.now();"
      " const look = () => { const first = document.querySelector('#content-area .file-row .fr-name');"
      "  if (first && (first.textContent.startsWith('datei-') || " +
      std::string(shown == "Leer" ? "true" : "false") +
      ")) requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));"
      "  else if (document.querySelector('#content-area .empty-state') && " + (shown == "Leer" ? "true" : "false") +
      ") done(performance.now() - t0); else requestAnimationFrame(look); };"
      " navigateTo(['Tarvo', '" + shown + "']); requestAnimationFrame(look); });");
  std::printf("enter_first_rows_ms %.1f\n", enter);
  // Drawn, a refresh or two done, the start-up's one-off work over; then idle.
  constexpr double kPageSettledMs = 20000;
  constexpr double kIdleSeconds = 30;
  double page_age_ms = page_number("return performance.now();");
  idle_for(std::max(6.0, (kPageSettledMs - (std::isnan(page_age_ms) ? 0 : page_age_ms)) / 1000));
  std::map<int, double> before;
  for (int pid : descendants()) before[pid] = cpu_seconds(pid);
  if (const char* prefix = std::getenv("FOLDER_WINDOW_PERF")) {
    std::string pids;
    for (auto [pid, start] : before) pids += (pids.empty() ? "" : ",") + std::to_string(pid);
    std::string out = fmt::format("{}.{}", prefix, shown);
    std::string seconds = fmt::format("{}", kIdleSeconds - 1);
    const char* argv[] = {"perf", "record", "-q", "-g", "-p", pids.c_str(), "-o", out.c_str(), "--", "sleep", seconds.c_str(), nullptr};
    g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
  }
  idle_for(kIdleSeconds);
  double cpu = 0;
  std::map<std::string, double> by_process;  // this program, and each kind of web process
  for (auto [pid, start] : before) {
    double spent = std::max(0.0, cpu_seconds(pid) - start) * 10 / kIdleSeconds;
    cpu += spent;
    by_process[pid == static_cast<int>(::getpid()) ? std::string("ui") : process_name(pid)] += spent;
  }
  std::printf("idle_cpu_s_per_10s %.2f\n", cpu);
  for (const auto& [name, spent] : by_process) std::printf("idle_cpu_s_per_10s[%s] %.2f\n", name.c_str(), spent);
  std::printf("web_process_rss_mib %.1f\n", web_process_rss_mib());
  std::fflush(stdout);
  _exit(0);
}

}  // namespace
}  // namespace tarvo::bench

int main(int argc, char** argv) {
  using namespace tarvo::bench;
  if (argc == 4 && std::strcmp(argv[1], "--show") == 0) return measure(argv[2], argv[3]);
  int files = argc >= 2 ? std::atoi(argv[1]) : 10000;
  TempAppData app_data("folder-window");
  ::setenv("HOME", app_data.root().c_str(), 1);
  const std::string big = app_data.root() + "/Gross";
  const std::string empty = app_data.root() + "/Leer";
  std::filesystem::create_directories(big);
  std::filesystem::create_directories(empty);
  for (int i = 0; i < files; ++i) {
    std::ofstream(fmt::format("{}/datei-{:05}.txt", big, i)) << std::string(i % 200, 'x');
  }
  using tarvo::core::Json;
  app_data.write_state(Json{{"items", Json::array({Json{{"type", "folder"}, {"name", "Gross"}, {"path", big}, {"kiActive", true}},
                                                   Json{{"type", "folder"}, {"name", "Leer"}, {"path", empty}, {"kiActive", true}}})},
                            {"permissions", Json::object()},
                            {"firstStart", false}});
  std::printf("files %d\n", files);
  for (const char* shown : {"Gross", "Leer"}) {
    Child child({argv[0], "--show", shown, big});
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(child.output(), buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(got));
    if (out.empty()) std::printf("%s no figures: the window did not start\n", shown);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) std::printf("%s %s\n", shown, line.c_str());
    std::fflush(stdout);
  }
  return 0;
}
