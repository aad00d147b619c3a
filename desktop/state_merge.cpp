#include "desktop/state_merge.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "core/app_paths.h"
#include "core/app_secrets.h"
#include "core/level.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/ui_language.h"
#include "desktop/desktop_hooks.h"
#include "desktop/policy_access.h"
#include "desktop/tarvo_switch.h"
#include "core/state_file.h"
#include "core/state_snapshot.h"
#include "core/unicode.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/utf8.h"

namespace tarvo::desktop {

using core::Json;
using core::json_array;
using core::json_member;
using core::json_object;
using core::json_text;
using core::parse_json;
using core::state_file_path_for_app;
using core::to_lower;
using core::write_state_file;

namespace {

// The member of the pages' state that holds what they last read of the file: {"items",
// "root_folders", "excluded"} as they know them, and "held".
constexpr const char* kLastReadKey = "lastRead";
// The member of "lastRead" with what the file held as the pages last saw it: {"items",
// "excluded", "permissions"}.
constexpr const char* kHeldKey = "held";

// Keys the pages do not send; the stored value survives a save unless the pages sent one.
constexpr const char* kCarriedKeys[] = {
    "tarvo_enabled",        "terminal_enabled",       "protected_files",        "disabled_ki",
    "cloud_connectors",     "social_connectors",      "apps",                   "app_permissions",
    "policy_source",        "policy_cache",           "policy_cache_time",      "backups",
    "excluded",             "root_folders",           "activity_log_enabled",   "activity_log_log_reads",
    "activity_log_keep_days", "activity_log_lang",    "backup_marks",           "custom_ki_names",
};

std::string replace_all(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

// Shared-path form of each level key (text levels only). Objects iterate in byte order
// of their keys, so of two keys with one form the later one wins.
std::map<std::string, std::string> normalized_levels(const Json& state) {
  std::map<std::string, std::string> out;
  const Json* permissions = json_object(state, "permissions");
  if (permissions == nullptr) return out;
  for (const auto& [key, level] : permissions->items()) {
    if (level.is_string()) out[normalize_for_compare(key)] = level.get<std::string>();
  }
  return out;
}

// The project-path form: lower-cased, then "\" turned into "/" (trailing "/" kept).
std::string project_path_form(const std::string& path) { return replace_all(to_lower(path), '\\', '/'); }

// The folders whose red or yellow level covers the keys below them. A local key (one
// that begins with "/") names a place on this disk, where names are compared whole and as
// the file system spells them: "S/a" holds nothing of "S/A", "S/Docs" nothing of
// "S/docs", and "S/p\q" nothing of "S/p/q". Dropping a key that another folder owns would
// take that folder's level away. A key written on another system ("C:\Docs") is read as
// that system reads it: either separator, any case.
class CoveredKeys {
 public:
  void add(const std::string& key) {
    if (key.starts_with('/')) {
      local_.emplace_back(core::without_trailing_slashes(key));
      return;
    }
    const std::string lower = to_lower(key);
    other_.push_back(replace_all(lower, '/', '\\') + "\\");
    other_.push_back(replace_all(lower, '\\', '/') + "/");
  }

  // True when `key` lies strictly below one of the folders.
  bool covers(const std::string& key) const {
    if (key.starts_with('/')) {
      const std::string_view trimmed = core::without_trailing_slashes(key);
      return std::any_of(local_.begin(), local_.end(), [&](const std::string& folder) {
        return trimmed != folder && core::lies_at_or_below(trimmed, folder);
      });
    }
    const std::string lower = to_lower(key);
    return std::any_of(other_.begin(), other_.end(),
                       [&](const std::string& prefix) { return lower.starts_with(prefix); });
  }

 private:
  std::vector<std::string> local_;  // without closing "/"
  std::vector<std::string> other_;  // lower case, each in both separator forms, closed by it
};

// Takes out what the policy refuses and gives the reasons, in the order folders, levels.
// Levels the pages took out (`taken_out`) are no change it refuses; where the policy fixes
// the levels they come back, as a dropped level does.
std::vector<std::string> apply_policy(Json& page, const Json& stored, std::set<std::string>& taken_out) {
  std::set<std::string> stored_paths = collect_shared_folder_paths(stored);
  size_t added = 0;
  for (const std::string& path : collect_shared_folder_paths(page)) {
    if (!stored_paths.contains(path)) ++added;
  }
  bool changed = false;
  {
    auto stored_levels = normalized_levels(stored);
    for (const auto& [path, level] : normalized_levels(page)) {
      auto it = stored_levels.find(path);
      // A dropped entry is no change: it comes back through the level merge anyway.
      if (it == stored_levels.end() || it->second != level) {
        changed = true;
        break;
      }
    }
  }
  if (added == 0 && !changed && taken_out.empty()) return {};

  auto rights = effective_policy_edit_rights();
  if (!rights) return {};
  bool can_add = rights->user_can_add_folders.value_or(true);
  bool can_change = rights->user_can_change_permissions.value_or(true);
  if (!can_change) taken_out.clear();

  std::vector<std::string> reasons;
  if (added > 0 && !can_add) {
    if (Json* items = json_array(page, "items")) {
      Json kept = Json::array();
      for (Json& element : *items) {
        if (is_unchanged_folder_item(stored_paths, element)) kept.push_back(std::move(element));
      }
      for (Json& element : kept) {
        const std::string* type = json_text(element, "type");
        Json* folder_paths = json_array(element, "folderPaths");
        if (type == nullptr || *type != "project" || folder_paths == nullptr) continue;
        Json kept_paths = Json::array();
        for (Json& entry : *folder_paths) {
          if (is_unchanged_project_path(stored_paths, entry)) kept_paths.push_back(std::move(entry));
        }
        *folder_paths = std::move(kept_paths);
      }
      *items = std::move(kept);
    }
    if (Json* roots = json_array(page, "root_folders")) {
      Json kept = Json::array();
      for (Json& element : *roots) {
        if (is_unchanged_root_folder(stored_paths, element)) kept.push_back(std::move(element));
      }
      *roots = std::move(kept);
    }
    platform::write_log_line(fmt::format(
        "[TARVO POLICY] {} neue(r) Ordner/Datei(en) abgelehnt (user_can_add_folders=false)\n", added));
    reasons.emplace_back("Eigene Ordner oder Dateien hinzuzufuegen ist gesperrt.");
  }
  if (changed && !can_change) {
    // A stored "permissions" of another kind counts as none, like every mistyped member.
    const Json* stored_permissions = json_object(stored, "permissions");
    page["permissions"] = stored_permissions != nullptr ? *stored_permissions : Json::object();
    platform::write_log_line(
        "[TARVO POLICY] Aenderung der Ampel-Stufen abgelehnt (user_can_change_permissions=false)\n");
    reasons.emplace_back("Die Ampel-Farben legt deine Firma fest.");
  }
  return reasons;
}

void carry_over(Json& page, const Json& stored) {
  if (!stored.is_object()) return;
  for (const char* key : kCarriedKeys) {
    const Json* value = json_member(stored, key);
    if (value == nullptr) continue;
    // The pages hold no accounts of their own: a stored non-empty list always wins, so a
    // page that loaded before an account was added cannot sign it out by saving.
    bool stored_wins = std::string_view(key) == "social_connectors" && value->is_array() && !value->empty();
    if (stored_wins || json_member(page, key) == nullptr) page[key] = *value;
  }
}

// Apps that the pages send themselves are stored as add_app stores them: a mask the pages
// were shown keeps the secret stored under that app's name, a plain secret is sealed. An
// app whose mask stands for nothing stored keeps its stored entry (or is left out when
// none is stored), so the mask is never stored and the rest of the save is not lost;
// the answer is the first such refusal's text.
std::optional<std::string> seal_page_apps(Json& page, const std::optional<Json>& stored) {
  Json* apps = json_array(page, "apps");
  if (apps == nullptr) return std::nullopt;
  const Json* stored_apps = stored ? json_array(*stored, "apps") : nullptr;
  std::optional<std::string> refused;
  Json kept = Json::array();
  for (Json& app : *apps) {
    const std::string* name = json_text(app, "name");
    const Json* earlier = nullptr;
    for (size_t i = 0; name != nullptr && stored_apps != nullptr && i < stored_apps->size(); ++i) {
      const std::string* stored_name = json_text((*stored_apps)[i], "name");
      if (stored_name != nullptr && *stored_name == *name) earlier = &(*stored_apps)[i];
    }
    if (auto masks = core::keep_masked_secrets(app, earlier); !masks) {
      if (!refused) refused = masks.error();
      if (earlier != nullptr) kept.push_back(*earlier);
      continue;
    }
    core::seal_app_entry_secrets(app);
    kept.push_back(std::move(app));
  }
  *apps = std::move(kept);
  return refused;
}

// `taken_out`: stored keys the pages took out since they last saw the file
// (resolve_levels_against_held); they are not carried over.
void merge_levels(Json& page, const Json& stored, const std::set<std::string>& taken_out) {
  const Json* stored_permissions = json_object(stored, "permissions");
  Json* page_permissions = json_object(page, "permissions");
  if (stored_permissions == nullptr || page_permissions == nullptr) return;
  CoveredKeys covered;
  for (const auto& [key, level] : page_permissions->items()) {
    if (level.is_string() && core::is_red_or_yellow(core::StoredLevel::from_text(level.get_ref<const std::string&>()))) {
      covered.add(key);
    }
  }
  for (const auto& [key, level] : stored_permissions->items()) {
    if (!page_permissions->contains(key) && !taken_out.contains(key) && !covered.covers(key)) {
      (*page_permissions)[key] = level;
    }
  }
  // Levels below a red or yellow folder never survive, whether stored or sent: the
  // folder's level is meant to cover its whole subtree.
  for (auto it = page_permissions->begin(); it != page_permissions->end();) {
    if (covered.covers(it.key())) {
      it = page_permissions->erase(it);
    } else {
      ++it;
    }
  }
}

// The form in which the merge against the pages' last read tells two entries apart, the
// pages' own: a path written on Windows (a drive letter and a separator, or any "\")
// in its shared-path form, any other path as written less its closing "/"s, since on
// Linux "Docs" and "docs" are two folders and the pages show them as two.
std::string entry_form(const std::string& path) {
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && (path[2] == '/' || path[2] == '\\');
  const bool windows = drive || path.find('\\') != std::string::npos;
  if (windows) return normalize_for_compare(path);
  return std::string(core::without_trailing_slashes(path));
}

// What names an element of "items" across states: a project by its id, a folder or file
// (any element that is no project) by the entry form of its path. None for an element
// without them, which only the pages' list can hold then.
std::optional<std::string> item_identity(const Json& element) {
  const std::string* type = json_text(element, "type");
  if (type != nullptr && *type == "project") {
    const std::string* id = json_text(element, "id");
    if (id == nullptr || id->empty()) return std::nullopt;
    return "project:" + *id;
  }
  const std::string* path = json_text(element, "path");
  if (path == nullptr || path->empty()) return std::nullopt;
  return "path:" + entry_form(*path);
}

// An element of "root_folders" (a text, or an object with `path`) by its path's entry form.
std::optional<std::string> root_identity(const Json& element) {
  const std::string* path = element.is_string() ? &element.get_ref<const std::string&>() : json_text(element, "path");
  if (path == nullptr || path->empty()) return std::nullopt;
  return entry_form(*path);
}

// A project's path entry by its entry form; none for an entry that is no text.
std::optional<std::string> project_path_identity(const Json& entry) {
  if (!entry.is_string()) return std::nullopt;
  return entry_form(entry.get_ref<const std::string&>());
}

// An exclusion by the place it names as the judge compares it (core/path_forms.h:
// normalize_excluded_entry); none for an entry that is no text or names no place.
std::optional<std::string> exclusion_identity(const Json& entry) {
  if (!entry.is_string()) return std::nullopt;
  std::string form = core::normalize_excluded_entry(entry.get_ref<const std::string&>());
  if (form.empty()) return std::nullopt;
  return form;
}

// An exclusion by the place it names as the file system names it, for taking one out:
// a local entry folded as text ("\" a character of a name) in its case and Unicode form,
// another (written on another system, a cloud path) as the judge compares it. The judge
// reads exclusions in any case, so an entry lost at "S/A/z.txt" and one the user set at
// "S/a/z.txt" meet there; taking the second out for the first would open a place the user
// just closed.
std::optional<std::string> excluded_place_identity(const Json& entry) {
  if (!entry.is_string()) return std::nullopt;
  const std::string& text = entry.get_ref<const std::string&>();
  if (!text.starts_with('/')) return exclusion_identity(entry);
  return std::string(core::without_trailing_slashes(core::folded_path_as_named(text)));
}

using Identity = std::optional<std::string> (*)(const Json&);

std::set<std::string> identities(const Json* list, Identity identity) {
  std::set<std::string> out;
  if (list == nullptr) return out;
  for (const Json& element : *list) {
    if (auto id = identity(element)) out.insert(std::move(*id));
  }
  return out;
}

// Appends to `page_list`, in the stored order, every stored element that neither the pages
// nor their last read hold: another process added it since the pages read the file. What
// the last read held and the pages no longer do, the user took out; it stays out.
void keep_gained(Json& page_list, const Json& stored_list, const Json* base_list, Identity identity) {
  std::set<std::string> known = identities(&page_list, identity);
  known.merge(identities(base_list, identity));
  for (const Json& element : stored_list) {
    auto id = identity(element);
    if (id && known.insert(*id).second) page_list.push_back(element);
  }
}

const Json* project_with_id(const Json* items, const std::string& id) {
  if (items == nullptr) return nullptr;
  for (const Json& candidate : *items) {
    const std::string* type = json_text(candidate, "type");
    const std::string* candidate_id = json_text(candidate, "id");
    if (type != nullptr && *type == "project" && candidate_id != nullptr && *candidate_id == id) return &candidate;
  }
  return nullptr;
}

// Takes out of `page_list` every element whose identity the file held as the pages last
// saw it (`held_list`) and no longer holds (`stored_list`): another writer removed it
// since, and the pages, which still hold it as they saw it, did not bring it back on purpose.
void drop_lost(Json& page_list, const Json& stored_list, const Json& held_list, Identity identity) {
  const std::set<std::string> now = identities(&stored_list, identity);
  const std::set<std::string> held = identities(&held_list, identity);
  Json kept = Json::array();
  for (Json& element : page_list) {
    auto id = identity(element);
    if (id && held.contains(*id) && !now.contains(*id)) continue;
    kept.push_back(std::move(element));
  }
  page_list = std::move(kept);
}

// What the file lost since the pages last saw it (`held`) leaves the pages' lists too: the
// shared entries and projects of "items", each project's "folderPaths" (where the file
// still holds the project) and "excluded". What the pages added since is not in `held`
// and stays.
void drop_what_the_file_lost(Json& page, const Json& stored, const Json& held) {
  const Json* stored_items = json_array(stored, "items");
  const Json* held_items = json_array(held, "items");
  Json* page_items = json_array(page, "items");
  if (stored_items != nullptr && held_items != nullptr && page_items != nullptr) {
    drop_lost(*page_items, *stored_items, *held_items, item_identity);
    for (Json& project : *page_items) {
      const std::string* type = json_text(project, "type");
      const std::string* id = json_text(project, "id");
      if (type == nullptr || *type != "project" || id == nullptr || id->empty()) continue;
      const Json* stored_project = project_with_id(stored_items, *id);
      const Json* held_project = project_with_id(held_items, *id);
      Json* page_paths = json_array(project, "folderPaths");
      const Json* stored_paths = stored_project != nullptr ? json_array(*stored_project, "folderPaths") : nullptr;
      const Json* held_paths = held_project != nullptr ? json_array(*held_project, "folderPaths") : nullptr;
      if (page_paths != nullptr && stored_paths != nullptr && held_paths != nullptr) {
        drop_lost(*page_paths, *stored_paths, *held_paths, project_path_identity);
      }
    }
  }
  const Json* stored_excluded = json_array(stored, "excluded");
  const Json* held_excluded = json_array(held, "excluded");
  Json* page_excluded = json_array(page, "excluded");
  if (stored_excluded != nullptr && held_excluded != nullptr && page_excluded != nullptr) {
    drop_lost(*page_excluded, *stored_excluded, *held_excluded, excluded_place_identity);
  }
}

// The pages' levels against what the file held as they last saw it (`held`), key by key
// as written: a level the pages hold as it was held takes the file's value now, and goes
// where the file lost it (an AI's move took the key to the item's new place); a level they
// changed or added stays theirs. Answers the keys the pages took out since that the file
// still holds as held: those are not carried over. A key the file changed since stays, also
// where the pages took it out: the file's writers put it there after the pages last looked.
std::set<std::string> resolve_levels_against_held(Json& page, const Json& stored, const Json& held) {
  const Json* stored_permissions = json_object(stored, "permissions");
  const Json* held_permissions = json_object(held, "permissions");
  Json* page_permissions = json_object(page, "permissions");
  std::set<std::string> taken_out;
  if (stored_permissions == nullptr || held_permissions == nullptr || page_permissions == nullptr) return taken_out;
  for (auto it = page_permissions->begin(); it != page_permissions->end();) {
    auto was = held_permissions->find(it.key());
    if (was == held_permissions->end() || *was != it.value()) {
      ++it;
      continue;
    }
    if (auto now = stored_permissions->find(it.key()); now != stored_permissions->end()) {
      it.value() = *now;
      ++it;
    } else {
      it = page_permissions->erase(it);
    }
  }
  for (const auto& [key, level] : held_permissions->items()) {
    if (page_permissions->contains(key)) continue;
    if (auto now = stored_permissions->find(key); now != stored_permissions->end() && *now == level) taken_out.insert(key);
  }
  return taken_out;
}

// The merge against the pages' last read (`base`, the lists they last took in from the
// file): for "items", each project's "folderPaths", "root_folders" and "excluded", the
// pages' entries in their form, then what the file gained since. A list the pages do not
// send is carried over whole afterwards (carry_over); "root_folders" and "excluded" that
// their last read lacks are theirs as sent, and "items" that it lacks is merged by the
// earlier rule (merge_project_folders).
void merge_against_last_read(Json& page, const Json& stored, const Json& base) {
  const Json* stored_items = json_array(stored, "items");
  const Json* base_items = json_array(base, "items");
  Json* page_items = json_array(page, "items");
  if (stored_items != nullptr && base_items != nullptr && page_items != nullptr) {
    for (Json& project : *page_items) {
      const std::string* type = json_text(project, "type");
      const std::string* id = json_text(project, "id");
      if (type == nullptr || *type != "project" || id == nullptr || id->empty()) continue;
      const Json* stored_project = project_with_id(stored_items, *id);
      Json* page_paths = json_array(project, "folderPaths");
      const Json* stored_paths = stored_project != nullptr ? json_array(*stored_project, "folderPaths") : nullptr;
      if (page_paths == nullptr || stored_paths == nullptr) continue;
      const Json* base_project = project_with_id(base_items, *id);
      keep_gained(*page_paths, *stored_paths, base_project != nullptr ? json_array(*base_project, "folderPaths") : nullptr,
                  project_path_identity);
    }
    keep_gained(*page_items, *stored_items, base_items, item_identity);
  }
  const Json* stored_roots = json_array(stored, "root_folders");
  const Json* base_roots = json_array(base, "root_folders");
  Json* page_roots = json_array(page, "root_folders");
  if (stored_roots != nullptr && base_roots != nullptr && page_roots != nullptr) {
    keep_gained(*page_roots, *stored_roots, base_roots, root_identity);
  }
  // Another process excludes a place too: a move carries a moved file's exclusion to its new
  // place, which the pages have not read.
  const Json* stored_excluded = json_array(stored, "excluded");
  const Json* base_excluded = json_array(base, "excluded");
  Json* page_excluded = json_array(page, "excluded");
  if (stored_excluded != nullptr && base_excluded != nullptr && page_excluded != nullptr) {
    keep_gained(*page_excluded, *stored_excluded, base_excluded, exclusion_identity);
  }
}

// A stored path the pages list in "removedPaths" left the app there (taken out, deleted
// with "also from Tarvo", renamed away): it is not brought back into a project.
void merge_project_folders(Json& page, const Json& stored) {
  const Json* stored_items = json_array(stored, "items");
  Json* page_items = json_array(page, "items");
  if (stored_items == nullptr || page_items == nullptr) return;
  std::set<std::string> removed;
  if (const Json* removed_paths = json_array(page, "removedPaths")) {
    for (const Json& entry : *removed_paths) {
      if (entry.is_string()) removed.insert(project_path_form(entry.get<std::string>()));
    }
  }
  for (Json& project : *page_items) {
    const std::string* type = json_text(project, "type");
    const std::string* id = json_text(project, "id");
    if (type == nullptr || *type != "project" || id == nullptr || id->empty()) continue;
    const Json* stored_project = nullptr;
    for (const Json& candidate : *stored_items) {
      const std::string* t = json_text(candidate, "type");
      const std::string* i = json_text(candidate, "id");
      if (t != nullptr && *t == "project" && i != nullptr && *i == *id) {
        stored_project = &candidate;
        break;
      }
    }
    if (stored_project == nullptr) continue;
    const Json* stored_paths = json_array(*stored_project, "folderPaths");
    Json* page_paths = json_array(project, "folderPaths");
    if (stored_paths == nullptr || page_paths == nullptr) continue;
    std::set<std::string> present;
    for (const Json& entry : *page_paths) {
      if (entry.is_string()) present.insert(project_path_form(entry.get<std::string>()));
    }
    // Compared against what the page had at the start only: two stored forms of one path
    // are both appended, as stored.
    for (const Json& entry : *stored_paths) {
      if (!entry.is_string()) continue;
      std::string form = project_path_form(entry.get<std::string>());
      if (!present.contains(form) && !removed.contains(form)) page_paths->push_back(entry);
    }
  }
}

std::string corrupt_copy_path(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return stem + ".json.corrupt";
}

// Keeps the damaged bytes beside the state file before the pages' state replaces it.
// Answers the copy's path; an error when it could not be written, since the save would
// then destroy the only trace of what the file held.
Result<std::string> keep_corrupt_copy(const std::string& path, const std::string& bytes, const std::string& reason) {
  platform::write_log_line(fmt::format("[TARVO] WARNUNG: State-Datei beschädigt ({}), Backup erstellt\n", reason));
  std::string copy = corrupt_copy_path(path);
  if (auto written = platform::write_file(copy, bytes); !written) return Error(written.error());
  return copy;
}

// A save that could not be made, with its cause's kind and system code kept: the window
// tells a lock held elsewhere and a full disk apart by them, never by the system's words,
// which follow the system's language.
Error not_saved(const Error& cause) {
  return Error(fmt::format("Konnte State nicht speichern: {}", cause.message), cause.kind, cause.code);
}

}  // namespace

std::string normalize_for_compare(std::string_view path) {
  std::string text = replace_all(std::string(path), '\\', '/');
  while (!text.empty() && text.back() == '/') text.pop_back();
  return to_lower(text);
}

std::set<std::string> collect_shared_folder_paths(const Json& state) {
  std::set<std::string> out;
  if (const Json* items = json_array(state, "items")) {
    for (const Json& element : *items) {
      const std::string* type = json_text(element, "type");
      const std::string* path = json_text(element, "path");
      if (type != nullptr && *type == "project") continue;
      if (path != nullptr && !path->empty()) out.insert(normalize_for_compare(*path));
    }
  }
  if (const Json* roots = json_array(state, "root_folders")) {
    for (const Json& element : *roots) {
      const std::string* path =
          element.is_string() ? &element.get_ref<const std::string&>() : json_text(element, "path");
      if (path != nullptr && !path->empty()) out.insert(normalize_for_compare(*path));
    }
  }
  return out;
}

bool is_unchanged_folder_item(const std::set<std::string>& stored_paths, const Json& element) {
  const std::string* type = json_text(element, "type");
  if (type != nullptr && *type == "project") return true;
  const std::string* path = json_text(element, "path");
  if (path == nullptr) return true;
  return !path->empty() && stored_paths.contains(normalize_for_compare(*path));
}

bool is_unchanged_project_path(const std::set<std::string>& stored_paths, const Json& entry) {
  return entry.is_string() && stored_paths.contains(normalize_for_compare(entry.get<std::string>()));
}

bool is_unchanged_root_folder(const std::set<std::string>& stored_paths, const Json& element) {
  const std::string* path =
      element.is_string() ? &element.get_ref<const std::string&>() : json_text(element, "path");
  if (path == nullptr || path->empty()) return true;
  return stored_paths.contains(normalize_for_compare(*path));
}

Result<SaveOutcome> merge_state_from_ui(const std::string& path, const std::string& state_json) {
  auto parsed = parse_json(state_json);
  if (!parsed) return Error(fmt::format("Ungültiges JSON: {}", parsed.error()));
  Json page = std::move(*parsed);
  if (!page.is_object() && !page.is_null()) return Error("Ungültiges JSON: kein JSON-Objekt");
  // Stored as an object: a file of null is one the next save sets aside as damaged.
  if (page.is_null()) page = Json::object();
  // The pages' last read is what the save is merged against, never part of the state.
  std::optional<Json> last_read;
  if (auto member = page.find(kLastReadKey); member != page.end()) {
    if (member->is_object()) last_read = std::move(*member);
    page.erase(member);
  }

  // One read serves the policy step and the carry-over. Every other writer, in any
  // process, waits from the read to the write.
  auto held = core::hold_state_writes(path);
  if (!held) return not_saved(held.failure());
  std::optional<Json> stored;
  SaveOutcome outcome;
  if (platform::path_exists(path)) {
    const auto read_at = platform::file_stamp(path);
    auto bytes = platform::read_file(path);
    if (!bytes) return not_saved(bytes.failure());
    std::optional<std::string> damage;
    if (!platform::is_valid_utf8(*bytes)) {
      damage = "kein gültiges UTF-8";
    } else if (auto tree = parse_json(*bytes); !tree) {
      damage = tree.error();
    } else if (!tree->is_object()) {
      // null, a list, a number or a text holds none of the keys a save carries over: set
      // aside like a broken file, or the pause and the apps would go with it unseen.
      damage = "oberste Ebene ist kein JSON-Objekt";
    } else {
      stored = std::move(*tree);
      core::remember_whole_state(path, read_at, *stored);
    }
    if (damage) {
      auto copy = keep_corrupt_copy(path, *bytes, *damage);
      if (!copy) return not_saved(copy.failure());
      outcome.corrupt_copy = std::move(*copy);
    }
  }
  // Over a damaged or deleted file, what the pages do not own comes from the last state
  // this process read whole, so a pause, the apps with their switches and the accounts are
  // not lost with the file. The policy, level and project steps compare with the file as
  // it stands and are left out.
  std::optional<Json> remembered;
  if (!stored) remembered = core::last_whole_state(path);
  const std::optional<Json>& known = stored ? stored : remembered;

  const std::optional<std::string> apps_refused = seal_page_apps(page, known);
  std::vector<std::string> reasons;
  if (stored) {
    // The policy judges what the pages send: what the merges below take from the file is
    // stored already and never refused.
    // Against what the file held as the pages last saw it, what they did not change takes
    // the file's state first, so that neither the policy nor the merges below count it as
    // theirs: an entry, a project path, an exclusion or a level that another writer took
    // out since stays out.
    std::set<std::string> taken_out;
    if (const Json* held = last_read ? json_object(*last_read, kHeldKey) : nullptr) {
      drop_what_the_file_lost(page, *stored, *held);
      taken_out = resolve_levels_against_held(page, *stored, *held);
    }
    reasons = apply_policy(page, *stored, taken_out);
    merge_levels(page, *stored, taken_out);
    if (last_read) merge_against_last_read(page, *stored, *last_read);
    if (!last_read || json_array(*last_read, "items") == nullptr) merge_project_folders(page, *stored);
  }
  if (known) carry_over(page, *known);

  if (auto written = write_state_file(path, page); !written) return not_saved(written.failure());
  held->unlock();
  std::cout << platform::log_line_text(fmt::format("[TARVO] State saved: {}\n", path)) << std::flush;
  if (!reasons.empty()) {
    std::string joined;
    for (const std::string& reason : reasons) {
      if (!joined.empty()) joined += ' ';
      joined += reason;
    }
    return Error(fmt::format(
        "[POLICY] Keine Berechtigung durch deine Firma. {} Wende dich an deinen IT-Administrator.", joined));
  }
  if (apps_refused) return Error(*apps_refused);
  return outcome;
}

void to_json(Json& out, const SaveOutcome& outcome) {
  out = outcome.corrupt_copy ? Json{{"corrupt_copy", *outcome.corrupt_copy}} : Json(nullptr);
}

Result<SaveOutcome> save_state(const std::string& state_json) {
  auto path = state_file_path_for_app();
  if (!path) return Error(path.error());
  // The tray menu is built in the language stored at the time. On a first start the page
  // chooses the language from the system's and stores it with a later save: the menu
  // follows a stored language as soon as it changes, not only at the next toggle.
  const std::string language = core::ui_language_code();
  auto saved = merge_state_from_ui(*path, state_json);
  if (saved && core::ui_language_code() != language) {
    set_tray_menu(kTrayId, tray_menu_entries(tray_menu_texts(core::ui_language_code()), read_tarvo_enabled()));
  }
  return saved;
}

}  // namespace tarvo::desktop
