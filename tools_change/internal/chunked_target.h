// How save_file_chunked writes its file once every chunk is in: on save_file's steps
// (the orange copy set green, the teal backup) and its atomic writers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/state_records.h"
#include "mcp/tool_result.h"
#include "platform/result.h"

namespace tarvo::tools_change::internal {

struct ChunkedWrite {
  bool existed = false;
  std::string backup_note;          // " Backup: {copy}" or ""
  std::optional<std::string> copy;  // the orange copy written
};

// Writes `bytes` as the whole file `full` at `level` (green, teal, or orange for an
// existing file): the missing folders made, what is opened judged where it really lies,
// teal backed up first, orange into the copy set green. Answers as save_file_chunked's
// finishing step names them.
std::variant<ChunkedWrite, mcp::ToolOutcome> write_chunked_file(const std::string& full, const core::StoredLevel& level,
                                                                std::string_view bytes,
                                                                const core::StateSnapshot& snapshot);

}  // namespace tarvo::tools_change::internal
