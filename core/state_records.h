// The records of tarvo-state.json as the MCP side reads them: shared items, projects,
// connected apps and the StateSnapshot that holds them, each with its JSON reader and
// writer right below it. The readers are lenient on purpose: a member of the wrong JSON
// kind counts as absent and never fails a load, and a record without its required texts
// is dropped. Loading the file and caching the snapshot are state_snapshot.h's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/gate_switches.h"
#include "core/json.h"
#include "core/level.h"

namespace tarvo::core {

// A shared folder or file (the file's "items" elements of type "folder" or "file", or a
// legacy "rootFolders" element). The snapshot keeps no type.
struct SharedItem {
  std::string name;
  std::string path;
  bool kiActive = true;
  bool operator==(const SharedItem&) const = default;
};
// Nothing unless `name` and `path` are non-empty texts; `kiActive` is true unless it is a
// JSON bool. Neither `type` nor the optional members are read.
std::optional<SharedItem> shared_item_from_json(const Json& element);
void to_json(Json& out, const SharedItem& item);  // {kiActive, name, path}

// A project ("items" element of type "project", or a legacy "projects" element).
struct Project {
  std::string id;
  std::string name;
  std::vector<std::string> folderPaths;
  bool kiActive = true;
  bool operator==(const Project&) const = default;
};
// Nothing unless `id` and `name` are non-empty texts; `folderPaths` keeps the text
// elements of an array (others skipped); `kiActive` as for SharedItem.
std::optional<Project> project_from_json(const Json& element);
void to_json(Json& out, const Project& project);  // {folderPaths, id, kiActive, name}

// A user's connected app (an element of "apps").
struct AppEntry {
  std::string name;
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  bool enabled = false;
  bool operator==(const AppEntry&) const = default;
};
// Nothing unless `name` and `command` are non-empty texts. `args` keeps the text
// elements; `enabled` is false unless it is a JSON bool. `env` is taken only when it is
// an object whose every value is text, else it is empty as a whole. The values come as
// stored (sealed ones still sealed): load_state_snapshot opens them.
std::optional<AppEntry> app_entry_from_json(const Json& element);
void to_json(Json& out, const AppEntry& app);  // {args, command, enabled, env, name}

// The activity log's settings: "activity_log_keep_days", "activity_log_log_reads",
// "activity_log_enabled". A member of another kind (a text "true", a negative or
// fractional number) counts as absent and gives the default.
struct ActivityLogSettings {
  uint64_t keep_days = 0;  // 0: keep everything
  bool log_reads = true;
  bool enabled = true;
  bool operator==(const ActivityLogSettings&) const = default;
};
ActivityLogSettings activity_log_settings_from_json(const Json& state);

// The protected-file name patterns of the state's "protected_files". A state without it
// gives {no patterns, nothing ignored, useDefaults true}; a value of any kind gives its
// text elements of "patterns" and "ignored" and its bool "useDefaults" (else true).
struct ProtectedFilesConfig {
  std::vector<std::string> patterns;
  std::vector<std::string> ignored;
  bool useDefaults = true;
  bool operator==(const ProtectedFilesConfig&) const = default;
};

// The parsed view of tarvo-state.json.
struct StateSnapshot {
  std::vector<SharedItem> items;                  // in file order
  std::vector<Project> projects;                  // in file order
  std::map<std::string, StoredLevel> permissions; // path (local ones in NFC) → level, an unknown text kept
  std::map<std::string, std::string> backups;     // key → path of a backup copy
  std::vector<std::string> excluded;              // as stored, empty entries left out
  std::vector<AppEntry> apps;                     // env values and secret args opened by the loader
  std::vector<Json> social_connectors;            // raw elements, not interpreted here
  std::optional<std::string> policy_source;
  std::optional<std::string> policy_cache;
  std::optional<std::string> policy_cache_time;
  ActivityLogSettings activity_log;
  GateSwitches switches;                          // "tarvo_enabled" and "disabled_ki"
  Json app_permissions = Json::object();          // "app_permissions" unchanged, any kind; {} when missing
  ProtectedFilesConfig protected_files;
  bool operator==(const StateSnapshot&) const = default;
};
// The snapshot of a parsed state file. A top level that is not an object gives the
// default snapshot. "items" when it is an array, else the legacy "rootFolders" and
// "projects"; text members only of "permissions" and "backups"; non-empty texts of
// "excluded"; the policy texts when they are texts. App env values and arguments are
// left as stored. The keys of "permissions" other than cloud paths are brought to NFC,
// the form in which the resolver looks up a path and every folder above it (the file
// itself keeps its text); when several keys come to one form, the strictest of their
// levels holds, the one stored in NFC included.
StateSnapshot state_snapshot_from_json(const Json& state);

// The shared items of a parsed state file, as state_snapshot_from_json reads them (for a
// writer that holds the tree and needs no more of it); none for a top level that is not
// an object.
std::vector<SharedItem> shared_items_from_json(const Json& state);

}  // namespace tarvo::core
