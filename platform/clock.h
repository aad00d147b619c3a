// Time as the program sees it: the wall clock in Unix seconds and a monotonic clock for
// throttles. Tests move both forward with advance_clock_for_testing instead of waiting.
#pragma once

#include <chrono>
#include <cstdint>

namespace tarvo::platform {

// Whole seconds since 1970-01-01T00:00:00Z, fraction dropped; 0 when the clock is earlier.
int64_t unix_seconds();

// Milliseconds since 1970-01-01T00:00:00Z (seconds x 1000 + nanoseconds / 1,000,000);
// 0 when the clock is earlier.
int64_t unix_millis();

// The monotonic clock (never goes back; unaffected by changes of the wall clock).
std::chrono::steady_clock::time_point monotonic_now();

// Test seam: adds `by` to both clocks for the rest of the process.
void advance_clock_for_testing(std::chrono::seconds by);

}  // namespace tarvo::platform
