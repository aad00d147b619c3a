// What the reading tools' tests share beside the MCP fixture's outcome_text: bytes of
// every value, and the record a tool is handed.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.h"
#include "mcp/call_record.h"
#include "tests/mcp/mcp_fixture.h"

namespace tarvo::testing {

// Bytes of every value, so that Base64 slips and off-by-one pieces would show.
inline std::string pattern_bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

// The record the dispatcher would build for a call of `tool` with these arguments.
inline mcp::CallRecord record_for(const std::string& tool, const core::Json& arguments) {
  return mcp::build_call_record(core::Json{{"name", tool}, {"arguments", arguments}});
}

}  // namespace tarvo::testing
