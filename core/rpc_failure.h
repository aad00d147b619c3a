// The JSON-RPC error codes of the whole server, by name, and a refusal that the MCP layer
// answers as a JSON-RPC error. The codes live here, below mcp, because core raises some
// of them itself (the team policy's and the cloud gate's refusals) and the activity log
// classifies outcomes by them; mcp uses the same enum for everything it answers. No
// other code is ever sent. Beside the codes, how a call ended (CallEnd), which the
// activity log records: a code alone cannot say it, since a tool answers most refusals
// with a "⚠ " text and the same code serves refusals and failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvo::core {

enum class RpcCode : int64_t {
  kParseError = -32700,        // the request text is not a valid JSON-RPC request
  kInvalidRequest = -32600,    // "jsonrpc" is not "2.0"
  kMethodNotFound = -32601,    // no such method or tool; a tool switched off for good
  kInvalidParams = -32602,     // a required argument is missing or unusable
  kInternalError = -32603,     // a fault caught inside request handling
  kStateUnavailable = -32000,  // the state could not be loaded for a cloud-path check
  kUnavailable = -32001,       // switched off; this client paused; the file or entry does not exist
  kStateError = -32002,        // the state could not be read; the app of an app tool is not connected
  kBlocked = -32003,           // blocked by configuration or by the level of the object
  kOperationFailed = -32004,   // a file, cloud or knowledge-store operation failed
  kPolicyRefused = -32005,     // refused by the team policy
  kAppToolDisabled = -32011,   // an app tool switched off by the user or the policy
};

constexpr int64_t code_value(RpcCode code) { return static_cast<int64_t>(code); }

// True for the codes the activity log records as "blockiert" (team policy, level or
// configuration); every other error is "fehler".
constexpr bool is_blocking_code(int64_t code) {
  return code == code_value(RpcCode::kPolicyRefused) || code == code_value(RpcCode::kBlocked);
}

// How a tool call ended, said by whoever answered it: done; refused by one of Tarvo's
// rules on where an AI may act (a level, an AI switch or the end of the shares, an
// exclusion or protected name, a backup copy or shared root, the team policy, a switched-
// off app tool, a path form never passed on); or failed: not done as asked (nothing
// there, an argument that cannot work, a name already taken, an operation or an app that
// went wrong).
enum class CallEnd { kDone, kRefused, kFailed };

// The end an error's code tells where whoever raised it said nothing else: the team
// policy's, the level's and configuration's codes and a switched-off app tool are
// refusals, every other code a failure.
constexpr CallEnd call_end_of_code(int64_t code) {
  return is_blocking_code(code) || code == code_value(RpcCode::kAppToolDisabled) ? CallEnd::kRefused
                                                                                  : CallEnd::kFailed;
}

struct RpcFailure {
  int64_t code = 0;
  std::string message;
  // Set where the code would tell the end wrongly (call_end_of_code); unset otherwise.
  std::optional<CallEnd> end = std::nullopt;
  bool operator==(const RpcFailure&) const = default;
};

}  // namespace tarvo::core
