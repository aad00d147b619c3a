// The read_file_lines tool: a numbered range of a text file's lines, at most 500 at a
// time. The file is read through its opened descriptor in blocks, so a multi-gigabyte
// log costs memory only for the lines shown; it is still checked as UTF-8 as a whole.
#pragma once

#include <cstdint>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

inline constexpr uint64_t kMaxShownLines = 500;
inline constexpr uint64_t kDefaultShownLines = 50;

// Arguments: "path" (text), "from_line" (whole number, default 1), "to_line" (whole
// number, default from_line + 49, lowered to from_line + 499). The first that applies:
//   the path checks' answers (tools_read/internal/opened_path.h);
//   "⚠ Binaerdatei kann nicht zeilenweise gelesen werden: {path}. Verwende read_file
//     stattdessen."                          is_binary_extension(path), before any read
//   "⚠ to_line ({to}) liegt vor from_line ({from})."   to_line below from_line - 1
//   error -32004 "Lesefehler: {}"           unreadable, a folder, or not UTF-8
//   "⚠ Zeile {from} existiert nicht (Datei hat {count} Zeilen)."   from_line past the end
//   "Zeilen {from}-{end} von {count} in {path}:\n" and the lines, each "{n:>4} | {text}",
//     joined with "\n"; end = min(count, to); from_line 0 shows from line 1 on. A to_line
//     of exactly from_line - 1 names an empty range and shows no line.
mcp::ToolOutcome handle_read_file_lines(const mcp::CallRecord& call);

}  // namespace tarvo::tools_read
