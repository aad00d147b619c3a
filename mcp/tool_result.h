// What a tool answers: a ToolResult (content items, never an error flag) or a
// JsonRpcError. Refusals that concern the content of a request (a red file, a file
// outside every active shared item) are text items beginning "⚠ ", not errors. Either
// form says how the call ended (core::CallEnd) where it was decided, for the activity
// log: a "⚠ " text reads the same whether a rule refused the call or it could not be done.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/level.h"
#include "core/rpc_failure.h"
#include "mcp/jsonrpc.h"
#include "platform/result.h"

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
  // How the call ended (refusal_result, failure_result, notice_result); never written.
  core::CallEnd end = core::CallEnd::kDone;
  // The level that refused the call, where a level did: the activity log records it in
  // place of the level of the path it names (a move refused at its destination).
  std::optional<core::StoredLevel> refused_at;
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
// One text item "⚠ " + message, for a call one of Tarvo's rules refused (a level, an AI
// switch, the end of the shares, a protected name, a backup copy, ...): end kRefused,
// `level` the level that refused it where a level did.
ToolResult refusal_result(const std::string& message, std::optional<core::StoredLevel> level = std::nullopt);
// One text item "⚠ " + message, for a call that could not be done as asked (nothing
// there, an argument that cannot work, a name already taken): end kFailed.
ToolResult failure_result(const std::string& message);
// One text item "⚠ " + the error's text: a refusal when its kind is ErrorKind::kRefused,
// else a failure.
ToolResult notice_result(const Error& error);

// A tool's answer: its result, or the error the whole request fails with.
using ToolOutcome = std::variant<ToolResult, JsonRpcError>;

ToolOutcome tool_error(RpcCode code, std::string message);
// The same where the code would tell the end wrongly (an app that failed answers -32003).
ToolOutcome tool_error(RpcCode code, std::string message, core::CallEnd end);
// A refusal of a core gate (team policy, cloud level) as the request's error, unchanged.
ToolOutcome tool_error(const core::RpcFailure& failure);

}  // namespace tarvo::mcp
