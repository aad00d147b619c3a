#include "files/file_errors.h"

#include <fmt/format.h>

#include "core/path_text.h"

namespace tarvo::files {
namespace {

// The system's error numbers (Linux) behind the two advised cases and the lock.
constexpr int kNotPermitted = 1;   // EPERM
constexpr int kAgain = 11;         // EAGAIN
constexpr int kDenied = 13;        // EACCES
constexpr int kBusy = 16;          // EBUSY
constexpr int kTextFileBusy = 26;  // ETXTBSY

bool is_busy(const Error& error) {
  return error.kind == ErrorKind::kBusy && (error.code == kBusy || error.code == kTextFileBusy);
}

bool is_denied(const Error& error) {
  return error.kind == ErrorKind::kAccess && (error.code == kDenied || error.code == kNotPermitted);
}

}  // namespace

bool is_held_by_other_program(int code) {
  return code == kNotPermitted || code == kAgain || code == kDenied || code == kBusy || code == kTextFileBusy;
}

std::string explain_file_error(std::string_view operation, const Error& error, std::string_view written_path) {
  const std::string path = core::shown_path(written_path);
  if (is_busy(error)) {
    return fmt::format(
        "{} fehlgeschlagen: Die Datei ist von einem anderen Programm gesperrt (z.B. Word, Excel).\nBitte die Datei dort "
        "zuerst schliessen und erneut versuchen.\nDatei: {}\n(OS-Fehler {})",
        operation, path, error.code);
  }
  if (is_denied(error)) {
    return fmt::format(
        "{} fehlgeschlagen: Zugriff verweigert. Moeglicherweise ist die Datei von einem anderen Programm geoeffnet oder "
        "schreibgeschuetzt.\nBitte pruefen und erneut versuchen.\nDatei: {}\n(OS-Fehler {})",
        operation, path, error.code);
  }
  return fmt::format("{} fehlgeschlagen: {}\nDatei: {}", operation, error.message, path);
}

}  // namespace tarvo::files
