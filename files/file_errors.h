// The German wording of a failed file operation, shared by the changing tools (and by
// prepare_for_editing) for their -32004 answers. The two cases that deserve advice are
// told apart by the system's error number the error carries (platform::system_error),
// never by its text:
//   - a file held by another program: on Linux EBUSY (16) and ETXTBSY (26), where Windows
//     has its sharing and lock violations;
//   - no access: EACCES (13) and EPERM (1).
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::files {

// Operation words the tools use: "Lesen", "Schreiben", "Oeffnen (append)",
// "Schreiben (append)", "Kopie erstellen", "Quelldatei loeschen".
//   held by another program: "{op} fehlgeschlagen: Die Datei ist von einem anderen
//     Programm gesperrt (z.B. Word, Excel).\nBitte die Datei dort zuerst schliessen und
//     erneut versuchen.\nDatei: {path}\n(OS-Fehler {code})";
//   no access: "{op} fehlgeschlagen: Zugriff verweigert. Moeglicherweise ist die Datei
//     von einem anderen Programm geoeffnet oder schreibgeschuetzt.\nBitte pruefen und
//     erneut versuchen.\nDatei: {path}\n(OS-Fehler {code})";
//   anything else: "{op} fehlgeschlagen: {error text}\nDatei: {path}".
std::string explain_file_error(std::string_view operation, const Error& error, std::string_view path);

// True for the error numbers of failures that may pass when another program lets go of
// the file: no access (EPERM, EACCES), busy (EBUSY, ETXTBSY) and locked (EAGAIN, the
// failure of a locked region).
bool is_held_by_other_program(int code);

}  // namespace tarvo::files
