// The user's interface language as a two-letter code (from the profile the pages store in
// tarvo-state.json) and the tray menu's texts in that language. Both are looked up afresh
// on every call, so a language change in the pages shows at the next lookup. Every
// problem ends in German: neither function fails.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// The code of `profile`.`sprache` of the state file: one of de, en, es, fr, it, nl, pt,
// pl, ru, tr, ja, zh, ko, hi, ar, matched by the language's own name byte for byte
// ("Deutsch", "English", "Español", ..., "العربية"; case and spaces count). "de" when
// the file is missing, unreadable or not JSON, when `profile` or `sprache` is missing or
// not text, and for any other name. Reads the file itself (no cache).
std::string ui_language_code();

// The four texts of the tray menu.
struct TrayMenuTexts {
  std::string open;    // the item that shows the main window
  std::string active;  // the switch item while Tarvo is on ("● ...")
  std::string paused;  // the switch item while Tarvo is off ("○ ...")
  std::string quit;
  bool operator==(const TrayMenuTexts&) const = default;
};

// The row of `code` (en, es, fr, it, nl, pt, pl, ru, tr, ja, zh, ko, hi, ar); any other
// code, "de" and "" included, gives the German row.
TrayMenuTexts tray_menu_texts(std::string_view code);

}  // namespace tarvo::core
