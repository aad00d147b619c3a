/*
 * Prints a numbered range of a text file's lines. The requested range is settled first by defaults
 * and a cap, then the path is opened and checked, and a single scan delivers both the wanted lines
 * and the file's total, which decides whether the range exists.
 */
#include "tools_read/file_lines.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string>

#include "core/path_text.h"
#include "mcp/tool_arguments.h"
#include "files/file_types.h"
#include "tools_read/internal/opened_path.h"
#include "files/text_scan.h"

namespace tarvo::tools_read {
namespace {

// a + b, or the largest value when the sum does not fit.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  // Compares by subtraction because a + b itself would wrap before it could be tested.
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

mcp::ToolOutcome handle_read_file_lines(const mcp::CallRecord& call) {
  const uint64_t from = mcp::whole_argument(call.arguments, "from_line").value_or(1);
  uint64_t to = mcp::whole_argument(call.arguments, "to_line").value_or(saturating_add(from, kDefaultShownLines - 1));
  to = std::min(to, saturating_add(from, kMaxShownLines - 1));

  auto checked = internal::open_path_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&checked)) return *answer;
  const internal::OpenedPath& target = std::get<internal::OpenedPath>(checked);

  if (files::is_binary_extension(target.path)) {
    return mcp::failure_result(fmt::format(
        "Binaerdatei kann nicht zeilenweise gelesen werden: {}. Verwende read_file stattdessen.", target.path));
  }
  // A range that ends before it begins; from - 1 itself is an empty range.
  if (from > 1 && to < from - 1) return mcp::failure_result(fmt::format("to_line ({}) liegt vor from_line ({}).", to, from));

  const uint64_t start = from == 0 ? 0 : from - 1;
  auto scan = files::scan_text_lines(target.opened.file, start, to);
  if (!scan) return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Lesefehler: {}", scan.error()));
  const uint64_t count = scan->line_count;
  const uint64_t end = std::min(count, to);
  // Also catches an empty file, where start 0 already equals the count.
  if (start >= count) return mcp::failure_result(fmt::format("Zeile {} existiert nicht (Datei hat {} Zeilen).", from, count));

  std::string shown;
  uint64_t number = start + 1;
  for (const std::string& line : scan->lines) {
    if (number != start + 1) shown += '\n';
    shown += fmt::format("{:>4} | {}", number++, line);
  }
  return mcp::text_result(
      fmt::format("Zeilen {}-{} von {} in {}:\n{}", from, end, count, core::shown_path(target.path), shown));
}

}  // namespace tarvo::tools_read
