// The tray menu's texts by language and the order of its entries.
#include "desktop/tray_menu.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvo::desktop {
namespace {

TEST(TrayMenuTextsTest, RowsAndGermanFallback) {
  EXPECT_EQ(tray_menu_texts("fr"), (TrayMenuTexts{"Ouvrir Tarvo", "● Tarvo est actif", "○ Tarvo est en pause", "Quitter"}));
  EXPECT_EQ(tray_menu_texts("ar"), (TrayMenuTexts{"فتح Tarvo", "● Tarvo نشط", "○ Tarvo متوقف مؤقتًا", "إنهاء"}));
  const TrayMenuTexts german{"Tarvo öffnen", "● Tarvo ist aktiv", "○ Tarvo ist pausiert", "Beenden"};
  for (const char* code : {"de", "", "xx", "EN", "en "}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(tray_menu_texts(code), german);
  }
  // Every listed code has its own row.
  std::set<std::string> opens;
  for (const char* code : {"en", "es", "fr", "it", "nl", "pt", "pl", "ru", "tr", "ja", "zh", "ko", "hi", "ar", "de"}) {
    opens.insert(tray_menu_texts(code).open);
  }
  EXPECT_EQ(opens.size(), 15u);
}

}  // namespace
}  // namespace tarvo::desktop
