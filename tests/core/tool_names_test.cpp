// Tool names: the published prefix (the verbs live in the tool rows, tests/mcp/tool_rows_test.cpp).
#include "core/tool_names.h"

#include <gtest/gtest.h>

namespace tarvo::core {
namespace {

TEST(StripToolPrefix, OneLeadingPrefixWithSomethingAfterIt) {
  struct Case {
    const char* name;
    const char* handler;
  } cases[] = {
      {"tarvo_read_file", "read_file"}, {"read_file", "read_file"}, {"tarvo_hilfe", "tarvo_hilfe"},
      {"hilfe", "hilfe"},               {"tarvo_", "tarvo_"},       {"tarvo_tarvo_x", "tarvo_x"},
      {"Tarvo_read_file", "Tarvo_read_file"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_tool_prefix(c.name), c.handler) << c.name;
}

}  // namespace
}  // namespace tarvo::core
