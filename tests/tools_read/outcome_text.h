// What the reading tools' tests share: the text they compare ("code message" for an
// error, else the first text item of the result), and bytes of every value.
#pragma once

#include <string>
#include <variant>

#include "mcp/tool_result.h"

namespace tarvo::testing {

inline std::string outcome_text(const mcp::ToolOutcome& outcome) {
  if (auto* error = std::get_if<mcp::JsonRpcError>(&outcome)) return std::to_string(error->code) + " " + error->message;
  const auto& content = std::get<mcp::ToolResult>(outcome).content;
  return content.empty() ? "<no content>" : content[0].text;
}

// Bytes of every value, so that Base64 slips and off-by-one pieces would show.
inline std::string pattern_bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

}  // namespace tarvo::testing
