// The system's error numbers turned into our errors: the system's own text (as strerror
// gives it) and the kind callers branch on (platform/result.h). Every failure of a system
// call that platform passes on is made here, so the text and the kind always agree.
#pragma once

#include "platform/result.h"

namespace tarvo::platform {

// The kind of the system's error number `code` (an errno value); kOther for any number
// the kinds do not name, and for 0.
ErrorKind error_kind_of(int code);

// The error for the system's error number `code`: its text (e.g. "No such file or
// directory"), error_kind_of(code) and the number itself.
Error system_error(int code);

// The refusal of a file made only where nothing has its name (O_EXCL, or a rename that
// replaces nothing) when something has it after all: most often another program, or
// another Tarvo process, has just made that file. Kind kExists and EEXIST, as
// system_error(EEXIST), but said in Tarvo's own words: "Unter diesem Namen steht bereits
// ein Eintrag (etwa eine Datei, die ein anderes Programm gerade angelegt hat); er wird
// nicht ueberschrieben".
Error name_taken_error();

}  // namespace tarvo::platform
