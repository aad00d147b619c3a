/*
 * Describes one opened file or folder in a single line, taking type and text-or-not from the path,
 * and size, date and line count from the opened file.
 */
#include "tools_read/file_info.h"

#include <fmt/format.h>

#include <string>

#include "core/path_text.h"
#include "core/text_forms.h"
#include "platform/opened_reads.h"
#include "files/file_types.h"
#include "tools_read/internal/opened_path.h"
#include "files/text_scan.h"

namespace tarvo::tools_read {

mcp::ToolOutcome handle_get_file_info(const mcp::CallRecord& call) {
  auto checked = internal::open_path_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&checked)) return *answer;
  const internal::OpenedPath& target = std::get<internal::OpenedPath>(checked);
  const platform::OpenedFile& file = target.opened.file;

  // Works on the opened file, not on the path again, so a rename after the checks cannot mix in
  // details of another file.
  auto meta = platform::opened_metadata(file);
  if (!meta) return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Metadaten-Fehler: {}", meta.error()));

  const std::string mime = files::mime_for_path(target.path);
  // The dash stays for types that are not text; a text type starts at 0, which also remains when
  // the scan below fails.
  std::string lines = "-";
  if (files::is_text_mime(mime)) {
    lines = "0";
    if (file.kind() == platform::OpenedKind::kFile) {
      // The range 0 to 0 asks for no line text; just the total is used.
      if (auto scan = files::scan_text_lines(file, 0, 0)) lines = std::to_string(scan->line_count);
    }
  }
  // A folder's own record size is an artefact of the file system, not content: it shows as "--".
  const uint64_t size = file.kind() == platform::OpenedKind::kDirectory ? 0 : meta->size;
  return mcp::text_result(fmt::format("{} | {} | {} | Z:{} | {} | {}", core::shown_path(target.path),
                                      core::format_size(size), mime, lines, core::format_local_datetime(meta->modified),
                                      target.opened.level));
}

}  // namespace tarvo::tools_read
