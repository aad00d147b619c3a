// The read_file_base64_chunk tool: a file's bytes piece by piece in Base64, for files too
// large for read_file. Any kind of file may be fetched; only the requested piece is read
// from disk, through the descriptor the path checks opened.
#pragma once

#include <cstdint>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

// Pieces are at most this many bytes (16,000 Base64 characters).
inline constexpr uint64_t kMaxChunkBytes = 12'000;
inline constexpr uint64_t kDefaultChunkBytes = 6'000;

// Arguments: "path" (text), "chunk" (whole number, default 0, counting from 0),
// "chunk_size" (whole number, default 6000, lowered to kMaxChunkBytes). The answers:
//   the path checks' answers (tools_read/internal/opened_path.h);
//   "⚠ chunk_size muss mindestens 1 sein."        a chunk_size of 0
//   error -32004 "Lesefehler: {}"                   not readable (a folder: "Is a directory")
//   "⚠ Chunk {chunk} existiert nicht (nur {chunks} Chunks vorhanden)"
//       when chunk × size is not below the file's length, a product beyond 64 bits
//       included; chunks = length / size rounded up (an empty file has 0);
//   "chunk:{chunk}/{chunks} file:{name} total_size:{length} offset:{start} length:{n}\n{base64}".
mcp::ToolOutcome handle_read_file_base64_chunk(const mcp::CallRecord& call);

}  // namespace tarvo::tools_read
