// The tray icon's menu: its four texts in the user's interface language and the order of
// its entries. The language code comes from core/ui_language.h; the shell draws the menu
// through the hook of desktop_hooks.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo::desktop {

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

// One entry of a tray menu: an item with its id and text, or a separator. Items are
// enabled and have no keyboard accelerator.
struct TrayMenuEntry {
  bool separator = false;
  std::string id;
  std::string text;
  bool operator==(const TrayMenuEntry&) const = default;
};

// The tray menu: item "open", a separator, item "toggle" (the `active` text when
// `enabled`, else `paused`), a separator, item "quit".
std::vector<TrayMenuEntry> tray_menu_entries(const TrayMenuTexts& texts, bool enabled);

}  // namespace tarvo::desktop
