// The first steps that the single-picture tools share (path argument, the request's
// state snapshot, opening the source) and their small argument readers. Answers are the tools': a
// missing "path" is -32602, an unreadable state -32002, an open failure "⚠ " + message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "core/json.h"
#include "core/state_records.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"
#include "tools_image/image_files.h"
#include "tools_image/picture.h"

namespace tarvo::tools_image::internal {

struct OpenedSource {
  std::string path;  // decoded
  std::shared_ptr<const core::StateSnapshot> snapshot;
  Picture picture;
  uint64_t file_size = 0;  // bytes of the source as read
};

// The record's "path" (decoded), its snapshot, open_image_checked: the source, or the
// answer to give.
std::variant<OpenedSource, mcp::ToolOutcome> open_source_argument(const mcp::CallRecord& call);

// The same up to the header (open_image_source), for a tool that checks its work before
// decoding; decode_opened_source then decodes, or gives the answer to give.
struct OpenedSourceFile {
  std::string path;  // decoded
  std::shared_ptr<const core::StateSnapshot> snapshot;
  ImageSource file;
};
std::variant<OpenedSourceFile, mcp::ToolOutcome> open_source_file_argument(const mcp::CallRecord& call);
std::variant<Picture, mcp::ToolOutcome> decode_opened_source(const OpenedSourceFile& source);

// "qualitaet" as a whole number capped at 100, else `fallback`.
unsigned quality_argument(const core::Json& arguments, unsigned fallback);

}  // namespace tarvo::tools_image::internal
