/*
 * Takes a tool call from its path argument to a decoded picture, in steps that hand back either a
 * value or the finished answer to send. Opening comes first and decoding second; the combined step
 * chains both and passes on the first answer it meets. Callers test the variant for an answer
 * before they take the value.
 */
#include "tools_image/internal/tool_steps.h"

#include <algorithm>

#include "mcp/tool_arguments.h"
#include "tools_image/image_files.h"

namespace tarvo::tools_image::internal {

std::variant<OpenedSourceFile, mcp::ToolOutcome> open_source_file_argument(const mcp::CallRecord& call) {
  const mcp::CallTarget* target = call.target("path");
  if (target == nullptr) return mcp::ToolOutcome(mcp::missing_argument("path"));
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  auto file = open_image_source(target->path, *call.snapshot);
  if (!file) return mcp::ToolOutcome(mcp::notice_result(file.failure()));
  return OpenedSourceFile{target->path, call.snapshot, std::move(*file)};
}

std::variant<Picture, mcp::ToolOutcome> decode_opened_source(const OpenedSourceFile& source) {
  auto picture = decode_image_source(source.file);
  if (!picture) return mcp::ToolOutcome(mcp::notice_result(picture.failure()));
  return std::move(*picture);
}

std::variant<OpenedSource, mcp::ToolOutcome> open_source_argument(const mcp::CallRecord& call) {
  auto opened = open_source_file_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  OpenedSourceFile& file = std::get<OpenedSourceFile>(opened);
  auto picture = decode_opened_source(file);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&picture)) return std::move(*answer);
  // Path and snapshot are moved out, but the file's bytes stay in place, so their count can still
  // be read here.
  return OpenedSource{std::move(file.path), std::move(file.snapshot), std::move(std::get<Picture>(picture)),
                      file.file.bytes.size()};
}

unsigned quality_argument(const core::Json& arguments, unsigned fallback) {
  // The cap is applied in 64 bits before narrowing: 4294967297 gives 100, where narrowing first
  // would give 1.
  return static_cast<unsigned>(std::min<uint64_t>(mcp::whole_argument(arguments, "qualitaet").value_or(fallback), 100));
}

}  // namespace tarvo::tools_image::internal
