// The desktop commands of the knowledge store: add, search, delete and count entries
// through the desktop app's one shared connection (KnowledgeDb), holding its mutex for
// the whole command, so commands of the pages run one at a time on it while MCP
// processes share the file through SQLite's busy timeout. Every value reaches SQL as a
// bound parameter. Opening the store is the desktop start-up's (knowledge_store.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/knowledge_store.h"
#include "platform/result.h"

namespace tarvo::desktop {

inline constexpr const char* kKnowledgeDbMissing = "Datenbank nicht initialisiert";
inline constexpr int64_t kKnowledgeQueryDefaultLimit = 50;

// What the settings panel shows about the store.
struct KnowledgeStats {
  int64_t total_entries = 0;
  std::vector<std::pair<std::string, int64_t>> categories;  // most entries first
  uint64_t db_size_bytes = 0;
};
// {"categories": [[category, count], ...], "db_size_bytes", "total_entries"}.
void to_json(core::Json& out, const KnowledgeStats& stats);

// Every command below fails with "Datenbank nicht initialisiert" when `db` is null or
// holds no connection (the store could not be opened at start-up).

// Inserts the entry (its id and times are ignored) and returns the new id. Error:
// "Konnte Eintrag nicht speichern: {}".
Result<int64_t> knowledge_store(core::KnowledgeDb* db, const core::KnowledgeEntry& entry);

// query_knowledge_entries with `limit` (50 when absent; values beyond the largest
// signed 64-bit number count as that). Error: SQLite's own text.
Result<std::vector<core::KnowledgeEntry>> knowledge_query(core::KnowledgeDb* db, const std::string& search,
                                                    const std::optional<std::string>& category,
                                                    std::optional<uint64_t> limit);

// Deletes the entry with this id; an id that does not exist is no error. Error:
// SQLite's text of the failed statement.
Result<void> knowledge_delete(core::KnowledgeDb* db, int64_t id);

// The number of entries, the categories by number of entries (largest first; ties in
// SQLite's order) and the size of the database file (0 when it cannot be read). Error:
// SQLite's text of the failed statement.
Result<KnowledgeStats> knowledge_stats(core::KnowledgeDb* db);

}  // namespace tarvo::desktop
