#include "tools_change/level_keys.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/app_paths.h"
#include "core/path_forms.h"
#include "core/resolver.h"
#include "core/state_file.h"
#include "core/unicode.h"
#include "tools_change/internal/placed_names.h"

namespace tarvo::tools_change {
namespace {

// One old place and the new one, both in normal form without trailing "/".
struct PlacePair {
  std::string from;
  std::string to;
};

std::vector<PlacePair> place_pairs(const MovedItem& moved) {
  std::vector<PlacePair> pairs{{internal::trimmed_normal(moved.from), internal::trimmed_normal(moved.to)}};
  PlacePair real{internal::trimmed_normal(moved.from_real), internal::trimmed_normal(moved.to_real)};
  if (!real.from.empty() && !real.to.empty() && real.from != pairs[0].from) pairs.push_back(std::move(real));
  return pairs;
}

// The rest of `key` after `prefix` when the key is the prefix or continues it with
// `separator` ("" or the separator and what follows); nothing otherwise.
std::optional<std::string_view> rest_after(std::string_view key, std::string_view prefix, char separator) {
  if (prefix.empty() || !key.starts_with(prefix)) return std::nullopt;
  std::string_view rest = key.substr(prefix.size());
  if (!rest.empty() && rest.front() != separator && prefix != "/" && prefix != "\\") return std::nullopt;
  return rest;
}

std::string slashed(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string joined(const std::string& place, std::string_view rest) {
  if (rest.empty()) return place;
  if (place == "/") return rest.front() == '/' ? std::string(rest) : "/" + std::string(rest);
  return place + (rest.front() == '/' ? "" : "/") + std::string(rest);
}

enum class KeyMatch { kNone, kOwn, kCaseOnly };

struct KeyPlace {
  KeyMatch match = KeyMatch::kNone;
  std::string rest;  // with "/"
};

// How `key` belongs to the place `from` as the resolver reads it: its own key or one
// below it in the case kept ("/" or "\" form), or only through the lower-case lookup.
KeyPlace belongs(std::string_view key, const std::string& from) {
  const std::string back = core::to_backslash_path(from);
  if (auto rest = rest_after(key, from, '/')) return {KeyMatch::kOwn, slashed(*rest)};
  if (auto rest = rest_after(key, back, '\\')) return {KeyMatch::kOwn, slashed(*rest)};
  const std::string lower = core::to_lower(from);
  if (lower == from) return {};
  for (const auto& [prefix, separator] : {std::pair{lower, '/'}, std::pair{core::to_lower(back), '\\'}}) {
    auto rest = rest_after(key, prefix, separator);
    // The lookup lower-cases the whole path, so a key with a capital in its rest is
    // reached by no path below this place.
    if (rest && core::to_lower(*rest) == *rest) return {KeyMatch::kCaseOnly, slashed(*rest)};
  }
  return {};
}

void carry_permissions(core::Json& permissions, const std::vector<PlacePair>& pairs,
                       const core::StoredLevel& level_without_own_entry) {
  std::vector<std::pair<std::string, core::Json>> moved;
  std::vector<std::pair<std::string, core::StoredLevel>> copies;
  std::vector<std::string> old_keys;
  bool own_entry = false;
  for (auto entry = permissions.begin(); entry != permissions.end(); ++entry) {
    for (const PlacePair& pair : pairs) {
      const KeyPlace place = belongs(entry.key(), pair.from);
      if (place.match == KeyMatch::kOwn) {
        own_entry = own_entry || place.rest.empty();
        moved.emplace_back(joined(pair.to, place.rest), entry.value());
        old_keys.push_back(entry.key());
      } else if (place.match == KeyMatch::kCaseOnly && entry.value().is_string()) {
        copies.emplace_back(joined(core::to_lower(pair.to), place.rest),
                            core::StoredLevel::from_text(entry.value().get<std::string>()));
      }
      if (place.match != KeyMatch::kNone) break;
    }
  }
  for (const std::string& key : old_keys) permissions.erase(key);
  for (auto& [key, level] : copies) {
    auto there = permissions.find(key);
    if (there != permissions.end() && there->is_string()) {
      level = core::stricter_level(core::StoredLevel::from_text(there->get<std::string>()), level);
    }
    permissions[key] = std::string(level.text());
  }
  for (auto& [key, value] : moved) permissions[key] = std::move(value);
  if (!own_entry) permissions[pairs.front().to] = std::string(level_without_own_entry.text());
}

// Exclusions are compared in lower case, so an entry written for the moved item excludes
// every other spelling of its old place too, and may have been meant for one of them: it
// stays, and the moved item gets a counterpart.
void carry_exclusions(core::Json& excluded, const std::vector<PlacePair>& pairs) {
  std::vector<std::string> listed;
  for (const core::Json& entry : excluded) {
    if (entry.is_string()) listed.push_back(core::normalize_excluded_entry(entry.get<std::string>()));
  }
  const size_t stored = listed.size();
  for (size_t i = 0; i < stored; ++i) {
    for (const PlacePair& pair : pairs) {
      auto rest = rest_after(listed[i], core::to_lower(pair.from), '/');
      if (!rest) continue;
      std::string counterpart = joined(pair.to, *rest);
      std::string form = core::normalize_excluded_entry(counterpart);
      if (std::find(listed.begin(), listed.end(), form) == listed.end()) {
        listed.push_back(std::move(form));
        excluded.push_back(std::move(counterpart));
      }
      break;
    }
  }
}

}  // namespace

Result<void> carry_levels(const MovedItem& moved, const core::StoredLevel& level_without_own_entry) {
  auto state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  const std::vector<PlacePair> pairs = place_pairs(moved);
  core::StateEditTexts texts;
  texts.missing = "State lesen: tarvo-state.json nicht gefunden";
  texts.read = "State lesen: {}";
  texts.parse = "JSON: {}";
  texts.write = "State speichern: {}";
  return core::edit_state_file(
      *state_path,
      [&](core::Json& state) -> Result<void> {
        if (auto permissions = state.find("permissions"); permissions != state.end() && permissions->is_object())
          carry_permissions(*permissions, pairs, level_without_own_entry);
        if (auto excluded = state.find("excluded"); excluded != state.end() && excluded->is_array())
          carry_exclusions(*excluded, pairs);
        return {};
      },
      texts);
}

}  // namespace tarvo::tools_change
