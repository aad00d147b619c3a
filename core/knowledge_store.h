// The knowledge store: short notes in the SQLite file knowledge.db in the app-data
// folder, with an external-content FTS5 index kept in step by triggers. Several
// processes share the file through SQLite's locking (busy timeout 5000 ms); the desktop
// app keeps one connection (KnowledgeDb), every MCP request that needs the store opens
// its own and closes it when answered. Every value reaches SQL as a bound parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::core {

struct KnowledgeEntry {
  std::optional<int64_t> id;  // absent on an entry to be inserted
  std::string category;
  std::string title;
  std::string content;
  std::optional<std::string> source_file;
  std::string tags;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

// The entry as a JSON object with all eight members (id, category, title, content,
// source_file, tags, created_at, updated_at), absent ones as null. Like every Json, it
// is written with its members in byte order of their names ("category" first).
Json knowledge_entry_to_json(const KnowledgeEntry& entry);

// An open connection; closes itself.
using KnowledgeConnection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// The desktop app's shared connection: none when opening failed.
struct KnowledgeDb {
  std::mutex mutex;
  std::optional<KnowledgeConnection> connection;
};

// $APPDATA/studio.velmar.zub/knowledge.db; creates the folder when missing, ignoring
// failure except a refusal. Errors: app_data_dir's, "APPDATA nicht gefunden" without a
// per-user data folder (nothing falls back to the working folder) or the refusal of a
// folder that the start found not fit for use, or whose way was found so once the folder
// or one above it was made (app_paths.h).
Result<std::string> knowledge_db_path();

// Opens (creating) the database and runs the schema batch. Errors: "Konnte Datenbank
// nicht öffnen: {}" (also with the refusal of a link or another user's file in the
// app-data folder, platform/private_folder.h), "Datenbank-Schema konnte nicht erstellt
// werden: {}".
Result<KnowledgeConnection> open_knowledge_db(const std::string& path);

// The new entry's id. Error: "Konnte Eintrag nicht speichern: {}".
Result<int64_t> insert_knowledge_entry(sqlite3* db, const KnowledgeEntry& entry);

// Full-text search when `search` is not empty (best first, category ignored); else the
// newest entries of `category`, or of all. Rows that cannot be read are left out.
// Error: SQLite's own text (e.g. for a malformed FTS5 expression).
Result<std::vector<KnowledgeEntry>> query_knowledge_entries(sqlite3* db, const std::string& search,
                                                            const std::optional<std::string>& category,
                                                            int64_t limit);

}  // namespace tarvo::core
