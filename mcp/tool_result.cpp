/*
 * Makes the answers of tools and writes them out. The makers build on text_result and then add how
 * the call ended or that the text is known to be well formed. An answer can be written as a tree
 * (to_json) or straight to text (append_compact_json); both must give the same bytes, so a new
 * member or item type has to be added to both.
 */
#include "mcp/tool_result.h"

namespace tarvo::mcp {

using core::Json;

ContentItem ContentItem::text_item(std::string text) { return ContentItem{"text", std::move(text), {}, {}, false}; }

ContentItem ContentItem::image_item(std::string base64, std::string mime_type) {
  return ContentItem{"image", {}, std::move(base64), std::move(mime_type), false};
}

Json to_json(const ContentItem& item) {
  // Whatever is not "image" is written as a text item under its own type, and its data and
  // mime_type are left out.
  if (item.type == "image") return Json{{"type", "image"}, {"data", item.data}, {"mimeType", item.mime_type}};
  return Json{{"type", item.type}, {"text", item.text}};
}

Json to_json(const ToolResult& result) {
  // A passed-through value wins over `content`, which is then ignored.
  if (result.passed_through) return *result.passed_through;
  Json content = Json::array();
  for (const auto& item : result.content) content.push_back(to_json(item));
  return Json{{"content", std::move(content)}};
}

std::string to_compact_json_text(const ToolResult& result) {
  std::string out;
  append_compact_json(out, result);
  return out;
}

void append_compact_json(std::string& out, const ToolResult& result) {
  if (result.passed_through) {
    core::append_compact_json(out, *result.passed_through);
    return;
  }
  size_t room = 16;
  // 48 bytes cover an item's member names, quotes and comma, and the 16 above the outer frame. One
  // text of 3200 bytes gives 3264, plus 102 (a 32nd) for escapes; text with more escapes only
  // makes the string grow again.
  for (const auto& item : result.content) room += item.text.size() + item.data.size() + item.mime_type.size() + 48;
  out.reserve(out.size() + room + room / 32);
  out += "{\"content\":[";
  bool first = true;
  // Members in byte order of their names, as the tree form writes them.
  for (const auto& item : result.content) {
    if (!first) out += ',';
    first = false;
    if (item.type == "image") {
      out += "{\"data\":";
      core::append_json_string(out, item.data);
      out += ",\"mimeType\":";
      core::append_json_string(out, item.mime_type);
      out += ",\"type\":\"image\"}";
    } else {
      out += "{\"text\":";
      if (item.text_well_formed) {
        core::append_well_formed_json_string(out, item.text);
      } else {
        core::append_json_string(out, item.text);
      }
      out += ",\"type\":";
      core::append_json_string(out, item.type);
      out += '}';
    }
  }
  out += "]}";
}

ToolResult text_result(std::string text) {
  // Not through an initializer list: that would copy the (possibly very large) text.
  ToolResult result;
  result.content.push_back(ContentItem::text_item(std::move(text)));
  return result;
}

ToolResult well_formed_text_result(std::string text) {
  ToolResult result = text_result(std::move(text));
  // text_result has put in exactly one item, so front() exists, and the text was moved there
  // unchanged, so the caller's finding still holds.
  result.content.front().text_well_formed = true;
  return result;
}

ToolResult refusal_result(const std::string& message, std::optional<core::StoredLevel> level) {
  ToolResult result = text_result("\xE2\x9A\xA0 " + message);
  result.end = core::CallEnd::kRefused;
  result.refused_at = std::move(level);
  return result;
}

ToolResult failure_result(const std::string& message) {
  ToolResult result = text_result("\xE2\x9A\xA0 " + message);
  result.end = core::CallEnd::kFailed;
  return result;
}

ToolResult notice_result(const Error& error) {
  // No level is known here, so a refusal made this way leaves refused_at empty.
  return error.kind == ErrorKind::kRefused ? refusal_result(error.message) : failure_result(error.message);
}

ToolOutcome tool_error(RpcCode code, std::string message) {
  return JsonRpcError{core::code_value(code), std::move(message), std::nullopt};
}

ToolOutcome tool_error(RpcCode code, std::string message, core::CallEnd end) {
  return JsonRpcError{core::code_value(code), std::move(message), std::nullopt, end};
}

ToolOutcome tool_error(const core::RpcFailure& failure) {
  return JsonRpcError{failure.code, failure.message, std::nullopt, failure.end};
}

}  // namespace tarvo::mcp
