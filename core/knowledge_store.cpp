#include "core/knowledge_store.h"

#include <fmt/format.h>

#include "core/app_paths.h"
#include "core/sqlite_library.h"
#include "platform/files.h"

namespace tarvo::core {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS knowledge (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT NOT NULL "
    "DEFAULT 'allgemein', title TEXT NOT NULL, content TEXT NOT NULL, source_file TEXT, tags TEXT NOT NULL "
    "DEFAULT '', created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS knowledge_fts USING fts5(title, content, tags, content=knowledge, "
    "content_rowid=id);"
    "CREATE TRIGGER IF NOT EXISTS knowledge_after_insert AFTER INSERT ON knowledge BEGIN INSERT INTO "
    "knowledge_fts(rowid, title, content, tags) VALUES (new.id, new.title, new.content, new.tags); END;"
    "CREATE TRIGGER IF NOT EXISTS knowledge_after_update AFTER UPDATE ON knowledge BEGIN INSERT INTO "
    "knowledge_fts(knowledge_fts, rowid, title, content, tags) VALUES('delete', old.id, old.title, "
    "old.content, old.tags); INSERT INTO knowledge_fts(rowid, title, content, tags) VALUES (new.id, "
    "new.title, new.content, new.tags); END;"
    "CREATE TRIGGER IF NOT EXISTS knowledge_after_delete AFTER DELETE ON knowledge BEGIN INSERT INTO "
    "knowledge_fts(knowledge_fts, rowid, title, content, tags) VALUES('delete', old.id, old.title, "
    "old.content, old.tags); END;";

constexpr const char* kColumns = "id, category, title, content, source_file, tags, created_at, updated_at";

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Result<Statement> prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite_library().sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite_library().sqlite3_finalize(stmt);
    return Error(sqlite_library().sqlite3_errmsg(db));
  }
  return Statement(stmt, sqlite_library().sqlite3_finalize);
}

void bind_text(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite_library().sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::optional<std::string> column_text(sqlite3_stmt* stmt, int col) {
  if (sqlite_library().sqlite3_column_type(stmt, col) != SQLITE_TEXT) return std::nullopt;
  auto* p = reinterpret_cast<const char*>(sqlite_library().sqlite3_column_text(stmt, col));
  return std::string(p, static_cast<size_t>(sqlite_library().sqlite3_column_bytes(stmt, col)));
}

// A row as an entry, or nothing when a value is not of the kind the entry needs.
std::optional<KnowledgeEntry> read_row(sqlite3_stmt* stmt) {
  if (sqlite_library().sqlite3_column_type(stmt, 0) != SQLITE_INTEGER) return std::nullopt;
  KnowledgeEntry e;
  e.id = sqlite_library().sqlite3_column_int64(stmt, 0);
  auto category = column_text(stmt, 1), title = column_text(stmt, 2), content = column_text(stmt, 3),
       tags = column_text(stmt, 5), created = column_text(stmt, 6), updated = column_text(stmt, 7);
  if (!category || !title || !content || !tags || !created || !updated) return std::nullopt;
  if (sqlite_library().sqlite3_column_type(stmt, 4) != SQLITE_NULL) {
    e.source_file = column_text(stmt, 4);
    if (!e.source_file) return std::nullopt;
  }
  e.category = std::move(*category);
  e.title = std::move(*title);
  e.content = std::move(*content);
  e.tags = std::move(*tags);
  e.created_at = std::move(created);
  e.updated_at = std::move(updated);
  return e;
}

}  // namespace

Json knowledge_entry_to_json(const KnowledgeEntry& e) {
  auto opt = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
  return Json{{"id", opt(e.id)},           {"category", e.category}, {"title", e.title},
              {"content", e.content},      {"source_file", opt(e.source_file)},
              {"tags", e.tags},            {"created_at", opt(e.created_at)},
              {"updated_at", opt(e.updated_at)}};
}

Result<std::string> knowledge_db_path() {
  // Through app_data_dir, so the folder is marked private before it is made, and a folder
  // the start did not trust, or whose way was not trusted once it was made, is never
  // opened by SQLite.
  auto dir = app_data_dir();
  if (!dir) return dir.failure();
  if (!platform::is_directory(*dir)) {
    auto made = platform::create_directories(*dir);
    if (!made && made.error_kind() == ErrorKind::kNotOwn) return made.failure();
  }
  return *dir + "/knowledge.db";
}

