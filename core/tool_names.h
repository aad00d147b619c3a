// Tool names as the server and the activity log see them: the published "tarvo_" prefix
// removed. Every other fact about a tool (its verb, route, hints, path arguments) is a
// row of the MCP layer's tool table (mcp/tool_rows.h).
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// The handler name: "tarvo_hilfe" is kept whole; otherwise one leading "tarvo_" is
// removed when something follows it ("tarvo_" alone and "hilfe" stay as they are).
std::string strip_tool_prefix(std::string_view name);

}  // namespace tarvo::core
