/*
 * Keeps one process-wide pause length for file retries and reports a failed attempt as a single
 * line on stderr.
 */
#include "tools_change/file_retry.h"

#include <cstdio>

namespace tarvo::tools_change {

// Hands out a reference to the one static, so assigning through it changes the pause for every
// later caller.
std::chrono::milliseconds& retry_pause() {
  static std::chrono::milliseconds pause{200};
  return pause;
}

void report_retry(std::string_view name, int attempt, std::string_view error) {
  std::string line = fmt::format("[TARVO] {} fehlgeschlagen (Versuch {}/{}): {} \u2014 Retry in {}ms\n", name, attempt,
                                 kFileAttempts, error, 200);
  // Written by length, so a NUL byte inside the error text does not cut the line short.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace tarvo::tools_change
