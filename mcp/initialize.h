// The answer to "initialize": protocol version, capabilities, server identity and the
// fixed German instructions that tell the AI how to use Tarvo.
#pragma once

#include "core/json.h"

namespace tarvo::mcp {

// Writes "[TARVO MCP] Client: {name}" to stderr (name from params.clientInfo.name, else
// "unknown") and returns the InitializeResult, which depends on nothing else: the
// protocol version is always "2025-03-26", whatever the client asked for.
core::Json build_initialize_result(const core::Json& params);

}  // namespace tarvo::mcp
