#include "mcp/jsonrpc.h"

#include <charconv>

#include "core/json_reader.h"

namespace tarvo::mcp {
namespace {

using core::FieldPresence;

// "id" may be absent in the object form only; "params" may be absent in both forms.
constexpr core::RecordField kRequestFields[] = {
    {"jsonrpc", FieldPresence::kRequired},
    {"id", FieldPresence::kOptional},
    {"method", FieldPresence::kRequired},
    {"params", FieldPresence::kDefaulted},
};

}  // namespace

Result<JsonRpcRequest> parse_jsonrpc_request(std::string_view text) {
  core::JsonReader reader(text);
  reader.limit_values(kMaxRequestValues);
  JsonRpcRequest request;
  bool ok = reader.read_record("JsonRpcRequest", kRequestFields, [&](size_t field) {
    switch (field) {
      case 0: return reader.read_string(request.jsonrpc);
      case 1: return reader.read_optional_value(request.id);
      case 2: return reader.read_string(request.method);
      default: return reader.read_value(request.params);
    }
  });
  if (!ok || !reader.finish()) return Error(reader.error().text());
  return request;
}

Result<std::string> serialize_jsonrpc_response(const JsonRpcResponse& response) {
  std::string out;
  append_jsonrpc_response(out, response);
  return out;
}

void append_jsonrpc_response(std::string& out, const JsonRpcResponse& response) {
  out += "{\"jsonrpc\":";
  core::append_json_string(out, response.jsonrpc);
  if (response.id) {
    out += ",\"id\":";
    core::append_compact_json(out, *response.id);
  }
  if (response.write_result) {
    out += ",\"result\":";
    response.write_result(out);
  } else if (response.result) {
    out += ",\"result\":";
    core::append_compact_json(out, *response.result);
  }
  if (response.error) {
    out += ",\"error\":{\"code\":";
    char code[24];
    auto end = std::to_chars(code, code + sizeof code, response.error->code).ptr;
    out.append(code, end);
    out += ",\"message\":";
    core::append_json_string(out, response.error->message);
    if (response.error->data) {
      out += ",\"data\":";
      core::append_compact_json(out, *response.error->data);
    }
    out += '}';
  }
  out += '}';
}

JsonRpcResponse result_response(const std::optional<Json>& id, Json result) {
  JsonRpcResponse r;
  r.id = id;
  r.result = std::move(result);
  return r;
}

JsonRpcResponse result_text_response(const std::optional<Json>& id, std::shared_ptr<const std::string> result_text) {
  return result_writer_response(id, [text = std::move(result_text)](std::string& out) { out += *text; });
}

JsonRpcResponse result_writer_response(const std::optional<Json>& id, std::function<void(std::string& out)> write_result) {
  JsonRpcResponse r;
  r.id = id;
  r.write_result = std::move(write_result);
  return r;
}

JsonRpcResponse error_response(const std::optional<Json>& id, RpcCode code, std::string message) {
  return error_response(id, JsonRpcError{core::code_value(code), std::move(message), std::nullopt});
}

JsonRpcResponse error_response(const std::optional<Json>& id, const JsonRpcError& error) {
  JsonRpcResponse r;
  r.id = id;
  r.error = error;
  return r;
}

}  // namespace tarvo::mcp
