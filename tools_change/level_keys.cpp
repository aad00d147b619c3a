#include "tools_change/level_keys.h"

#include <utility>
#include <vector>

#include "core/app_paths.h"
#include "core/path_forms.h"
#include "core/state_file.h"
#include "core/unicode.h"

namespace tarvo::tools_change {

std::string canonical_level_key(std::string_view path) { return core::to_lower(core::normalize_path(path)); }

Result<void> carry_levels(std::string_view from, std::string_view to, std::string_view level_without_own_entry) {
  auto state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  const std::string old_key = canonical_level_key(from);
  const std::string new_key = canonical_level_key(to);
  core::StateEditTexts texts;
  texts.missing = "State lesen: tarvo-state.json nicht gefunden";
  texts.read = "State lesen: {}";
  texts.parse = "JSON: {}";
  texts.write = "State speichern: {}";
  return core::edit_state_file(
      *state_path,
      [&](core::Json& state) -> Result<void> {
        auto permissions = state.find("permissions");
        if (permissions == state.end() || !permissions->is_object()) return {};
        std::vector<std::pair<std::string, core::Json>> moved;
        std::vector<std::string> old_keys;
        bool own_entry = false;
        for (auto entry = permissions->begin(); entry != permissions->end(); ++entry) {
          const std::string key = canonical_level_key(entry.key());
          if (key == old_key) {
            own_entry = true;
            moved.emplace_back(new_key, entry.value());
          } else if (key.size() > old_key.size() && key.starts_with(old_key) && key[old_key.size()] == '/') {
            moved.emplace_back(new_key + key.substr(old_key.size()), entry.value());
          } else {
            continue;
          }
          old_keys.push_back(entry.key());
        }
        for (const std::string& key : old_keys) permissions->erase(key);
        for (auto& [key, value] : moved) (*permissions)[key] = std::move(value);
        if (!own_entry) (*permissions)[new_key] = std::string(level_without_own_entry);
        return {};
      },
      texts);
}

}  // namespace tarvo::tools_change
