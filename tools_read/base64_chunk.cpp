/*
 * Returns one Base64 piece of a file per call, so a caller walks through a large file by raising
 * the chunk number while keeping the chunk size. No position is kept between calls: each one opens
 * the path again and works out the offset from its arguments.
 */
#include "tools_read/base64_chunk.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/base64.h"
#include "core/path_text.h"
#include "mcp/tool_arguments.h"
#include "platform/opened_reads.h"
#include "tools_read/internal/opened_path.h"

namespace tarvo::tools_read {

mcp::ToolOutcome handle_read_file_base64_chunk(const mcp::CallRecord& call) {
  auto checked = internal::open_path_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&checked)) return *answer;
  const internal::OpenedPath& target = std::get<internal::OpenedPath>(checked);

  const uint64_t chunk = mcp::whole_argument(call.arguments, "chunk").value_or(0);
  // Too large a size is lowered without an error, and the offset follows the lowered value: chunk
  // 2 with chunk_size 20000 starts at byte 24000.
  const uint64_t size = std::min(mcp::whole_argument(call.arguments, "chunk_size").value_or(kDefaultChunkBytes), kMaxChunkBytes);
  // Zero has to stop here, because size is a divisor below.
  if (size == 0) return mcp::failure_result("chunk_size muss mindestens 1 sein.");

  const platform::OpenedFile& file = target.opened.file;
  // A folder or a FIFO fails here, as a whole-file read would.
  if (file.kind() != platform::OpenedKind::kFile) {
    auto probe = platform::read_opened_range(file, 0, 1);
    return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Lesefehler: {}", probe ? "Not a regular file" : probe.error()));
  }
  const uint64_t total = file.size();
  // Rounds up without adding to total first, which could wrap: 13000 bytes at 6000 give 3 chunks.
  const uint64_t chunks = total / size + (total % size != 0 ? 1 : 0);
  // Tested by division before multiplying, since a wrapped product could fall inside the file and
  // return the wrong bytes.
  const bool overflows = chunk > std::numeric_limits<uint64_t>::max() / size;
  const uint64_t start = overflows ? 0 : chunk * size;
  if (overflows || start >= total)
    return mcp::failure_result(fmt::format("Chunk {} existiert nicht (nur {} Chunks vorhanden)", chunk, chunks));

  // The last piece may be shorter: with 13000 bytes, chunk 2 starts at 12000 and reads 1000.
  auto piece = platform::read_opened_range(file, start, static_cast<size_t>(std::min(size, total - start)));
  if (!piece) return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Lesefehler: {}", piece.error()));
  return mcp::text_result(fmt::format("chunk:{}/{} file:{} total_size:{} offset:{} length:{}\n{}", chunk, chunks,
                                      core::shown_path(core::last_name(target.path)), total, start, piece->size(),
                                      core::base64_encode(*piece)));
}

}  // namespace tarvo::tools_read
