#include "files/file_errors.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace tarvo::files {
namespace {

// The system texts (strerror) with their error numbers.
constexpr std::array<std::pair<std::string_view, int>, 2> kBusy = {{{"Device or resource busy", 16}, {"Text file busy", 26}}};
constexpr std::array<std::pair<std::string_view, int>, 2> kDenied = {
    {{"Permission denied", 13}, {"Operation not permitted", 1}}};

constexpr std::pair<std::string_view, int> kLocked = {"Resource temporarily unavailable", 11};

template <size_t N>
int code_of(const std::array<std::pair<std::string_view, int>, N>& table, std::string_view error) {
  for (const auto& [text, code] : table) {
    if (error == text) return code;
  }
  return 0;
}

}  // namespace

int os_error_code(std::string_view error) {
  if (int code = code_of(kBusy, error)) return code;
  if (int code = code_of(kDenied, error)) return code;
  return error == kLocked.first ? kLocked.second : 0;
}

bool is_held_by_other_program(int code) { return code == 1 || code == 11 || code == 13 || code == 16 || code == 26; }

std::string explain_file_error(std::string_view operation, std::string_view error, std::string_view path) {
  if (int code = code_of(kBusy, error)) {
    return fmt::format(
        "{} fehlgeschlagen: Die Datei ist von einem anderen Programm gesperrt (z.B. Word, Excel).\nBitte die Datei dort "
        "zuerst schliessen und erneut versuchen.\nDatei: {}\n(OS-Fehler {})",
        operation, path, code);
  }
  if (int code = code_of(kDenied, error)) {
    return fmt::format(
        "{} fehlgeschlagen: Zugriff verweigert. Moeglicherweise ist die Datei von einem anderen Programm geoeffnet oder "
        "schreibgeschuetzt.\nBitte pruefen und erneut versuchen.\nDatei: {}\n(OS-Fehler {})",
        operation, path, code);
  }
  return fmt::format("{} fehlgeschlagen: {}\nDatei: {}", operation, error, path);
}

}  // namespace tarvo::files
