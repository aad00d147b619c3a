// The initialize result: fixed content, whatever the client sends.
#include "mcp/initialize.h"

#include <gtest/gtest.h>

namespace tarvo::mcp {
namespace {

using core::Json;

// A client asking for protocol 2024-11-05 is still told 2025-03-26. A name that is a number, or
// params that are an array, must not make the call fail either.
TEST(InitializeResult, FixedWhateverTheParams) {
  const Json expected = build_initialize_result(nullptr);
  for (const Json& params : {Json::parse(R"({"protocolVersion":"2024-11-05","clientInfo":{"name":"claude-ai"}})"),
                             Json::parse(R"({"clientInfo":{"name":5}})"), Json::array()}) {
    EXPECT_EQ(build_initialize_result(params), expected);
  }
  EXPECT_EQ(expected["protocolVersion"], "2025-03-26");
  EXPECT_EQ(expected["serverInfo"]["version"], "1.5.0");
  EXPECT_EQ(expected["serverInfo"]["icons"][0]["sizes"], Json::array({"128x128"}));
  // Compared as text, so the order of the members and both listChanged values are pinned along
  // with the content.
  EXPECT_EQ(core::to_compact_json(expected["capabilities"]),
            R"({"prompts":{},"resources":{"listChanged":false,"subscribe":false},"tools":{"listChanged":true}})");
}

TEST(InitializeResult, LogsTheClientName) {
  struct Case {
    Json params;
    std::string line;
  } cases[] = {
      {nullptr, "[TARVO MCP] Client: unknown\n"},
      {Json::parse(R"({"clientInfo":{"name":"claude-ai"}})"), "[TARVO MCP] Client: claude-ai\n"},
      {Json::parse(R"({"clientInfo":"claude"})"), "[TARVO MCP] Client: unknown\n"},
  };
  // Reading the captured output also ends the capture, so each round starts empty and the whole
  // output must be this single line.
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    (void)build_initialize_result(c.params);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST(InitializeResult, InstructionsAreOneLineWithTheEmDashOnly) {
  std::string text = build_initialize_result(nullptr)["instructions"];
  EXPECT_EQ(text.find('\n'), std::string::npos);
  size_t non_ascii = 0;
  // The bytes are read as unsigned char: where char is signed, those from 0x80 up would be
  // negative and never counted.
  for (unsigned char c : text) non_ascii += c >= 0x80;
  EXPECT_EQ(non_ascii, 3u);  // U+2014 is three bytes
  EXPECT_NE(text.find("bedeutet \xE2\x80\x94 rufe"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::mcp
