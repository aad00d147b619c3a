#include "tools_change/level_keys.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/app_paths.h"
#include "core/path_forms.h"
#include "core/resolver.h"
#include "core/state_file.h"
#include "core/state_records.h"
#include "core/stored_keys.h"
#include "core/unicode.h"
#include "tools_change/backups.h"
#include "tools_change/internal/placed_names.h"

namespace tarvo::tools_change {
namespace {

// Where the moved item was, in each spelling its keys may be stored under (its
// stored-key form, the path as written and its real path, each in normal form without
// trailing "/"), and the one key form of where it is now.
struct MovedPlaces {
  std::vector<std::string> from;
  std::string to;
};

MovedPlaces moved_places(const MovedItem& moved, const std::vector<core::SharedItem>& items) {
  MovedPlaces places;
  // The real places are those of the folders the tool opened: a link swapped since then
  // cannot lead the keys elsewhere.
  places.to = core::stored_key_form(moved.to_real.empty() ? moved.to : moved.to_real, items);
  const std::string spellings[] = {core::stored_key_form(moved.from_real.empty() ? moved.from : moved.from_real, items),
                                   internal::trimmed_normal(moved.from), internal::trimmed_normal(moved.from_real)};
  for (const std::string& form : spellings) {
    if (!form.empty() && std::find(places.from.begin(), places.from.end(), form) == places.from.end())
      places.from.push_back(form);
  }
  return places;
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

void carry_permissions(core::Json& permissions, const MovedPlaces& places,
                       const std::vector<core::SharedItem>& items, const core::StoredLevel& level_without_own_entry) {
  std::vector<std::pair<std::string, core::Json>> moved;
  std::vector<std::pair<std::string, core::StoredLevel>> copies;
  std::vector<std::string> old_keys;
  bool own_entry = false;
  for (auto entry = permissions.begin(); entry != permissions.end(); ++entry) {
    // The item's own key in any of its spellings before a key another file may own.
    KeyPlace place;
    for (const std::string& from : places.from) {
      KeyPlace here = belongs(entry.key(), from);
      if (here.match == KeyMatch::kOwn || (here.match == KeyMatch::kCaseOnly && place.match == KeyMatch::kNone))
        place = std::move(here);
      if (place.match == KeyMatch::kOwn) break;
    }
    // A key an earlier version stored as the AI spelled it ("S//a/x.txt") belongs to the
    // place it names.
    if (place.match == KeyMatch::kNone && core::is_roundabout_key(entry.key())) {
      const std::string named = core::stored_key_form(entry.key(), items);
      for (const std::string& from : places.from) {
        if (auto rest = rest_after(named, from, '/')) {
          place = {KeyMatch::kOwn, std::string(*rest)};
          break;
        }
      }
    }
    if (place.match == KeyMatch::kOwn) {
      own_entry = own_entry || place.rest.empty();
      moved.emplace_back(joined(places.to, place.rest), entry.value());
      old_keys.push_back(entry.key());
    } else if (place.match == KeyMatch::kCaseOnly && entry.value().is_string()) {
      copies.emplace_back(joined(core::to_lower(places.to), place.rest),
                          core::StoredLevel::from_text(entry.value().get<std::string>()));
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
  // Keys of several spellings of one place land on one key: the stricter of their levels
  // holds there (a text that is no level counts as its value does, core/resolver.h).
  std::map<std::string, core::Json> landed;
  for (auto& [key, value] : moved) {
    auto [at, added] = landed.emplace(key, value);
    if (added || !at->second.is_string() || !value.is_string()) continue;
    const core::StoredLevel kept = core::StoredLevel::from_text(at->second.get<std::string>());
    if (core::stricter_level(kept, core::StoredLevel::from_text(value.get<std::string>())) != kept)
      at->second = std::move(value);
  }
  for (auto& [key, value] : landed) permissions[key] = std::move(value);
  if (!own_entry) permissions[places.to] = std::string(level_without_own_entry.text());
}

// Exclusions are compared in lower case, so an entry written for the moved item excludes
// every other spelling of its old place too, and may have been meant for one of them: it
// stays, and the moved item gets a counterpart.
void carry_exclusions(core::Json& excluded, const MovedPlaces& places, const std::vector<core::SharedItem>& items) {
  std::vector<std::string> listed;
  std::vector<std::string> named;  // the place each entry names, as listed[i] is compared
  for (const core::Json& entry : excluded) {
    if (!entry.is_string()) continue;
    const std::string& text = entry.get<std::string>();
    listed.push_back(core::normalize_excluded_entry(text));
    named.push_back(core::is_roundabout_key(text) ? core::normalize_excluded_entry(core::stored_key_form(text, items))
                                                  : listed.back());
  }
  const size_t stored = listed.size();
  for (size_t i = 0; i < stored; ++i) {
    for (const std::string& from : places.from) {
      const std::string lower_from = core::to_lower(from);
      auto rest = rest_after(listed[i], lower_from, '/');
      if (!rest) rest = rest_after(named[i], lower_from, '/');
      if (!rest) continue;
      std::string counterpart = joined(places.to, *rest);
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

void carry_levels(core::Json& state, const MovedItem& moved, const core::StoredLevel& level_without_own_entry) {
  const std::vector<core::SharedItem> items = core::shared_items_from_json(state);
  const MovedPlaces places = moved_places(moved, items);
  if (auto permissions = state.find("permissions"); permissions != state.end() && permissions->is_object())
    carry_permissions(*permissions, places, items, level_without_own_entry);
  if (auto excluded = state.find("excluded"); excluded != state.end() && excluded->is_array())
    carry_exclusions(*excluded, places, items);
}

Result<core::AroundStepEnd> carry_around_move(const MovedItem& moved, const core::StoredLevel& level_without_own_entry,
                                              const std::function<core::DiskStep()>& move) {
  auto state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  core::StateEditTexts texts;
  texts.missing = "State lesen: tarvo-state.json nicht gefunden";
  texts.read = "State lesen: {}";
  texts.parse = "JSON: {}";
  texts.write = "State speichern: {}";
  return core::edit_state_around(
      *state_path,
      [&](core::Json& state) -> Result<void> {
        carry_levels(state, moved, level_without_own_entry);
        carry_backups(state, moved.from, moved.to, moved.from_real, moved.to_real);
        return {};
      },
      move, texts);
}

mcp::ToolOutcome with_records_left(mcp::ToolOutcome answer, const core::AroundStepEnd& end, std::string_view from,
                                   std::string_view to) {
  if (!end.after_step_error) return answer;
  const std::string note =
      end.step == core::DiskStep::kDone
          ? fmt::format("\nDie Eintraege fuer {} konnten nicht entfernt werden und bleiben stehen: {}", from,
                        *end.after_step_error)
          : fmt::format("\nDie vorab fuer {} geschriebenen Eintraege konnten nicht zurueckgenommen werden und bleiben "
                        "stehen: {}",
                        to, *end.after_step_error);
  if (auto* error = std::get_if<mcp::JsonRpcError>(&answer)) {
    error->message += note;
  } else {
    mcp::ToolResult& result = std::get<mcp::ToolResult>(answer);
    if (result.content.empty()) result.content.push_back(mcp::ContentItem::text_item(""));
    result.content.front().text += note;
    result.content.front().text_well_formed = false;
  }
  return answer;
}

}  // namespace tarvo::tools_change
