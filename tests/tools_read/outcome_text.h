// The text the reading tools' tests compare: "code message" for an error, else the first
// text item of the result.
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

}  // namespace tarvo::testing
