// The JSON-RPC 2.0 records of the MCP server, their reader and their writer. The reader
// follows the object and the array form of a request and reports errors with the
// reader's description and position ("missing field `method` at line 1 column 17"); the
// writer puts the records' members in their declared order, every other object's
// members in byte order of their names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::mcp {

using core::Json;

struct JsonRpcRequest {
  std::string jsonrpc;     // any text here; request handling requires "2.0"
  std::optional<Json> id;  // absent or null: no id
  std::string method;
  Json params;             // absent: null
};

struct JsonRpcError {
  int64_t code = 0;
  std::string message;
  std::optional<Json> data;  // never set by the server
};

struct JsonRpcResponse {
  std::string jsonrpc = "2.0";
  std::optional<Json> id;
  std::optional<Json> result;
  std::optional<JsonRpcError> error;
};

// Reads one request (object or array form). Error: the reader's description with
// " at line L column C", e.g. "missing field `method` at line 1 column 17".
Result<JsonRpcRequest> parse_jsonrpc_request(std::string_view text);

// Compact JSON with members in the records' declared order, absent members left out.
Result<std::string> serialize_jsonrpc_response(const JsonRpcResponse& response);

// A response with `result` (or `error`) and a copy of the given id.
JsonRpcResponse result_response(const std::optional<Json>& id, Json result);
JsonRpcResponse error_response(const std::optional<Json>& id, int64_t code, std::string message);

}  // namespace tarvo::mcp
