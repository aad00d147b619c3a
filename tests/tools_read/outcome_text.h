// What the reading tools' tests share beside the MCP fixture's outcome_text: bytes of
// every value.
#pragma once

#include <cstddef>
#include <string>

#include "tests/mcp/mcp_fixture.h"

namespace tarvo::testing {

// Bytes of every value, so that Base64 slips and off-by-one pieces would show.
inline std::string pattern_bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

}  // namespace tarvo::testing
