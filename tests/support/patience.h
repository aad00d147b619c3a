// The limits of the tests' waits on a shared machine: a limit is what a wait would need
// on a quiet machine, stretched by the load of the moment, so a busy machine makes a test
// slow rather than red. A passing test never reaches a limit; only a fault does. The same
// rule as the Node suites' patience() in tests/e2e/harness.js.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tarvo::testing {

// `seconds` times the load average of the last minute per core, at least once.
inline double patience(double seconds) {
  double load = 0;
  if (getloadavg(&load, 1) != 1) return seconds;
  const double cores = std::max(1u, std::thread::hardware_concurrency());
  return seconds * std::max(1.0, load / cores);
}

// Looks at `done` every `step` until it holds: true then, false once patience(seconds)
// has passed without it. For a state that another thread or process brings about.
template <class Done>
bool comes_within(double seconds, Done done, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace tarvo::testing
