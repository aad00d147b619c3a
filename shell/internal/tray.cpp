/*
 * Puts one status icon into the desktop panel and passes the id of a chosen menu item to the
 * program. build_menu turns the entries into a GTK menu and hangs each id on its item; the item's
 * "activate" handler reads it back and calls the callback held in g_tray. create_tray sets g_tray
 * before it attaches the menu, and set_tray_menu_entries later replaces the whole menu through the
 * same builder.
 */
#include "shell/internal/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <utility>

namespace tarvo::shell {
namespace {

struct Tray {
  AppIndicator* indicator = nullptr;
  std::function<void(const std::string&)> on_item;
};

Tray* g_tray = nullptr;

// A new menu, or null (and no menu left behind) when an entry cannot be made.
GtkWidget* build_menu(const std::vector<desktop::TrayMenuEntry>& entries) {
  GtkWidget* menu = gtk_menu_new();
  if (menu == nullptr) return nullptr;
  for (const desktop::TrayMenuEntry& entry : entries) {
    GtkWidget* item = entry.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.text.c_str());
    if (item == nullptr) {
      gtk_widget_destroy(menu);
      return nullptr;
    }
    if (!entry.separator) {
      // The item owns this copy of the id and frees it with g_free when it goes, so the ids
      // outlive `entries`. Separators get neither id nor handler.
      g_object_set_data_full(G_OBJECT(item), "tarvo-id", g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer) {
                         const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tarvo-id"));
                         if (g_tray != nullptr && g_tray->on_item && id != nullptr) g_tray->on_item(id);
                       }),
                       nullptr);
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  return menu;
}

}  // namespace

Result<void> create_tray(const std::string& icon_folder, const std::vector<desktop::TrayMenuEntry>& menu,
                         std::function<void(const std::string& id)> on_item) {
  // Built before the indicator, so a failure here leaves no icon in the panel and g_tray
  // unchanged.
  GtkWidget* built = build_menu(menu);
  if (built == nullptr) return Error("Tray-Menue konnte nicht erstellt werden");
  AppIndicator* indicator =
      icon_folder.empty()
          ? app_indicator_new("tarvo-tray", "application-x-executable", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
          : app_indicator_new_with_path("tarvo-tray", "tarvo-tray", APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                        icon_folder.c_str());
  if (indicator == nullptr) {
    // No indicator has taken the menu yet, so it has to be destroyed here.
    gtk_widget_destroy(built);
    return Error("Tray-Symbol konnte nicht erstellt werden");
  }
  app_indicator_set_title(indicator, "Tarvo");
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  g_tray = new Tray{indicator, std::move(on_item)};
  app_indicator_set_menu(indicator, GTK_MENU(built));
  return {};
}

void set_tray_menu_entries(const std::vector<desktop::TrayMenuEntry>& menu) {
  if (g_tray == nullptr) return;
  GtkWidget* built = build_menu(menu);
  if (built == nullptr) return;  // the tray keeps its old menu
  app_indicator_set_menu(g_tray->indicator, GTK_MENU(built));
}

}  // namespace tarvo::shell
