// The user's interface language as a two-letter code, from the profile the pages store in
// tarvo-state.json. Looked up afresh on every call, so a language change in the pages
// shows at the next lookup; every problem ends in German. The desktop's tray texts by
// language live in desktop/tray_menu.h; the changing tools use the code to name their
// copies.
#pragma once

#include <string>

namespace tarvo::core {

// The code of `profile`.`sprache` of the state file: one of de, en, es, fr, it, nl, pt,
// pl, ru, tr, ja, zh, ko, hi, ar, matched by the language's own name byte for byte
// ("Deutsch", "English", "Español", ..., "العربية"; case and spaces count). "de" when
// the file is missing, unreadable or not JSON, when `profile` or `sprache` is missing or
// not text, and for any other name. Reads the file itself (no cache).
std::string ui_language_code();

}  // namespace tarvo::core
