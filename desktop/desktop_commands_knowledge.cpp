/*
 * Carries out the insert, search, delete and count commands on the knowledge store's open SQLite
 * connection. Each command hands with_connection a lambda, which gets the raw handle while the
 * mutex is held and must not keep it afterwards. Deleting and counting build their own statements
 * through prepare; inserting and searching pass the handle on to functions of the store. Failures
 * travel back as the Result's error text.
 */
#include "desktop/desktop_commands_knowledge.h"


#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "core/sqlite_library.h"
#include "platform/shared_log.h"

namespace tarvo::desktop {

using core::Json;
using core::KnowledgeDb;
using core::KnowledgeEntry;
using core::query_knowledge_entries;

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Result<Statement> prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (core::sqlite_library().sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    // A failed prepare leaves stmt null, and finalizing null does nothing, so the message read
    // next is still that of the prepare.
    core::sqlite_library().sqlite3_finalize(stmt);
    return Error(core::sqlite_library().sqlite3_errmsg(db));
  }
  return Statement(stmt, core::sqlite_library().sqlite3_finalize);
}

// Runs `body` with the open connection under the store's mutex.
template <class Body>
auto with_connection(KnowledgeDb* db, Body body) -> decltype(body(static_cast<sqlite3*>(nullptr))) {
  // Tested before locking, because the mutex is itself a member of *db.
  if (db == nullptr) return Error(kKnowledgeDbMissing);
  std::lock_guard lock(db->mutex);
  if (!db->connection || !*db->connection) return Error(kKnowledgeDbMissing);
  return body(db->connection->get());
}

// The bytes are copied because SQLite's pointer dies with the next step or finalize. Text is
// fetched before its length, so the length counts the UTF-8 form; SQL NULL becomes "".
std::string column_text(sqlite3_stmt* stmt, int col) {
  auto* p = reinterpret_cast<const char*>(core::sqlite_library().sqlite3_column_text(stmt, col));
  return p ? std::string(p, static_cast<size_t>(core::sqlite_library().sqlite3_column_bytes(stmt, col))) : std::string();
}

}  // namespace

void to_json(Json& out, const KnowledgeStats& stats) {
  Json categories = Json::array();
  for (const auto& [category, count] : stats.categories) categories.push_back(Json::array({category, count}));
  out = Json{{"total_entries", stats.total_entries},
             {"categories", std::move(categories)},
             {"db_size_bytes", stats.db_size_bytes}};
}

Result<int64_t> knowledge_store(KnowledgeDb* db, const KnowledgeEntry& entry) {
  return with_connection(db, [&](sqlite3* c) { return insert_knowledge_entry(c, entry); });
}

// A limit of 18446744073709551615 is cut to 9223372036854775807, where a plain cast would give -1.
// A given 0 is passed on as 0, not replaced by the default.
Result<std::vector<KnowledgeEntry>> knowledge_query(KnowledgeDb* db, const std::string& search,
                                                    const std::optional<std::string>& category,
                                                    std::optional<uint64_t> limit) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // A negative LIMIT means "no limit" to SQLite; a huge unsigned one must not wrap to that.
  int64_t n = limit ? static_cast<int64_t>(std::min(*limit, kMax)) : kKnowledgeQueryDefaultLimit;
  return with_connection(db, [&](sqlite3* c) { return query_knowledge_entries(c, search, category, n); });
}

Result<void> knowledge_delete(KnowledgeDb* db, int64_t id) {
  return with_connection(db, [&](sqlite3* c) -> Result<void> {
    auto stmt = prepare(c, "DELETE FROM knowledge WHERE id = ?1");
    if (!stmt) return Error(stmt.error());
    core::sqlite_library().sqlite3_bind_int64(stmt->get(), 1, id);
    // A DELETE yields no rows, so the first step already ends in SQLITE_DONE, whether or not a row
    // had this id.
    if (core::sqlite_library().sqlite3_step(stmt->get()) != SQLITE_DONE) return Error(core::sqlite_library().sqlite3_errmsg(c));
    return {};
  });
}

Result<KnowledgeStats> knowledge_stats(KnowledgeDb* db) {
  return with_connection(db, [&](sqlite3* c) -> Result<KnowledgeStats> {
    KnowledgeStats stats;
    auto count = prepare(c, "SELECT COUNT(*) FROM knowledge");
    if (!count) return Error(count.error());
    // COUNT(*) without GROUP BY gives one row even for an empty table, so anything but SQLITE_ROW
    // is a failure.
    if (core::sqlite_library().sqlite3_step(count->get()) != SQLITE_ROW) return Error(core::sqlite_library().sqlite3_errmsg(c));
    stats.total_entries = core::sqlite_library().sqlite3_column_int64(count->get(), 0);

    auto groups = prepare(c, "SELECT category, COUNT(*) FROM knowledge GROUP BY category ORDER BY COUNT(*) DESC");
    if (!groups) return Error(groups.error());
    for (;;) {
      int rc = core::sqlite_library().sqlite3_step(groups->get());
      if (rc == SQLITE_DONE) break;
      // An error midway discards the groups gathered so far; no partial statistics are returned.
      if (rc != SQLITE_ROW) return Error(core::sqlite_library().sqlite3_errmsg(c));
      stats.categories.emplace_back(column_text(groups->get(), 0), core::sqlite_library().sqlite3_column_int64(groups->get(), 1));
    }

    // The file this connection has open: the same knowledge.db that knowledge_db_path
    // names in the running app, and the right one wherever the store was opened.
    const char* file = core::sqlite_library().sqlite3_db_filename(c, "main");
    // SQLite gives null or an empty name for an in-memory or temporary database; the size then
    // stays 0.
    if (file != nullptr && *file != '\0') stats.db_size_bytes = platform::file_size(file).value_or(0);
    return stats;
  });
}

}  // namespace tarvo::desktop
