#include "tools_image/internal/tool_steps.h"

#include <algorithm>

#include "core/path_forms.h"
#include "mcp/tool_arguments.h"
#include "tools_image/image_files.h"

namespace tarvo::tools_image::internal {

std::variant<OpenedSource, mcp::ToolOutcome> open_source_argument(const core::Json& arguments) {
  auto raw = mcp::text_argument(arguments, "path");
  if (!raw) return mcp::ToolOutcome(mcp::missing_argument("path"));
  OpenedSource source;
  source.path = core::decode_path_argument(*raw);
  auto shared = core::shared_state_snapshot();
  if (!shared) return mcp::tool_error(-32002, shared.error());
  source.snapshot = std::move(*shared);
  auto picture = open_image_checked(source.path, *source.snapshot, &source.file_size);
  if (!picture) return mcp::ToolOutcome(mcp::refusal_result(picture.error()));
  source.picture = std::move(*picture);
  return source;
}

unsigned quality_argument(const core::Json& arguments, unsigned fallback) {
  return static_cast<unsigned>(std::min<uint64_t>(mcp::whole_argument(arguments, "qualitaet").value_or(fallback), 100));
}

}  // namespace tarvo::tools_image::internal
