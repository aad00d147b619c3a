#include "mcp/tool_result.h"

namespace tarvo::mcp {

using core::Json;

ContentItem ContentItem::text_item(std::string text) { return ContentItem{"text", std::move(text), {}, {}}; }

ContentItem ContentItem::image_item(std::string base64, std::string mime_type) {
  return ContentItem{"image", {}, std::move(base64), std::move(mime_type)};
}

Json to_json(const ContentItem& item) {
  if (item.type == "image") return Json{{"type", "image"}, {"data", item.data}, {"mimeType", item.mime_type}};
  return Json{{"type", item.type}, {"text", item.text}};
}

Json to_json(const ToolResult& result) {
  Json content = Json::array();
  for (const auto& item : result.content) content.push_back(to_json(item));
  return Json{{"content", std::move(content)}};
}

ToolResult text_result(std::string text) { return ToolResult{{ContentItem::text_item(std::move(text))}}; }

ToolResult refusal_result(const std::string& message) { return text_result("\xE2\x9A\xA0 " + message); }

ToolOutcome tool_error(RpcCode code, std::string message) {
  return JsonRpcError{core::code_value(code), std::move(message), std::nullopt};
}

ToolOutcome tool_error(const core::RpcFailure& failure) { return JsonRpcError{failure.code, failure.message, std::nullopt}; }

}  // namespace tarvo::mcp
