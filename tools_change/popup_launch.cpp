/*
 * Decides from a timestamp in a lock file whether a popup is running, and starts one as a detached
 * process when none is. The starter writes the first timestamp once the start has succeeded; in
 * the popup a background thread then renews it until it is stopped and joined. The age test is a
 * pure function of lock text and clock, so a missing, unreadable or malformed lock leads to a
 * start. The thread handle and its stop flag share one mutex, and the program override for tests
 * has its own.
 */
#include "tools_change/popup_launch.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/app_paths.h"
#include "core/ui_language.h"
#include "core/unicode.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/shared_log.h"
#include "tools_change/internal/local_clock.h"

namespace tarvo::tools_change {
namespace {

std::mutex g_program_mutex;
std::optional<std::string> g_program_for_testing;

// The heartbeat thread and its stop.
std::mutex g_heartbeat_mutex;
std::condition_variable g_heartbeat_wake;
bool g_heartbeat_stop = false;
// Never destroyed: a process that ends without stop_popup_lock_heartbeat must not end in
// std::terminate for a thread still joinable.
std::thread& g_heartbeat = *new std::thread();

// Returns a copy made under the mutex, so the caller can use it after the lock is released.
std::optional<std::string> program_for_testing() {
  std::lock_guard lock(g_program_mutex);
  return g_program_for_testing;
}

void to_stderr(const std::string& line) { platform::write_log_line(line); }

// from_chars takes no leading plus, so one is stripped here; "+17" gives 17.
std::optional<uint64_t> parse_seconds(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits must reach the end of the text: "17x" stops early and is rejected, as is a number too
  // large for 64 bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Result<std::string> popup_lock_path() { return core::app_data_file("tarvo-popup.lock"); }

void write_popup_lock() {
  if (auto path = popup_lock_path()) {
    (void)platform::replace_file_atomically(*path, std::to_string(platform::unix_seconds()));
  }
}

void remove_popup_lock() {
  if (auto path = popup_lock_path()) (void)platform::remove_file(*path);
}

void start_popup_lock_heartbeat() {
  std::lock_guard lock(g_heartbeat_mutex);
  // Assigning to a std::thread that is still joinable would end the process in std::terminate.
  if (g_heartbeat.joinable()) return;
  // An earlier stop leaves the flag true, which would end the new thread before its first beat.
  g_heartbeat_stop = false;
  g_heartbeat = std::thread([] {
    std::unique_lock beat(g_heartbeat_mutex);
    // The wait comes before the write, so the first beat falls ten seconds after the start and
    // whoever starts the thread writes the lock first.
    while (!g_heartbeat_wake.wait_for(beat, std::chrono::seconds(kPopupHeartbeatSeconds), [] { return g_heartbeat_stop; })) {
      // The file is written without the mutex, so a stop need not wait for the disk to set its
      // flag; the predicate sees that flag before the next sleep.
      beat.unlock();
      write_popup_lock();
      beat.lock();
    }
  });
}

void stop_popup_lock_heartbeat() {
  std::thread heartbeat;
  {
    std::lock_guard lock(g_heartbeat_mutex);
    g_heartbeat_stop = true;
    // The handle is moved out so the join can run unlocked: the thread needs this mutex to wake
    // and finish, and joining while holding it would deadlock.
    heartbeat = std::move(g_heartbeat);
  }
  g_heartbeat_wake.notify_all();
  if (heartbeat.joinable()) heartbeat.join();
}

bool popup_counts_as_alive(std::optional<std::string_view> lock_text, int64_t now) {
  if (!lock_text) return false;
  auto written = parse_seconds(core::trim_white_space(*lock_text));
  if (!written) return false;
  // A clock before 1970 reads 0, which every heartbeat lies at or after: alive.
  if (now <= 0 || *written >= static_cast<uint64_t>(now)) return true;
  // Written at 1000, the lock is alive at 1029 and dead at 1030. The test above rules out an
  // unsigned underflow here.
  return static_cast<uint64_t>(now) - *written < static_cast<uint64_t>(kPopupAliveSeconds);
}

void popup_debug_log(std::string_view message) {
  auto path = core::app_data_file("popup-debug.log");
  if (!path) return;
  if (auto size = platform::file_size(*path); size && *size > kPopupDebugLogLimit) {
    (void)platform::remove_file(*path + ".old");
    (void)platform::rename_file(*path, *path + ".old");
  }
  // Stays empty when the local time cannot be had; the line is then still written, with "[]" in
  // front.
  std::string stamp;
  if (auto now = internal::local_now()) {
    stamp = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", now->year, now->month, now->day, now->hour,
                        now->minute, now->second, now->millisecond);
  }
  (void)platform::append_line(
      *path, platform::escape_log_text(fmt::format("[{}] pid={} {}", stamp, platform::own_process_id(), message)));
}

Result<void> launch_popup_process() {
  if (auto lock = popup_lock_path()) {
    auto text = platform::read_file(*lock);
    if (popup_counts_as_alive(text ? std::optional<std::string_view>(*text) : std::nullopt, platform::unix_seconds())) {
      to_stderr("[TARVO] Popup process already running\n");
      popup_debug_log("launch_popup_process: skipped, popup already running (lock-heartbeat frisch)");
      return {};
    }
  }
  auto exe = platform::own_executable_path();
  if (!exe) return Error(fmt::format("EXE-Pfad: {}", exe.error()));
  const std::string lang = core::ui_language_code();
  popup_debug_log(fmt::format("launch_popup_process: spawning {} --delete-popup --lang={}", *exe, lang));
  to_stderr(fmt::format("[TARVO] Starting popup process: {}\n", *exe));

  // The running image itself, even when the file at its path was replaced by an update.
  const std::string program = program_for_testing().value_or("/proc/self/exe");
  auto started = platform::start_detached_process(program, {*exe, "--delete-popup", "--lang=" + lang});
  if (!started) {
    popup_debug_log(fmt::format("launch_popup_process: FEHLER beim spawn: {}", started.error()));
    return Error(fmt::format("Popup starten: {}", started.error()));
  }
  popup_debug_log(fmt::format("launch_popup_process: spawned ok, child pid={}", *started));
  // Only after a successful start: a fresh lock after a failed one would block further attempts
  // for thirty seconds.
  write_popup_lock();
  return {};
}

void set_popup_program_for_testing(std::optional<std::string> program) {
  std::lock_guard lock(g_program_mutex);
  g_program_for_testing = std::move(program);
}

}  // namespace tarvo::tools_change
