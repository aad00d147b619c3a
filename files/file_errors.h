// The German wording of a failed file operation, shared by the changing tools (and by
// prepare_for_editing) for their -32004 answers. The platform hands errors over as the
// system's text; the two cases that deserve advice are told apart by that text:
//   - a file held by another program: on Linux "Device or resource busy" (EBUSY, 16) and
//     "Text file busy" (ETXTBSY, 26), where Windows has its sharing and lock violations;
//   - no access: "Permission denied" (EACCES, 13) and "Operation not permitted" (EPERM, 1).
#pragma once

#include <string>
#include <string_view>

namespace tarvo::files {

// Operation words the tools use: "Lesen", "Schreiben", "Oeffnen (append)",
// "Schreiben (append)", "Kopie erstellen", "Quelldatei loeschen".
//   held by another program: "{op} fehlgeschlagen: Die Datei ist von einem anderen
//     Programm gesperrt (z.B. Word, Excel).\nBitte die Datei dort zuerst schliessen und
//     erneut versuchen.\nDatei: {path}\n(OS-Fehler {code})";
//   no access: "{op} fehlgeschlagen: Zugriff verweigert. Moeglicherweise ist die Datei
//     von einem anderen Programm geoeffnet oder schreibgeschuetzt.\nBitte pruefen und
//     erneut versuchen.\nDatei: {path}\n(OS-Fehler {code})";
//   anything else: "{op} fehlgeschlagen: {error}\nDatei: {path}".
std::string explain_file_error(std::string_view operation, std::string_view error, std::string_view path);

// The error number behind one of the system texts above (or "Resource temporarily
// unavailable", EAGAIN, the failure of a locked region); 0 for any other text.
int os_error_code(std::string_view error);

// True for the failures that may pass when another program lets go of the file: no access,
// busy, locked.
bool is_held_by_other_program(int code);

}  // namespace tarvo::files
