// One file operation, tried again while another program holds the file. The changing tools
// and diff_files run their whole-file reads, writes, renames and removals through it. And
// the size check of a patched file before it is written.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/result.h"
#include "files/file_errors.h"

namespace tarvo::files {

// The pause between attempts. Tests shorten it; production never touches it.
std::chrono::milliseconds& retry_pause();

// Writes the line about a failed attempt to standard error.
void report_retry(std::string_view name, int attempt, std::string_view error);

constexpr int kFileAttempts = 5;

// Runs op (returning platform::Result<T>) up to five times. A failure that another program
// may cause (no access, busy, locked: is_held_by_other_program of the error's system
// number) is reported on standard error and retried after 200 ms;
// the fifth such failure ends with
//   "{name} fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm verwendet.
//    \nBitte alle Programme schliessen die auf die Datei zugreifen und erneut versuchen.
//    \nPfad: {path}\n(OS-Fehler {code}, 5 Versuche)".
// Any other failure ends at once with "{name} fehlgeschlagen: {error}\nPfad: {path}".
// The waits block the calling thread (at most 800 ms in all).
template <class Op>
auto retry_file_operation(std::string_view name, std::string_view path, Op&& op) -> std::invoke_result_t<Op&> {
  for (int attempt = 1;; ++attempt) {
    auto result = op();
    if (result.ok()) return result;
    const std::string& error = result.error();
    const int code = result.failure().code;
    if (!is_held_by_other_program(code)) {
      return Error(fmt::format("{} fehlgeschlagen: {}\nPfad: {}", name, error, path));
    }
    if (attempt == kFileAttempts) {
      return Error(fmt::format(
          "{} fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm verwendet.\nBitte alle Programme "
          "schliessen die auf die Datei zugreifen und erneut versuchen.\nPfad: {}\n(OS-Fehler {}, {} Versuche)",
          name, path, code, kFileAttempts));
    }
    report_retry(name, attempt, error);
    std::this_thread::sleep_for(retry_pause());
  }
}

// Guards a patched file against a patch that destroyed it: an original of more than 1000
// bytes whose result shrinks below a third is refused with "⚠ Sicherheitscheck: Ergebnis
// ({new} B) zu klein vs Original ({original} B). Datei NICHT ueberschrieben."; nothing
// when the result may be written.
std::optional<std::string> check_result_size(size_t original_length, size_t new_length);

}  // namespace tarvo::files
