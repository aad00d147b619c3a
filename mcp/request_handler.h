// Request handling: what the server answers to each parsed JSON-RPC request. Every
// request first writes the handshake note and must name version "2.0"; the methods
// follow. Notifications ("notifications/...") are never answered, whether or not they
// carry an id; every other request is answered, also without an id.
#pragma once

#include <optional>

#include "mcp/jsonrpc.h"

namespace tarvo::mcp {

// handle_request with every fault contained: a caught fault writes
// "[TARVO MCP] Panic im Handler '{method}' abgefangen: {text}" to stderr and, for a
// request with an id, answers -32603 "Interner Fehler im Handler '{method}' abgefangen -
// Tarvo laeuft weiter.". Nothing (std::nullopt) means no answer is sent.
std::optional<JsonRpcResponse> handle_request_guarded(const JsonRpcRequest& request);

// The method handling proper; may throw.
std::optional<JsonRpcResponse> handle_request(const JsonRpcRequest& request);

}  // namespace tarvo::mcp
