// What the picture tools' tests share: a green shared folder with a folder outside every
// share, the server fixture's answer of a call as one line of text, and a written
// picture decoded again.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"
#include "platform/files.h"
#include "tests/mcp/mcp_fixture.h"
#include "tests/support/result_matchers.h"
#include "tools_image/image_codecs.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image::testing {

using tarvo::testing::outcome_text;

// A tool's operation called as the dispatcher calls it, on the record of a call of
// `tool` with these arguments.
template <class Operation>
mcp::ToolOutcome call_tool(Operation operation, const char* tool, core::Json arguments) {
  return operation(mcp::build_call_record({{"name", tool}, {"arguments", std::move(arguments)}}));
}

inline Picture decoded(const std::string& path) {
  auto bytes = platform::read_file(path);
  EXPECT_OK(bytes) << path;
  if (!bytes) return {};
  auto picture = decode_image(*bytes, detect_image_format(*bytes, path), 1 << 28);
  EXPECT_OK(picture);
  return picture.ok() ? *picture : Picture{};
}

class PictureToolTest : public tarvo::testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    dir_ = shared_folder();
    outside_ = make_temp_dir("outside");
    state(items_state({{"permissions", {{dir_, "green"}}}}));
  }
  std::string dir_, outside_;
};

}  // namespace tarvo::tools_image::testing
