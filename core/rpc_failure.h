// A refusal that the MCP layer answers as a JSON-RPC error: the code and the message,
// nothing else. Core's gates (team policy, cloud levels) return it; core cannot depend on
// mcp, so mcp turns it into its JsonRpcError in one place. The codes are the protocol's
// (-32000 state not loadable for a cloud check, -32003 blocked by level or configuration,
// -32005 refused by the team policy).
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
