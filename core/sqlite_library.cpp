#include "core/sqlite_library.h"

namespace tarvo::core {

const SqliteLibrary& sqlite_library() {
  static const SqliteLibrary loaded = [] {
    const char* file_name = "libsqlite3.so.0";
    const platform::SystemLibrary library = platform::required_system_library(file_name);
    SqliteLibrary table;
    TARVO_SQLITE_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

}  // namespace tarvo::core
