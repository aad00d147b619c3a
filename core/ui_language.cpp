/*
 * Reads the state file, parses it and looks the stored language name up in a fixed table of names
 * and codes. A step that fails returns German at once, so callers get a code and never an error.
 */
#include "core/ui_language.h"

#include <string_view>

#include "core/app_paths.h"
#include "core/json.h"
#include "platform/files.h"

namespace tarvo::core {
namespace {

struct LanguageName {
  std::string_view name;
  std::string_view code;
};

// The names as the pages store them: each language in its own script.
constexpr LanguageName kLanguages[] = {
    {"Deutsch", "de"},  {"English", "en"},  {"Español", "es"},    {"Français", "fr"},
    {"Italiano", "it"}, {"Nederlands", "nl"}, {"Português", "pt"}, {"Polski", "pl"},
    {"Русский", "ru"},  {"Türkçe", "tr"},   {"日本語", "ja"},      {"中文", "zh"},
    {"한국어", "ko"},   {"हिन्दी", "hi"},     {"العربية", "ar"},
};

}  // namespace

std::string ui_language_code() {
  auto path = state_file_path();
  if (!path) return "de";
  auto bytes = platform::read_file(*path);
  if (!bytes) return "de";
  auto state = parse_json(*bytes);
  if (!state || !state->is_object()) return "de";
  const Json* profile = json_object(*state, "profile");
  // Without a profile the name stays null, so json_text is not called on a null object.
  const std::string* name = profile != nullptr ? json_text(*profile, "sprache") : nullptr;
  if (name == nullptr) return "de";
  for (const LanguageName& language : kLanguages) {
    // No case folding: "english" matches no row and falls through to "de".
    if (language.name == *name) return std::string(language.code);
  }
  return "de";
}

}  // namespace tarvo::core
