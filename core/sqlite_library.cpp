#include "core/sqlite_library.h"

namespace tarvo::core {

TARVO_LIBRARY_TABLE(SqliteLibrary, sqlite_library, "libsqlite3.so.0", TARVO_SQLITE_FUNCTIONS)

}  // namespace tarvo::core
