/*
 * Turns a call's "path" target into an opened file bundled with the path and snapshot it was
 * judged on, or into the finished answer that refuses it.
 */
#include "tools_read/internal/opened_path.h"

#include <fmt/format.h>

#include <utility>

#include "mcp/tool_arguments.h"

namespace tarvo::tools_read::internal {

std::variant<OpenedPath, mcp::ToolOutcome> open_path_argument(const mcp::CallRecord& call) {
  const mcp::CallTarget* target = call.target("path");
  if (target == nullptr) return mcp::ToolOutcome(mcp::missing_argument("path"));
  const std::string& path = target->path;
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  auto opened = core::open_shared_file_or(path, *call.snapshot, platform::OpenFor::kReading, mcp::read_refusals(path));
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  // The snapshot pointer is shared, so the snapshot lives at least as long as the OpenedPath.
  return OpenedPath{path, call.snapshot, std::move(std::get<core::OpenedSharedFile>(opened))};
}

}  // namespace tarvo::tools_read::internal
