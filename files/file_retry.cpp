#include "files/file_retry.h"

#include "platform/log_line.h"

namespace tarvo::files {

std::chrono::milliseconds& retry_pause() {
  static std::chrono::milliseconds pause{200};
  return pause;
}

void report_retry(std::string_view name, int attempt, std::string_view error) {
  std::string line = fmt::format("[TARVO] {} fehlgeschlagen (Versuch {}/{}): {} \u2014 Retry in {}ms\n", name, attempt,
                                 kFileAttempts, error, 200);
  platform::write_log_line(line);
}

std::optional<std::string> check_result_size(size_t original_length, size_t new_length) {
  if (original_length > 1000 && new_length < original_length / 3) {
    return fmt::format("\u26a0 Sicherheitscheck: Ergebnis ({} B) zu klein vs Original ({} B). Datei NICHT ueberschrieben.",
                       new_length, original_length);
  }
  return std::nullopt;
}

}  // namespace tarvo::files
