// Interim reader over parse_json; the exact reader with field errors replaces it.
#include "mcp/jsonrpc.h"

namespace tarvo::mcp {

Result<JsonRpcRequest> parse_jsonrpc_request(std::string_view text) {
  auto value = core::parse_json(text);
  if (!value) return Error(value.error());
  if (!value->is_object()) return Error("invalid type");
  JsonRpcRequest r;
  const Json& v = *value;
  if (!v.contains("jsonrpc") || !v["jsonrpc"].is_string()) return Error("missing field `jsonrpc`");
  if (!v.contains("method") || !v["method"].is_string()) return Error("missing field `method`");
  r.jsonrpc = v["jsonrpc"];
  r.method = v["method"];
  if (v.contains("id") && !v["id"].is_null()) r.id = v["id"];
  if (v.contains("params")) r.params = v["params"];
  return r;
}

Result<std::string> serialize_jsonrpc_response(const JsonRpcResponse& response) {
  std::string out = "{\"jsonrpc\":" + core::to_compact_json(response.jsonrpc);
  if (response.id) out += ",\"id\":" + core::to_compact_json(*response.id);
  if (response.result) out += ",\"result\":" + core::to_compact_json(*response.result);
  if (response.error) {
    out += ",\"error\":{\"code\":" + std::to_string(response.error->code) +
           ",\"message\":" + core::to_compact_json(response.error->message);
    if (response.error->data) out += ",\"data\":" + core::to_compact_json(*response.error->data);
    out += "}";
  }
  out += "}";
  return out;
}

JsonRpcResponse result_response(const std::optional<Json>& id, Json result) {
  JsonRpcResponse r;
  r.id = id;
  r.result = std::move(result);
  return r;
}

JsonRpcResponse error_response(const std::optional<Json>& id, int64_t code, std::string message) {
  JsonRpcResponse r;
  r.id = id;
  r.error = JsonRpcError{code, std::move(message), std::nullopt};
  return r;
}

}  // namespace tarvo::mcp
