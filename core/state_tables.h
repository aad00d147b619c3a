// The four process-wide tables that every load of tarvo-state.json refreshes for the
// resolver and the app-tool checks: protected-file patterns, app permissions, backup-copy
// paths and excluded paths. Each lives behind its own mutex and is replaced as a whole,
// so a reader always sees one load's version of a table (two tables may come from two
// different loads). Only load_state_snapshot (state_snapshot.h) replaces them; a table
// lock is never held while another lock is taken.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/state_records.h"

namespace tarvo::core {

// The protected-file name patterns of the state's "protected_files".
struct ProtectedFilesConfig {
  std::vector<std::string> patterns;
  std::vector<std::string> ignored;
  bool useDefaults = true;
  bool operator==(const ProtectedFilesConfig&) const = default;
};

// Absent until the first load that got past parsing. A state without "protected_files"
// gives {no patterns, nothing ignored, useDefaults true}; a value of any kind gives its
// text elements of "patterns" and "ignored" and its bool "useDefaults" (else true).
std::optional<ProtectedFilesConfig> current_protected_files();

// Absent until the first load; then an unchanged copy of the state's "app_permissions"
// whatever its JSON kind, or an empty object when the key is missing.
std::optional<Json> current_app_permissions();

// Each backup-copy path (the values of "backups") in lower-cased normal form; empty until
// the first load.
std::set<std::string> current_backup_paths();

// Each "excluded" entry in lower-cased normal form without trailing "/", in stored order,
// entries that end up empty dropped; empty until the first load.
std::vector<std::string> current_excluded_paths();

// Replaces the four tables from one parsed state (`state` the whole tree, `snapshot` its
// parsed view), each under its own mutex, in the order protected files, app permissions,
// backup paths, excluded paths.
void refresh_state_tables(const Json& state, const StateSnapshot& snapshot);

// Test seam: back to the start-of-process contents (absent, absent, empty, empty).
void reset_state_tables_for_testing();

}  // namespace tarvo::core
