// Libraries loaded on first use through a table of their functions: the table binds the
// library's own functions, and a library or function that is missing ends the process
// with a line that names it rather than failing later at a null pointer.
#include "platform/system_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

extern "C" int tarvo_no_such_function(int);

namespace tarvo::platform {
namespace {

#define TEST_LIBC_FUNCTIONS(X) X(strlen) X(atoi)
#define TEST_MISSING_FUNCTIONS(X) X(strlen) X(tarvo_no_such_function)

struct LibcTable {
  TEST_LIBC_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct MissingFunctionTable {
  TEST_MISSING_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};
struct MissingLibraryTable {
  TEST_LIBC_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};

TARVO_LIBRARY_TABLE(LibcTable, libc_table, "libc.so.6", TEST_LIBC_FUNCTIONS)
TARVO_LIBRARY_TABLE(MissingFunctionTable, missing_function_table, "libc.so.6", TEST_MISSING_FUNCTIONS)
TARVO_LIBRARY_TABLE(MissingLibraryTable, missing_library_table, "libtarvo-gibt-es-nicht.so.9", TEST_LIBC_FUNCTIONS)

TEST(SystemLibrary, TableCallsTheLibrarysFunctions) {
  const LibcTable& table = libc_table();
  EXPECT_EQ(table.strlen("Tarvo"), 5u);
  EXPECT_EQ(table.atoi("42"), 42);
  // Loaded once: the same table on every call.
  EXPECT_EQ(&libc_table(), &table);
}

TEST(SystemLibraryDeathTest, MissingPiecesEndTheProcessWithTheirName) {
  EXPECT_DEATH(missing_library_table(),
               "\\[TARVO\\] Systembibliothek libtarvo-gibt-es-nicht.so.9 konnte nicht geladen werden: ");
  EXPECT_DEATH(missing_function_table(),
               "\\[TARVO\\] Systembibliothek libc.so.6 enthaelt die Funktion tarvo_no_such_function nicht.");
}

TEST(SystemLibrary, LoadErrorsAreTexts) {
  auto missing = load_system_library("libtarvo-gibt-es-nicht.so.9");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Systembibliothek libtarvo-gibt-es-nicht.so.9 konnte nicht geladen werden: ", 0), 0u)
      << missing.error();
  auto embedded_nul = load_system_library(std::string("libc.so.6\0x", 11));
  ASSERT_FALSE(embedded_nul.ok());
  EXPECT_NE(embedded_nul.error().find("ungueltiger Name"), std::string::npos) << embedded_nul.error();
}

}  // namespace
}  // namespace tarvo::platform
