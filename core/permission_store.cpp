// set_path_permission: one level into the state's "permissions", other key forms out.
#include "core/permission_store.h"

#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/json.h"
#include "core/resolver.h"
#include "core/state_file.h"
#include "core/state_records.h"
#include "core/stored_keys.h"
#include "core/unicode.h"

namespace tarvo::core {
namespace {

std::string replaced(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

}  // namespace

Result<void> store_path_level(Json& state, std::string_view path, Level level) {
  const std::string nfc = to_nfc(path);
  // Keys here are stored with "/"; files written on other systems may hold the "\" form,
  // so both forms are cleared. Their lower-case forms are cleared only where that cannot
  // lower another file's level: on Linux "/s/red.txt" is another file than "/S/RED.TXT",
  // and clearing its key while storing a looser level here would hand that file this one.
  // A path written on Windows names one file in any case.
  const bool windows_form = !nfc.starts_with('/') && !nfc.starts_with('\\');
  // The level goes where the judge looks for it; the path as written names the same key
  // in another spelling, which goes like the other forms.
  const std::string slash_form = stored_key_form(nfc, shared_items_from_json(state));
  std::vector<std::string> spellings = {slash_form};
  if (std::string written = replaced(nfc, '\\', '/'); written != slash_form) spellings.push_back(std::move(written));

  Json* stored = json_member(state, "permissions");
  if (stored == nullptr || stored->is_null()) {
    state["permissions"] = Json::object({{slash_form, std::string(level_text(level))}});
    return {};
  }
  if (!stored->is_object()) {
    return Error("Stufe nicht gespeichert: \"permissions\" in tarvo-state.json ist kein JSON-Objekt");
  }
  Json& permissions = *stored;
  const bool clears_lower = windows_form || is_red_or_yellow(level);
  std::vector<std::string> below;
  for (const std::string& spelling : spellings) {
    const std::string back_form = replaced(spelling, '/', '\\');
    const std::string lower_slash = to_lower(spelling);
    const std::string lower_back = to_lower(back_form);
    for (const std::string& other : {spelling, back_form, lower_back, lower_slash}) {
      if (other == slash_form || (!clears_lower && other != back_form && other != spelling)) continue;
      permissions.erase(other);
    }
    if (is_red_or_yellow(level)) {
      const std::string below_back = lower_back + "\\";
      const std::string below_slash = lower_slash + "/";
      for (auto member = permissions.begin(); member != permissions.end(); ++member) {
        const std::string key = to_lower(member.key());
        if (key.starts_with(below_back) || key.starts_with(below_slash)) below.push_back(member.key());
      }
    }
  }
  for (const std::string& key : below) permissions.erase(key);
  permissions[slash_form] = std::string(level_text(level));
  return {};
}

Result<void> set_path_permission(std::string_view path, Level level) {
  Result<std::string> state_path = state_file_path();
  if (!state_path) return Error(state_path.error());
  StateEditTexts texts;
  texts.missing = "tarvo-state.json nicht gefunden";
  return edit_state_file(
      *state_path, [&](Json& state) -> Result<void> { return store_path_level(state, path, level); }, texts);
}

}  // namespace tarvo::core
