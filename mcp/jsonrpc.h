// The JSON-RPC 2.0 records of the MCP server, their reader and their writer. The reader
// takes a request in its object form ({"jsonrpc":..,"id":..,"method":..,"params":..}) or
// its array form (["2.0", id, "method", params]) and reports errors with the reader's
// description and position ("missing field `method` at line 1 column 17"), the texts
// clients have always received. The writer puts the records' members in their declared
// order, every other object's members in byte order of their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/rpc_failure.h"
#include "platform/result.h"

namespace tarvo::mcp {

using core::Json;
// The server's error codes by name (core/rpc_failure.h holds the one enum, since core
// raises and classifies some of them too).
using core::RpcCode;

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
  // How the tool call ended, for the activity log, where the code would tell it wrongly
  // (core::call_end_of_code); never written into the answer.
  std::optional<core::CallEnd> end = std::nullopt;
};

struct JsonRpcResponse {
  std::string jsonrpc = "2.0";
  std::optional<Json> id;
  std::optional<Json> result;
  std::optional<JsonRpcError> error;
  // Writes the result's compact JSON onto the end of the answer (a tool's answer, the
  // cached tool list): when set it is used in place of `result`, so a large answer is
  // escaped straight into the connection's output buffer, never held as a tree or copied
  // again.
  std::function<void(std::string& out)> write_result;
};

// The most JSON values one request may hold (containers and scalars at any depth; the
// record's own members count). Parsed values take tens of bytes each however short
// their text, so a line of "[],[],..." would otherwise take twenty times its size.
inline constexpr size_t kMaxRequestValues = 1'000'000;

// Reads one request: the whole text is one object or array, optionally surrounded by
// white space. Object form: members matched by exact name, unknown ones skipped, a name
// given twice is "duplicate field `x`", then a missing "jsonrpc" and a missing "method"
// are "missing field `x`"; "jsonrpc" and "method" must be strings ("invalid type: integer
// `5`, expected a string"). Array form: jsonrpc, id, method and optionally params;
// fewer than three elements is "invalid length N, expected struct JsonRpcRequest with 4
// elements", a fifth element "trailing characters". Any other value is "invalid type:
// <what>, expected struct JsonRpcRequest". Nesting is limited as in core/json_reader.h.
// More than kMaxRequestValues values: "too many values (more than 1000000)". Error: the
// description with " at line L column C"; text that is not UTF-8: "invalid UTF-8 at
// line L column C".
Result<JsonRpcRequest> parse_jsonrpc_request(std::string_view text);

// Compact JSON with members in the records' declared order (jsonrpc, id, result, error;
// code, message, data), absent members left out. The writer enforces nothing about which
// members are set and does not fail.
Result<std::string> serialize_jsonrpc_response(const JsonRpcResponse& response);
// The same text appended to `out` (a buffer the caller reuses between answers).
void append_jsonrpc_response(std::string& out, const JsonRpcResponse& response);

// A response with `result` (or `error`) and a copy of the given id.
JsonRpcResponse result_response(const std::optional<Json>& id, Json result);
// A response whose result is the given compact JSON text (written as it is, shared
// between answers).
JsonRpcResponse result_text_response(const std::optional<Json>& id, std::shared_ptr<const std::string> result_text);
// A response whose result `write_result` appends as compact JSON when the answer is written.
JsonRpcResponse result_writer_response(const std::optional<Json>& id, std::function<void(std::string& out)> write_result);
JsonRpcResponse error_response(const std::optional<Json>& id, RpcCode code, std::string message);
// The same for an error that already carries its code (a tool's or a core gate's).
JsonRpcResponse error_response(const std::optional<Json>& id, const JsonRpcError& error);

}  // namespace tarvo::mcp
