// How every tool reads its arguments: an argument is present only when the arguments
// object holds the key with the expected JSON kind. A text must be a JSON string; a
// whole number must be a non-negative JSON integer (1.0, -1 and "3" count as absent).
// Arguments that are not an object make every argument absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "mcp/tool_result.h"

namespace tarvo::mcp {

std::optional<std::string> text_argument(const core::Json& arguments, const char* key);
std::optional<uint64_t> whole_argument(const core::Json& arguments, const char* key);
std::optional<bool> bool_argument(const core::Json& arguments, const char* key);

// -32602 "Parameter '{key}' fehlt".
JsonRpcError missing_argument(const char* key);

}  // namespace tarvo::mcp
