#include "mcp/request_handler.h"

#include <fmt/format.h>

#include <iostream>

#include "mcp/handshake.h"
#include "mcp/initialize.h"

namespace tarvo::mcp {

std::optional<JsonRpcResponse> handle_request_guarded(const JsonRpcRequest& request) {
  std::string fault;
  try {
    return handle_request(request);
  } catch (const std::exception& e) {
    fault = e.what();
  } catch (...) {
    fault = "unbekannter interner Fehler";
  }
  std::cerr << fmt::format("[TARVO MCP] Panic im Handler '{}' abgefangen: {}\n", request.method, fault);
  if (!request.id) return std::nullopt;
  return error_response(request.id, -32603,
                        fmt::format("Interner Fehler im Handler '{}' abgefangen - Tarvo laeuft weiter.", request.method));
}

std::optional<JsonRpcResponse> handle_request(const JsonRpcRequest& request) {
  record_ki_handshake();
  if (request.jsonrpc != "2.0") {
    return error_response(request.id, -32600,
                          fmt::format("Ungueltige JSON-RPC Version: '{}'. Erwartet: '2.0'.", request.jsonrpc));
  }
  const std::string& method = request.method;
  if (method.starts_with("notifications/")) return std::nullopt;
  if (method == "initialize") return result_response(request.id, build_initialize_result(request.params));
  if (method == "ping") return result_response(request.id, core::Json::object());
  return error_response(request.id, -32601, fmt::format("Unbekannte Methode: {}", method));
}

}  // namespace tarvo::mcp
