// SQLite as a table of its functions, loaded the first time the knowledge store is
// opened, not by every start of the server: only the knowledge tools and the desktop's
// knowledge commands use it. Its header gives the types and constants
// (platform/system_library.h).
#pragma once

#include <sqlite3.h>

#include "platform/system_library.h"

namespace tarvo::core {

#define TARVO_SQLITE_FUNCTIONS(X)                                                                                \
  X(sqlite3_bind_int64) X(sqlite3_bind_null) X(sqlite3_bind_text) X(sqlite3_busy_timeout) X(sqlite3_close)        \
  X(sqlite3_column_bytes) X(sqlite3_column_int64) X(sqlite3_column_text) X(sqlite3_column_type)                   \
  X(sqlite3_db_filename) X(sqlite3_errmsg) X(sqlite3_errstr) X(sqlite3_exec) X(sqlite3_extended_result_codes)     \
  X(sqlite3_finalize) X(sqlite3_free) X(sqlite3_last_insert_rowid) X(sqlite3_open_v2) X(sqlite3_prepare_v2)       \
  X(sqlite3_step)

struct SqliteLibrary {
  TARVO_SQLITE_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};

// Loaded ("libsqlite3.so.0") and bound on the first call, safe from any thread; a
// missing library or function ends the process (platform::required_system_library).
const SqliteLibrary& sqlite_library();

}  // namespace tarvo::core
