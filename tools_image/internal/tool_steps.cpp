#include "tools_image/internal/tool_steps.h"

#include <algorithm>

#include "mcp/tool_arguments.h"
#include "tools_image/image_files.h"

namespace tarvo::tools_image::internal {

std::variant<OpenedSource, mcp::ToolOutcome> open_source_argument(const mcp::CallRecord& call) {
  const mcp::CallTarget* target = call.target("path");
  if (target == nullptr) return mcp::ToolOutcome(mcp::missing_argument("path"));
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  OpenedSource source;
  source.path = target->path;
  source.snapshot = call.snapshot;
  auto picture = open_image_checked(source.path, *source.snapshot, &source.file_size);
  if (!picture) return mcp::ToolOutcome(mcp::refusal_result(picture.error()));
  source.picture = std::move(*picture);
  return source;
}

unsigned quality_argument(const core::Json& arguments, unsigned fallback) {
  return static_cast<unsigned>(std::min<uint64_t>(mcp::whole_argument(arguments, "qualitaet").value_or(fallback), 100));
}

}  // namespace tarvo::tools_image::internal
