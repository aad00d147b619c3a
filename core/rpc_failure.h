// A refusal that the MCP layer answers as a JSON-RPC error: the code and the message,
// no data. Core decides that a request is refused and in which words; turning the record
// into the protocol's error object is mcp/'s alone, so core never depends upward.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::core {

struct RpcFailure {
  int64_t code = 0;
  std::string message;
  bool operator==(const RpcFailure&) const = default;
};

}  // namespace tarvo::core
