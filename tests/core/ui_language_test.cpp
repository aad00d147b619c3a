// The user's interface language from the state file.
#include "core/ui_language.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/core/state_fixture.h"

namespace tarvo::core {
namespace {

class UiLanguageTest : public testing::StateTest {};

// "de" is both the code for Deutsch and the answer whenever nothing matches, so the rows expecting
// another code are the ones that show the name being looked up.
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
    // Each row starts without the previous row's file, which the nullptr row relies on; removing a
    // file that does not exist is no error.
    std::filesystem::remove(state_path());
    if (c.file != nullptr) write_app_file("tarvo-state.json", c.file);
    // All rows run in one process, so the code must follow the file's current content: "en" for
    // one row, "es" for the next.
    EXPECT_EQ(ui_language_code(), c.code);
  }
  // The guard needs a name: an unnamed temporary would be destroyed before the call below.
  testing::ScopedNoAppDataDir no_dir;
  EXPECT_EQ(ui_language_code(), "de");
}

}  // namespace
}  // namespace tarvo::core
