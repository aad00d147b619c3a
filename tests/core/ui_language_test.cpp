// The user's interface language from the state file and the tray texts by language.
#include "core/ui_language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/core/state_fixture.h"

namespace tarvo::core {
namespace {

class UiLanguageTest : public testing::StateTest {};

TEST_F(UiLanguageTest, CodeFromTheProfile) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    const char* code;
  };
  const Case cases[] = {
      {"no file", nullptr, "de"},
      {"no profile", "{}", "de"},
      {"English", R"({"profile": {"sprache": "English"}})", "en"},
      {"Español", R"({"profile": {"sprache": "Español"}})", "es"},
      {"Português", R"({"profile": {"sprache": "Português"}})", "pt"},
      {"Türkçe", R"({"profile": {"sprache": "Türkçe"}})", "tr"},
      {"Japanese", R"({"profile": {"sprache": "日本語"}})", "ja"},
      {"Hindi", R"({"profile": {"sprache": "हिन्दी"}})", "hi"},
      {"Arabic", R"({"profile": {"sprache": "العربية"}})", "ar"},
      {"Deutsch", R"({"profile": {"sprache": "Deutsch"}})", "de"},
      // Compared byte for byte: other case or a trailing space is no match.
      {"lower case", R"({"profile": {"sprache": "english"}})", "de"},
      {"trailing space", R"({"profile": {"sprache": "English "}})", "de"},
      {"code instead of name", R"({"profile": {"sprache": "en"}})", "de"},
      {"number", R"({"profile": {"sprache": 5}})", "de"},
      {"profile a text", R"({"profile": "English"})", "de"},
      {"broken file", R"({"profile": {"sprache": "English"})", "de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(state_path());
    if (c.file != nullptr) write_app_file("tarvo-state.json", c.file);
    EXPECT_EQ(ui_language_code(), c.code);
  }
  testing::ScopedNoAppDataDir no_dir;
  EXPECT_EQ(ui_language_code(), "de");
}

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
}  // namespace tarvo::core
