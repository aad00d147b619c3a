// The tray icon "tarvo-tray" on Ayatana AppIndicator: a StatusNotifierItem on the session
// bus whose menu is exported over dbusmenu (/org/ayatana/NotificationItem/tarvo_tray/Menu),
// where the panel draws it. AppIndicator offers no double click and no tooltip: the title
// carries "Tarvo", and the menu item "open" shows the window. Without a panel the icon
// waits silently for one. GTK thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop_hooks.h"
#include "platform/result.h"

namespace tarvo::shell {

// Creates the tray icon with `menu` and the icon image found as "tarvo-tray" in
// `icon_folder` (a themed icon when that folder is empty). `on_item` hears the id of every
// chosen item. Error text when an item or the menu cannot be created.
Result<void> create_tray(const std::string& icon_folder, const std::vector<desktop::TrayMenuEntry>& menu,
                         std::function<void(const std::string& id)> on_item);

// Gives the tray a new menu of these entries; nothing when there is no tray.
void set_tray_menu_entries(const std::vector<desktop::TrayMenuEntry>& menu);

}  // namespace tarvo::shell
