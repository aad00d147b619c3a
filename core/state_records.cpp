#include "core/state_records.h"

#include "core/cloud_paths.h"
#include "core/resolver.h"
#include "core/unicode.h"
#include "platform/plain_text.h"

namespace tarvo::core {

std::optional<SharedItem> shared_item_from_json(const Json& element) {
  SharedItem item{json_text_or(element, "name"), json_text_or(element, "path"),
                  json_bool(element, "kiActive").value_or(true)};
  if (item.name.empty() || item.path.empty()) return std::nullopt;
  return item;
}

void to_json(Json& out, const SharedItem& item) {
  out = Json{{"kiActive", item.kiActive}, {"name", item.name}, {"path", item.path}};
}

std::optional<Project> project_from_json(const Json& element) {
  Project project{json_text_or(element, "id"), json_text_or(element, "name"),
                  json_text_elements(element, "folderPaths"), json_bool(element, "kiActive").value_or(true)};
  if (project.id.empty() || project.name.empty()) return std::nullopt;
  return project;
}

void to_json(Json& out, const Project& project) {
  out = Json{{"folderPaths", project.folderPaths},
             {"id", project.id},
             {"kiActive", project.kiActive},
             {"name", project.name}};
}

std::optional<AppEntry> app_entry_from_json(const Json& element) {
  AppEntry app;
  app.name = json_text_or(element, "name");
  app.command = json_text_or(element, "command");
  if (app.name.empty() || app.command.empty()) return std::nullopt;
  app.args = json_text_elements(element, "args");
  app.enabled = json_bool(element, "enabled").value_or(false);
  if (const Json* env = json_object(element, "env")) {
    app.env = json_text_map(element, "env");
    // One value of another kind drops the whole env, not just that member: a half env
    // would start the app with a configuration the user never wrote.
    if (app.env.size() != env->size()) app.env.clear();
  }
  return app;
}

void to_json(Json& out, const AppEntry& app) {
  out = Json{{"args", app.args},
             {"command", app.command},
             {"enabled", app.enabled},
             {"env", app.env},
             {"name", app.name}};
}

namespace {

// The stored levels under keys in the form every lookup uses. A key whose text came
// decomposed (a hand-edited or imported state, one written before keys were stored in NFC)
// would otherwise match only a path spelled the same way, never the ancestors the resolver
// builds in NFC, so its level would hold for the folder and not below it. Where several
// spellings of one path meet, the strictest of their levels holds: which of them the user
// meant cannot be told from the file, and a guess must not open what one of them closes.
// Cloud keys stay as stored: the resolver compares them in their own form
// (core/cloud_paths.h: cloud_path_match_key), the stricter level winning where two meet.
std::map<std::string, StoredLevel> level_map_from_json(const Json& state) {
  std::map<std::string, StoredLevel> levels;
  for (auto& [key, text] : json_text_map(state, "permissions")) {
    StoredLevel level = StoredLevel::from_text(text);
    std::string form = platform::is_ascii(key) || is_cloud_path(key) ? key : to_nfc(key);
    auto [it, added] = levels.emplace(std::move(form), level);
    if (!added) it->second = stricter_level(it->second, level);
  }
  return levels;
}

// The shared items and projects of a state object, either left out when null.
void read_items(const Json& state, std::vector<SharedItem>* shared, std::vector<Project>* projects) {
  auto take_element = [&](const Json& element, const std::string& type) {
    if (type == "folder" || type == "file") {
      if (!shared) return;
      if (auto item = shared_item_from_json(element)) shared->push_back(std::move(*item));
    } else if (type == "project") {
      if (!projects) return;
      if (auto project = project_from_json(element)) projects->push_back(std::move(*project));
    }
  };
  if (const Json* items = json_array(state, "items")) {
    for (const Json& element : *items) take_element(element, json_text_or(element, "type"));
  } else {
    // The legacy layout is read only when "items" is unusable; the elements carry no type.
    if (const Json* roots = json_array(state, "rootFolders")) {
      for (const Json& element : *roots) take_element(element, "folder");
    }
    if (const Json* projects_list = json_array(state, "projects")) {
      for (const Json& element : *projects_list) take_element(element, "project");
    }
  }
}

}  // namespace

std::vector<SharedItem> shared_items_from_json(const Json& state) {
  std::vector<SharedItem> items;
  if (state.is_object()) read_items(state, &items, nullptr);
  return items;
}

StateSnapshot state_snapshot_from_json(const Json& state) {
  StateSnapshot snap;
  if (!state.is_object()) return snap;

  read_items(state, &snap.items, &snap.projects);

  // Parsed here once: everything after compares levels, and a text that names none of them
  // travels on as read.
  snap.permissions = level_map_from_json(state);
  if (const Json* switches = json_member(state, "app_permissions")) snap.app_permissions = *switches;
  if (const Json* files = json_member(state, "protected_files")) {
    // Present with any kind: 5 or [] read like an empty object.
    snap.protected_files.patterns = json_text_elements(*files, "patterns");
    snap.protected_files.ignored = json_text_elements(*files, "ignored");
    if (auto use = json_bool(*files, "useDefaults")) snap.protected_files.useDefaults = *use;
  }
  snap.backups = json_text_map(state, "backups");
  for (const std::string& path : json_text_elements(state, "excluded")) {
    if (!path.empty()) snap.excluded.push_back(path);
  }
  if (const Json* apps = json_array(state, "apps")) {
    for (const Json& element : *apps) {
      if (auto app = app_entry_from_json(element)) snap.apps.push_back(std::move(*app));
    }
  }
  if (const Json* social = json_array(state, "social_connectors")) {
    snap.social_connectors.assign(social->begin(), social->end());
  }
  auto optional_text = [&state](const char* key) -> std::optional<std::string> {
    const std::string* text = json_text(state, key);
    if (text == nullptr) return std::nullopt;
    return *text;
  };
  snap.policy_source = optional_text("policy_source");
  snap.policy_cache = optional_text("policy_cache");
  snap.policy_cache_time = optional_text("policy_cache_time");
  snap.activity_log = activity_log_settings_from_json(state);
  snap.switches = gate_switches_from_json(state);
  return snap;
}

ActivityLogSettings activity_log_settings_from_json(const Json& state) {
  ActivityLogSettings settings;
  if (!state.is_object()) return settings;
  if (auto it = state.find("activity_log_keep_days"); it != state.end() && it->is_number_unsigned())
    settings.keep_days = it->get<uint64_t>();
  settings.log_reads = json_bool(state, "activity_log_log_reads").value_or(true);
  settings.enabled = json_bool(state, "activity_log_enabled").value_or(true);
  return settings;
}

}  // namespace tarvo::core
