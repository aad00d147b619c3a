// What a tool answers: a ToolResult (content items, never an error flag) or a
// JsonRpcError. Refusals that concern the content of a request (a red file, a file
// outside every active shared item) are text items beginning "⚠ ", not errors.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/rpc_failure.h"
#include "mcp/jsonrpc.h"

namespace tarvo::mcp {

struct ContentItem {
  std::string type;       // "text" or "image"
  std::string text;       // text items
  std::string data;       // image items: Base64 of the picture
  std::string mime_type;  // image items: "image/png", "image/jpeg", "image/gif", "image/webp"
  // Set by a tool that has checked `text` for well-formed UTF-8 while reading it, so the
  // answer's writer only escapes it. A tool that changes `text` afterwards clears it.
  bool text_well_formed = false;

  static ContentItem text_item(std::string text);
  static ContentItem image_item(std::string base64, std::string mime_type);
};

// {"type":"text","text":…} or {"data":…,"mimeType":…,"type":"image"} (members in byte order).
core::Json to_json(const ContentItem& item);

struct ToolResult {
  std::vector<ContentItem> content;
  // An app's "result" answered unchanged in place of `content` (its own content items,
  // error flag and further members), for calls forwarded to an app.
  std::optional<core::Json> passed_through;
};

// {"content":[…]}, or the passed-through value
core::Json to_json(const ToolResult& result);
// The same as compact JSON text (core::to_compact_json of to_json, byte for byte), written
// straight from the items onto the end of `out`, with room reserved for the texts.
void append_compact_json(std::string& out, const ToolResult& result);
std::string to_compact_json_text(const ToolResult& result);

// One text item.
ToolResult text_result(std::string text);
// One text item whose text the caller has found to be well-formed UTF-8.
ToolResult well_formed_text_result(std::string text);
// One text item "⚠ " + message.
ToolResult refusal_result(const std::string& message);

// A tool's answer: its result, or the error the whole request fails with.
using ToolOutcome = std::variant<ToolResult, JsonRpcError>;

ToolOutcome tool_error(RpcCode code, std::string message);
// A refusal of a core gate (team policy, cloud level) as the request's error, unchanged.
ToolOutcome tool_error(const core::RpcFailure& failure);

}  // namespace tarvo::mcp