Result<KnowledgeConnection> open_knowledge_db(const std::string& path) {
  // SQLite makes a new database 0644 less the umask and gives its journal files the
  // database's own mode. Made first by the platform, the file gets the mode its folder
  // calls for (0600 in the app-data folder), and so do the journals. A failure is left
  // for SQLite's open to report in its own words, except the refusal of a link (a further
  // hard link too) or of another user's file in the app-data folder: SQLite would write
  // through the one and read the other, so it is not opened at all.
  if (!path.empty() && path != ":memory:" && !path.starts_with("file:")) {
    auto made = platform::create_file_if_missing(path);
    if (!made && made.error_kind() == ErrorKind::kNotOwn) {
      return Error(fmt::format("Konnte Datenbank nicht öffnen: {}", made.error()));
    }
  }
  sqlite3* raw = nullptr;
  int rc = sqlite_library().sqlite3_open_v2(path.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  KnowledgeConnection db(raw, sqlite_library().sqlite3_close);
  if (rc != SQLITE_OK) {
    std::string text = raw ? sqlite_library().sqlite3_errmsg(raw) : sqlite_library().sqlite3_errstr(rc);
    return Error(fmt::format("Konnte Datenbank nicht öffnen: {}", text));
  }
  sqlite_library().sqlite3_extended_result_codes(raw, 1);
  sqlite_library().sqlite3_busy_timeout(raw, 5000);
  char* message = nullptr;
  if (sqlite_library().sqlite3_exec(raw, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite_library().sqlite3_errmsg(raw);
    sqlite_library().sqlite3_free(message);
    return Error(fmt::format("Datenbank-Schema konnte nicht erstellt werden: {}", text));
  }
  return db;
}

Result<int64_t> insert_knowledge_entry(sqlite3* db, const KnowledgeEntry& entry) {
  auto stmt = prepare(db, "INSERT INTO knowledge (category, title, content, source_file, tags) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!stmt) return Error(fmt::format("Konnte Eintrag nicht speichern: {}", stmt.error()));
  sqlite3_stmt* s = stmt->get();
  bind_text(s, 1, entry.category);
  bind_text(s, 2, entry.title);
  bind_text(s, 3, entry.content);
  if (entry.source_file) bind_text(s, 4, *entry.source_file); else sqlite_library().sqlite3_bind_null(s, 4);
  bind_text(s, 5, entry.tags);
  if (sqlite_library().sqlite3_step(s) != SQLITE_DONE) return Error(fmt::format("Konnte Eintrag nicht speichern: {}", sqlite_library().sqlite3_errmsg(db)));
  return static_cast<int64_t>(sqlite_library().sqlite3_last_insert_rowid(db));
}

Result<std::vector<KnowledgeEntry>> query_knowledge_entries(sqlite3* db, const std::string& search,
                                                            const std::optional<std::string>& category,
                                                            int64_t limit) {
  // The category is bound rather than quoted into the text: same rows, no SQL from input.
  std::string sql;
  if (!search.empty()) {
    sql = "SELECT k.id, k.category, k.title, k.content, k.source_file, k.tags, k.created_at, k.updated_at "
          "FROM knowledge k JOIN knowledge_fts fts ON k.id = fts.rowid WHERE knowledge_fts MATCH ?1 "
          "ORDER BY rank LIMIT ?2";
  } else if (category) {
    sql = fmt::format("SELECT {} FROM knowledge WHERE category = ?1 ORDER BY updated_at DESC LIMIT ?2", kColumns);
  } else {
    sql = fmt::format("SELECT {} FROM knowledge ORDER BY updated_at DESC LIMIT ?2", kColumns);
  }
  auto stmt = prepare(db, sql);
  if (!stmt) return Error(stmt.error());
  sqlite3_stmt* s = stmt->get();
  if (!search.empty()) bind_text(s, 1, search);
  else if (category) bind_text(s, 1, *category);
  sqlite_library().sqlite3_bind_int64(s, 2, limit);

  std::vector<KnowledgeEntry> out;
  for (;;) {
    int rc = sqlite_library().sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      if (auto e = read_row(s)) out.push_back(std::move(*e));
      continue;
    }
    if (rc == SQLITE_DONE) break;
    return Error(sqlite_library().sqlite3_errmsg(db));
  }
  return out;
}

}  // namespace tarvo::core
