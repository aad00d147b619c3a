/*
 * Keeps four process-wide tables taken from the state: protected-file patterns, app permissions,
 * backup paths and excluded paths. refresh_state_tables derives the first two from the raw tree
 * and the other two from the parsed snapshot, so a caller passes both from the same state. The
 * current_ functions hand out copies. Each table is replaced under its own lock, so a reader that
 * runs during a refresh can find one table new and another still old.
 */
#include "core/state_tables.h"

#include <mutex>
#include <utility>

#include "core/path_forms.h"
#include "core/unicode.h"

namespace tarvo::core {
namespace {

// Each table with its own mutex. A fault inside a locked section cannot leave a table
// half-written: new contents are built outside the lock and swapped in whole.
template <class T>
struct Guarded {
  std::mutex mutex;
  T value{};

  // Returns a copy, so the caller can go on using it unlocked while a later set replaces the
  // table.
  T get() {
    std::lock_guard lock(mutex);
    return value;
  }
  void set(T next) {
    std::lock_guard lock(mutex);
    value = std::move(next);
  }
};

Guarded<std::optional<ProtectedFilesConfig>> g_protected_files;
Guarded<std::optional<Json>> g_app_permissions;
Guarded<std::set<std::string>> g_backup_paths;
Guarded<std::vector<std::string>> g_excluded_paths;

ProtectedFilesConfig protected_files_from_state(const Json& state) {
  ProtectedFilesConfig config;
  const Json* files = json_member(state, "protected_files");
  if (files == nullptr) return config;
  // Present with any kind: 5 or [] read like an empty object.
  config.patterns = json_text_elements(*files, "patterns");
  config.ignored = json_text_elements(*files, "ignored");
  if (auto use = json_bool(*files, "useDefaults")) config.useDefaults = *use;
  return config;
}

Json app_permissions_from_state(const Json& state) {
  const Json* permissions = json_member(state, "app_permissions");
  return permissions != nullptr ? *permissions : Json::object();
}

}  // namespace

// Empty until the first refresh, which stores a value even when the state has no such member.
std::optional<ProtectedFilesConfig> current_protected_files() { return g_protected_files.get(); }
std::optional<Json> current_app_permissions() { return g_app_permissions.get(); }
std::set<std::string> current_backup_paths() { return g_backup_paths.get(); }
std::vector<std::string> current_excluded_paths() { return g_excluded_paths.get(); }

void refresh_state_tables(const Json& state, const StateSnapshot& snapshot) {
  g_protected_files.set(protected_files_from_state(state));
  g_app_permissions.set(app_permissions_from_state(state));

  std::set<std::string> backups;
  // Only the paths are kept, not their keys; forms differing only in case become one entry, so a
  // lookup must use the same lower-case form.
  for (const auto& [key, path] : snapshot.backups) backups.insert(to_lower(normalize_path(path)));
  g_backup_paths.set(std::move(backups));

  std::vector<std::string> excluded;
  for (const std::string& entry : snapshot.excluded) {
    std::string form = normalize_excluded_entry(entry);
    // An entry whose normalized form is empty names no path and is dropped.
    if (!form.empty()) excluded.push_back(std::move(form));
  }
  g_excluded_paths.set(std::move(excluded));
}

void reset_state_tables_for_testing() {
  g_protected_files.set(std::nullopt);
  g_app_permissions.set(std::nullopt);
  g_backup_paths.set({});
  g_excluded_paths.set({});
}

}  // namespace tarvo::core
