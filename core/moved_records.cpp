#include "core/moved_records.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/state_records.h"
#include "core/stored_keys.h"
#include "core/unicode.h"

namespace tarvo::core {
namespace {

// The normal form of `path` without trailing "/" (the root stays "/"), a local path's "\"
// kept as a character of a name: moving the folder "S/p\q" takes none of the keys of
// "S/p/q", another folder on this disk, away from it.
std::string trimmed_normal(std::string_view path) {
  return std::string(without_trailing_slashes(normalize_path_here(path)));
}

// Where the moved item was, in each spelling its keys may be stored under (its
// stored-key form, the path as written and its real path, each in normal form without
// trailing "/", and its real path as the disk spells it), the forms in which the judge
// also counts keys of other spellings for it, and the one key form of where it is now.
struct MovedPlaces {
  std::vector<std::string> from;
  // The old place as the judge reads keys for it: in NFC, and with "\" read as a separator
  // as well where its names hold one.
  std::vector<std::string> judged;
  std::string to;
};

void add_once(std::vector<std::string>& forms, std::string form) {
  if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
}

MovedPlaces moved_places(const MovedItem& moved, const std::vector<SharedItem>& items) {
  MovedPlaces places;
  // The real places are those of the folders the tool opened: a link swapped since then
  // cannot lead the keys elsewhere.
  places.to = stored_key_form(moved.to_real.empty() ? moved.to : moved.to_real, items);
  const std::string& real = moved.from_real.empty() ? moved.from : moved.from_real;
  add_once(places.from, stored_key_form(real, items));
  add_once(places.from, trimmed_normal(moved.from));
  add_once(places.from, trimmed_normal(moved.from_real));
  // A key spelled exactly as the disk names the place (an NFD name keyed in NFD) is the
  // item's own, as much as Tarvo's NFC key.
  if (real.starts_with('/')) add_once(places.from, std::string(without_trailing_slashes(folded_path_as_named(real))));
  for (const std::string& form : places.from) {
    add_once(places.judged, to_nfc(form));
    if (form.starts_with('/') && form.find('\\') != std::string::npos)
      add_once(places.judged, std::string(without_trailing_slashes(normalize_path(form))));
  }
  return places;
}

// The places the judge counts a local key for beyond its own text: its NFC form (the
// loader reads every key so) and, where a name holds a "\", the form that reads it as a
// separator (core/resolver.h). None for any other key.
std::vector<std::string> judged_forms(std::string_view key) {
  std::vector<std::string> forms;
  if (!key.starts_with('/')) return forms;
  add_once(forms, to_nfc(key));
  if (key.find('\\') != std::string_view::npos) add_once(forms, normalize_path(key));
  return forms;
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

enum class KeyMatch { kNone, kOwn, kCaseOnly, kTwin };

struct KeyPlace {
  KeyMatch match = KeyMatch::kNone;
  std::string rest;  // with "/"
};

// How `key` belongs to the place `from` as the resolver reads it: its own key or one
// below it in the case kept ("/" or "\" form), or only through the lower-case lookup.
KeyPlace belongs(std::string_view key, const std::string& from) {
  const std::string back = to_backslash_path(from);
  if (auto rest = rest_after(key, from, '/')) return {KeyMatch::kOwn, slashed(*rest)};
  if (auto rest = rest_after(key, back, '\\')) return {KeyMatch::kOwn, slashed(*rest)};
  const std::string lower = to_lower(from);
  if (lower == from) return {};
  for (const auto& [prefix, separator] : {std::pair{lower, '/'}, std::pair{to_lower(back), '\\'}}) {
    auto rest = rest_after(key, prefix, separator);
    // The lookup lower-cases the whole path, so a key with a capital in its rest is
    // reached by no path below this place.
    if (rest && to_lower(*rest) == *rest) return {KeyMatch::kCaseOnly, slashed(*rest)};
  }
  return {};
}

// How a key in no spelling of the moved item's own belongs to it for the judge: one of
// its judged forms is a judged form of the old place or lies below it.
KeyPlace twin_place(std::string_view key, const MovedPlaces& places) {
  for (const std::string& form : judged_forms(key)) {
    for (const std::string& from : places.judged) {
      if (auto rest = rest_after(form, from, '/')) return {KeyMatch::kTwin, std::string(*rest)};
    }
  }
  return {};
}

void carry_permissions(Json& permissions, const MovedPlaces& places, const std::vector<SharedItem>& items,
                       const std::optional<StoredLevel>& level_without_own_entry) {
  std::vector<std::pair<std::string, Json>> moved;
  std::vector<std::pair<std::string, StoredLevel>> copies;
  std::vector<std::pair<std::string, Json>> twins;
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
    if (place.match == KeyMatch::kNone && is_roundabout_key(entry.key())) {
      const std::string named = stored_key_form(entry.key(), items);
      for (const std::string& from : places.from) {
        if (auto rest = rest_after(named, from, '/')) {
          place = {KeyMatch::kOwn, std::string(*rest)};
          break;
        }
      }
    }
    // A key the judge counts for the place in another spelling (NFD where the disk has NFC,
    // "S/p\q" for "S/p/q" and the other way round) may name another item on this disk: it
    // stays, and the moved item takes its level along.
    if (place.match == KeyMatch::kNone) place = twin_place(entry.key(), places);
    if (place.match == KeyMatch::kOwn) {
      own_entry = own_entry || place.rest.empty();
      moved.emplace_back(joined(places.to, place.rest), entry.value());
      old_keys.push_back(entry.key());
    } else if (place.match == KeyMatch::kCaseOnly && entry.value().is_string()) {
      copies.emplace_back(joined(to_lower(places.to), place.rest),
                          StoredLevel::from_text(entry.value().get<std::string>()));
    } else if (place.match == KeyMatch::kTwin && entry.value().is_string()) {
      twins.emplace_back(joined(places.to, place.rest), entry.value());
    }
  }
  for (const std::string& key : old_keys) permissions.erase(key);
  for (auto& [key, level] : copies) {
    auto there = permissions.find(key);
    if (there != permissions.end() && there->is_string()) {
      level = stricter_level(StoredLevel::from_text(there->get<std::string>()), level);
    }
    permissions[key] = std::string(level.text());
  }
  // Keys of several spellings of one place land on one key: the stricter of their levels
  // holds there (a text that is no level counts as its value does, core/resolver.h), as it
  // held for the judge before the move. A twin's level landing where no key moved never
  // replaces a stricter one already there.
  std::map<std::string, Json> landed;
  const auto land = [&landed](std::string key, Json value) {
    auto [at, added] = landed.emplace(std::move(key), value);
    if (added || !at->second.is_string() || !value.is_string()) return;
    const StoredLevel kept = StoredLevel::from_text(at->second.get<std::string>());
    if (stricter_level(kept, StoredLevel::from_text(value.get<std::string>())) != kept)
      at->second = std::move(value);
  };
  for (auto& [key, value] : moved) land(std::move(key), std::move(value));
  for (auto& [key, value] : twins) {
    if (!landed.contains(key)) {
      if (auto there = permissions.find(key); there != permissions.end()) land(key, *there);
    }
    land(std::move(key), std::move(value));
  }
  for (auto& [key, value] : landed) permissions[key] = std::move(value);
  if (!own_entry && level_without_own_entry) permissions[places.to] = std::string(level_without_own_entry->text());
}

// Exclusions are compared in lower case, so an entry may have been meant for another
// spelling of the old place, one the move did not take ("S/rd/x" when "S/RD" moved): such
// an entry stays, and the moved item gets a counterpart. An entry that names the moved
// item itself, or a place below it, in the case kept goes with it, as its level keys do:
// left behind it would exclude whatever comes to stand at the old place later, and no
// save of the window could take it out.
void carry_exclusions(Json& excluded, const MovedPlaces& places, const std::vector<SharedItem>& items) {
  std::vector<std::string> listed;
  std::vector<std::string> named;  // the place each entry names, as listed[i] is compared
  std::vector<std::string> exact;  // that place in the case kept
  std::vector<size_t> at;          // its index in `excluded`
  for (size_t index = 0; index < excluded.size(); ++index) {
    const Json& entry = excluded[index];
    if (!entry.is_string()) continue;
    const std::string& text = entry.get<std::string>();
    // As the file system names the place: an entry in another Unicode form than the disk's
    // may be meant for another item, and taking it away would open that one.
    exact.push_back(is_roundabout_key(text) ? trimmed_normal(stored_key_form(text, items))
                                            : std::string(without_trailing_slashes(folded_path_here(text))));
    listed.push_back(normalize_excluded_entry(text));
    named.push_back(is_roundabout_key(text) ? normalize_excluded_entry(exact.back()) : listed.back());
    at.push_back(index);
  }
  const size_t stored = listed.size();
  std::vector<size_t> gone;
  for (size_t i = 0; i < stored; ++i) {
    for (const std::string& from : places.from) {
      const std::string lower_from = to_lower(from);
      auto rest = rest_after(listed[i], lower_from, '/');
      if (!rest) rest = rest_after(named[i], lower_from, '/');
      if (!rest) continue;
      std::string counterpart = joined(places.to, *rest);
      std::string form = normalize_excluded_entry(counterpart);
      if (std::find(listed.begin(), listed.end(), form) == listed.end()) {
        listed.push_back(std::move(form));
        excluded.push_back(std::move(counterpart));
      }
      if (std::any_of(places.from.begin(), places.from.end(),
                      [&](const std::string& own) { return rest_after(exact[i], own, '/').has_value(); }))
        gone.push_back(at[i]);
      break;
    }
  }
  // From the back, so the indices still name their entries.
  for (auto index = gone.rbegin(); index != gone.rend(); ++index) excluded.erase(*index);
}

}  // namespace

void carry_levels(Json& state, const MovedItem& moved, const std::optional<StoredLevel>& level_without_own_entry) {
  const std::vector<SharedItem> items = shared_items_from_json(state);
  const MovedPlaces places = moved_places(moved, items);
  if (auto permissions = state.find("permissions"); permissions != state.end() && permissions->is_object())
    carry_permissions(*permissions, places, items, level_without_own_entry);
  if (auto excluded = state.find("excluded"); excluded != state.end() && excluded->is_array())
    carry_exclusions(*excluded, places, items);
}

namespace {

// `text` moved from `from` to `to` (recorded forms, compared exactly as this system's
// paths are): itself or what lies below it; nothing for anything else.
std::optional<std::string> moved_form(std::string_view text, std::string_view from, std::string_view to) {
  if (text == from) return std::string(to);
  if (text.size() > from.size() && text.starts_with(from) && text[from.size()] == '/') {
    return std::string(to) + std::string(text.substr(from.size()));
  }
  return std::nullopt;
}

std::string trimmed_record(std::string_view path) {
  std::string form = recorded_form(path);
  while (form.size() > 1 && form.back() == '/') form.pop_back();
  return form;
}

}  // namespace

bool carry_backups(Json& state, std::string_view from, std::string_view to, std::string_view real_from,
                   std::string_view real_to) {
  // The records of the old place under each spelling they may carry (the place it names,
  // as written, the real one) now name the new place in the one form the judge looks up.
  const std::vector<SharedItem> items = shared_items_from_json(state);
  const std::string new_form = stored_key_form(real_to.empty() ? to : real_to, items);
  std::vector<std::pair<std::string, std::string>> moves;
  for (const std::string& old_form : {stored_key_form(real_from.empty() ? from : real_from, items),
                                      trimmed_record(from), trimmed_record(real_from)}) {
    const bool known =
        std::any_of(moves.begin(), moves.end(), [&](const auto& move) { return move.first == old_form; });
    if (!old_form.empty() && !known) moves.emplace_back(old_form, new_form);
  }
  const auto moved = [&](std::string_view text) -> std::optional<std::string> {
    for (const auto& [old_form, new_form] : moves) {
      if (auto now = moved_form(text, old_form, new_form)) return now;
    }
    return std::nullopt;
  };
  // Rewrites the member names (and, with `values`, the text values) of one object; the
  // moved members are set after every old name is gone, so a moved one wins.
  const auto carry = [&](Json& object, bool values) {
    bool changed = false;
    std::vector<std::string> old_names;
    std::vector<std::pair<std::string, Json>> renamed;
    for (auto member = object.begin(); member != object.end(); ++member) {
      std::optional<std::string> name = moved(recorded_form(member.key()));
      Json value = member.value();
      std::optional<std::string> text = values && value.is_string() ? moved(recorded_form(value.get<std::string>()))
                                                                   : std::nullopt;
      if (!name && !text) continue;
      if (text) value = *text;
      old_names.push_back(member.key());
      renamed.emplace_back(name.value_or(member.key()), std::move(value));
      changed = true;
    }
    for (const std::string& name : old_names) object.erase(name);
    for (auto& [name, value] : renamed) object[name] = std::move(value);
    return changed;
  };
  bool changed = false;
  if (Json* backups = json_object(state, "backups")) changed |= carry(*backups, true);
  if (Json* marks = json_object(state, "backup_marks")) changed |= carry(*marks, false);
  return changed;
}

void carry_moved_records(Json& state, const MovedItem& moved,
                         const std::optional<StoredLevel>& level_without_own_entry) {
  carry_levels(state, moved, level_without_own_entry);
  carry_backups(state, moved.from, moved.to, moved.from_real, moved.to_real);
}

}  // namespace tarvo::core
