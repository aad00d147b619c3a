// A tool's result written straight into text must be the tree writer's text, byte for
// byte: escapes, ill-formed UTF-8, large texts (room reserved ahead), picture items and
// texts a tool checked itself.
#include "mcp/tool_result.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::mcp {
namespace {

TEST(ToolResultTextTest, SameBytesAsTheTreeWriter) {
  std::string large;
  for (int i = 0; i < 20000; ++i) large += "Zeile \"" + std::to_string(i) + "\"\t\\ äöü\n";
  const struct {
    const char* label;
    ToolResult result;
  } cases[] = {
      {"no items", ToolResult{}},
      {"plain", text_result("Hallo")},
      {"escapes and controls", text_result(std::string("a\"b\\c\n\r\t\b\f\x01\x1f\x7f/", 17))},
      // Ill-formed UTF-8 is written as U+FFFD by both.
      {"ill-formed UTF-8", text_result("ok \xC3 \xFF\xFE end")},
      {"refusal", refusal_result("Zugriff verweigert")},
      {"large text with many escapes", text_result(large)},
      {"picture and text", ToolResult{{ContentItem::image_item("iVBORw0KGgo=", "image/png"), ContentItem::text_item("x")}}},
      // A text its tool found well-formed is only escaped, with the same bytes.
      {"checked text with escapes, controls and NUL",
       well_formed_text_result(std::string("Grüße \"a\"\\\n\0\x01\x1f\x7f \xf0\x9f\x98\x80", 22))},
      {"checked large text", well_formed_text_result(large)},
  };
  for (const auto& c : cases) EXPECT_EQ(to_compact_json_text(c.result), core::to_compact_json(to_json(c.result))) << c.label;
}

TEST(ToolResultTextTest, AnswerCarriesTheTextAsItsResult) {
  auto text = std::make_shared<const std::string>(to_compact_json_text(text_result("x")));
  std::string reused = "left from before";
  reused.clear();
  append_jsonrpc_response(reused, result_text_response(Json(3), text));
  EXPECT_EQ(reused, R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"text":"x","type":"text"}]}})");
  EXPECT_EQ(*serialize_jsonrpc_response(result_text_response(Json(3), text)), reused);
}

}  // namespace
}  // namespace tarvo::mcp
