/*
 * Reads the system's wall and steady clocks and adds one shared atomic offset, in whole seconds,
 * to each answer, so a single advance shifts all three readings by the same amount.
 */
#include "platform/clock.h"

#include <atomic>

namespace tarvo::platform {
namespace {
std::atomic<int64_t> g_offset_s{0};
}

int64_t unix_seconds() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t s = std::chrono::duration_cast<std::chrono::seconds>(now).count() + g_offset_s.load();
  return s < 0 ? 0 : s;
}

int64_t unix_millis() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // The offset is scaled to this unit: 90 seconds add 90,000.
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + g_offset_s.load() * 1000;
  return ms < 0 ? 0 : ms;
}

std::chrono::steady_clock::time_point monotonic_now() {
  return std::chrono::steady_clock::now() + std::chrono::seconds(g_offset_s.load());
}

void advance_clock_for_testing(std::chrono::seconds by) { g_offset_s += by.count(); }

}  // namespace tarvo::platform
