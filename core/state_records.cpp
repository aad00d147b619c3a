#include "core/state_records.h"

namespace tarvo::core {
namespace {

// The member as text, or "" when it is missing or of another kind.
std::string text_member(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool bool_member(const Json& object, const char* key, bool fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// The text elements of an array member; other elements, or a non-array, give nothing.
std::vector<std::string> text_elements(const Json& object, const char* key) {
  std::vector<std::string> out;
  if (!object.is_object()) return out;
  auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return out;
  for (const Json& e : *it) {
    if (e.is_string()) out.push_back(e.get<std::string>());
  }
  return out;
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::map<std::string, std::string> text_map(const Json* object) {
  std::map<std::string, std::string> out;
  if (object == nullptr || !object->is_object()) return out;
  for (const auto& [key, value] : object->items()) {
    if (value.is_string()) out.emplace(key, value.get<std::string>());
  }
  return out;
}

}  // namespace

std::optional<SharedItem> shared_item_from_json(const Json& element) {
  SharedItem item{text_member(element, "name"), text_member(element, "path"),
                  bool_member(element, "kiActive", true)};
  if (item.name.empty() || item.path.empty()) return std::nullopt;
  return item;
}

void to_json(Json& out, const SharedItem& item) {
  out = Json{{"kiActive", item.kiActive}, {"name", item.name}, {"path", item.path}};
}

std::optional<Project> project_from_json(const Json& element) {
  Project project{text_member(element, "id"), text_member(element, "name"),
                  text_elements(element, "folderPaths"), bool_member(element, "kiActive", true)};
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
  app.name = text_member(element, "name");
  app.command = text_member(element, "command");
  if (app.name.empty() || app.command.empty()) return std::nullopt;
  app.args = text_elements(element, "args");
  app.enabled = bool_member(element, "enabled", false);
  if (const Json* env = member(element, "env"); env != nullptr && env->is_object()) {
    app.env = text_map(env);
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

StateSnapshot state_snapshot_from_json(const Json& state) {
  StateSnapshot snap;
  if (!state.is_object()) return snap;

  auto take_element = [&snap](const Json& element, const std::string& type) {
    if (type == "folder" || type == "file") {
      if (auto item = shared_item_from_json(element)) snap.items.push_back(std::move(*item));
    } else if (type == "project") {
      if (auto project = project_from_json(element)) snap.projects.push_back(std::move(*project));
    }
  };
  if (const Json* items = member(state, "items"); items != nullptr && items->is_array()) {
    for (const Json& element : *items) take_element(element, text_member(element, "type"));
  } else {
    // The legacy layout is read only when "items" is unusable; the elements carry no type.
    if (const Json* roots = member(state, "rootFolders"); roots != nullptr && roots->is_array()) {
      for (const Json& element : *roots) take_element(element, "folder");
    }
    if (const Json* projects = member(state, "projects"); projects != nullptr && projects->is_array()) {
      for (const Json& element : *projects) take_element(element, "project");
    }
  }

  snap.permissions = text_map(member(state, "permissions"));
  snap.backups = text_map(member(state, "backups"));
  for (const std::string& path : text_elements(state, "excluded")) {
    if (!path.empty()) snap.excluded.push_back(path);
  }
  if (const Json* apps = member(state, "apps"); apps != nullptr && apps->is_array()) {
    for (const Json& element : *apps) {
      if (auto app = app_entry_from_json(element)) snap.apps.push_back(std::move(*app));
    }
  }
  if (const Json* social = member(state, "social_connectors"); social != nullptr && social->is_array()) {
    snap.social_connectors.assign(social->begin(), social->end());
  }
  auto optional_text = [&state](const char* key) -> std::optional<std::string> {
    const Json* value = member(state, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  };
  snap.policy_source = optional_text("policy_source");
  snap.policy_cache = optional_text("policy_cache");
  snap.policy_cache_time = optional_text("policy_cache_time");
  return snap;
}

}  // namespace tarvo::core
