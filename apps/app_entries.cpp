#include "apps/app_entries.h"

#include <functional>

#include "apps/internal/state_tree.h"
#include "core/app_paths.h"
#include "core/app_secrets.h"
#include "core/state_file.h"

namespace tarvo::apps {
namespace {

using core::Json;

// What a command does when there is no state file yet.
enum class WhenMissing {
  kStartEmpty,  // start from {} and create the file
  kSucceed,     // succeed without writing
  kFail,        // fail with "State not found"
};

// Reads the state file, lets `change` alter the tree, and writes the tree back even when
// nothing changed (so the file always holds the writer's byte form afterwards); every
// other writer waits from the read to the write.
Result<void> edit_apps_state(WhenMissing missing, const std::function<Result<void>(Json&)>& change) {
  auto path = core::state_file_path_for_app();
  if (!path) return Error(path.error());
  const auto held = core::hold_state_writes(*path);
  if (!held) return Error(held.error());
  auto tree = internal::read_state_tree(*path);
  if (!tree) return Error(tree.error());
  Json state = Json::object();
  if (*tree) {
    state = std::move(**tree);
  } else if (missing == WhenMissing::kSucceed) {
    return {};
  } else if (missing == WhenMissing::kFail) {
    return Error("State not found");
  }
  if (auto changed = change(state); !changed) return changed;
  return internal::write_state_tree(*path, state);
}

// The stored tree for the two reading commands; nothing when there is no file.
Result<std::optional<Json>> read_apps_state() {
  auto path = core::state_file_path_for_app();
  if (!path) return Error(path.error());
  return internal::read_state_tree(*path);
}

bool has_name(const Json& element, const std::string& name) {
  const Json* stored = core::json_member(element, "name");
  return stored != nullptr && stored->is_string() && stored->get_ref<const std::string&>() == name;
}

// The last element named `name`, or null: what add_app replaces.
const Json* stored_entry_of(const Json& apps, const std::string& name) {
  const Json* found = nullptr;
  for (const Json& element : apps) {
    if (has_name(element, name)) found = &element;
  }
  return found;
}

}  // namespace

Result<Json> get_apps() {
  auto tree = read_apps_state();
  if (!tree) return Error(tree.error());
  const Json* apps = *tree ? core::json_member(**tree, "apps") : nullptr;
  if (apps == nullptr || !apps->is_array()) return Json::array();
  Json out = *apps;
  for (Json& element : out) core::mask_app_entry_secrets(element);
  return out;
}

Result<void> add_app(const std::string& name, const std::string& command, const std::vector<std::string>& args,
                     const std::optional<std::map<std::string, std::string>>& env) {
  return edit_apps_state(WhenMissing::kStartEmpty, [&](Json& state) -> Result<void> {
    if (!state.is_object()) return Error("Invalid state");
    if (!state.contains("apps")) state["apps"] = Json::array();
    Json& apps = state["apps"];
    if (!apps.is_array()) return {};
    Json entry = Json::object();
    entry["name"] = name;
    entry["command"] = command;
    entry["args"] = args;
    entry["enabled"] = true;
    entry["env"] = env ? Json(*env) : Json::object();
    // What the pages were shown as the mask stands for the value stored before; a mask
    // that stands for nothing is refused before anything is written.
    if (auto kept = core::keep_masked_secrets(entry, stored_entry_of(apps, name)); !kept) return kept;
    core::seal_app_entry_secrets(entry);
    Json kept = Json::array();
    for (Json& element : apps) {
      if (!has_name(element, name)) kept.push_back(std::move(element));
    }
    kept.push_back(std::move(entry));
    apps = std::move(kept);
    return {};
  });
}

Result<void> remove_app(const std::string& name) {
  return edit_apps_state(WhenMissing::kSucceed, [&](Json& state) -> Result<void> {
    if (!state.is_object()) return {};
    auto apps = state.find("apps");
    if (apps == state.end() || !apps->is_array()) return {};
    Json kept = Json::array();
    for (Json& element : *apps) {
      if (!has_name(element, name)) kept.push_back(std::move(element));
    }
    *apps = std::move(kept);
    return {};
  });
}

Result<void> toggle_app(const std::string& name, bool enabled) {
  return edit_apps_state(WhenMissing::kFail, [&](Json& state) -> Result<void> {
    if (!state.is_object()) return {};
    auto apps = state.find("apps");
    if (apps == state.end() || !apps->is_array()) return {};
    for (Json& element : *apps) {
      if (has_name(element, name)) element["enabled"] = enabled;
    }
    return {};
  });
}

Result<Json> get_app_permissions() {
  auto tree = read_apps_state();
  if (!tree) return Error(tree.error());
  const Json* permissions = *tree ? core::json_member(**tree, "app_permissions") : nullptr;
  return permissions != nullptr ? *permissions : Json::object();
}

Result<void> set_app_permissions(const std::string& name, const std::map<std::string, bool>& perms) {
  return edit_apps_state(WhenMissing::kStartEmpty, [&](Json& state) -> Result<void> {
    if (!state.is_object()) return Error("Invalid state");
    Json& permissions = state["app_permissions"];
    if (!permissions.is_object()) permissions = Json::object();
    Json switches = Json::object();
    for (const auto& [tool, allowed] : perms) switches[tool] = allowed;
    permissions[name] = std::move(switches);
    return {};
  });
}

}  // namespace tarvo::apps
