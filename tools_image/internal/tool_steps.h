// The first steps that the single-picture tools share (path argument, state snapshot,
// opening the source) and their small argument readers. Answers are the tools': a
// missing "path" is -32602, an unreadable state -32002, an open failure "⚠ " + message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "core/json.h"
#include "core/state_snapshot.h"
#include "mcp/tool_result.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image::internal {

struct OpenedSource {
  std::string path;  // decoded
  std::shared_ptr<const core::StateSnapshot> snapshot;
  Picture picture;
  uint64_t file_size = 0;  // bytes of the source as read
};

// "path" (decoded), the snapshot, open_image_checked: the source, or the answer to give.
std::variant<OpenedSource, mcp::ToolOutcome> open_source_argument(const core::Json& arguments);

// "qualitaet" as a whole number capped at 100, else `fallback`.
unsigned quality_argument(const core::Json& arguments, unsigned fallback);

}  // namespace tarvo::tools_image::internal
