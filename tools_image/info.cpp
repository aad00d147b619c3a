/*
 * Answers one bild_info call with text. The shared opening step yields either a finished answer,
 * which is passed on unchanged, or an opened source whose picture, path, snapshot and file size
 * fill the report.
 */
#include "tools_image/info.h"

#include <fmt/format.h>

#include "core/path_text.h"
#include "core/resolver.h"
#include "core/text_forms.h"
#include "tools_image/internal/tool_steps.h"
#include "files/file_types.h"

namespace tarvo::tools_image {

mcp::ToolOutcome handle_bild_info(const mcp::CallRecord& call) {
  auto opened = internal::open_source_argument(call);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  const internal::OpenedSource& source = std::get<internal::OpenedSource>(opened);
  const Picture& picture = source.picture;
  // A height of 0 gets a dash instead of a division; 1920 x 1080 gives 1.778.
  const std::string ratio =
      picture.height == 0 ? "-" : fmt::format("{:.3f}", double(picture.width) / double(picture.height));
  const core::StoredLevel level = core::resolve_permission(source.path, *source.snapshot);
  return mcp::text_result(fmt::format(
      "{}\n  Masse: {} x {} Bildpunkte\n  Seitenverhaeltnis: {}\n  Format: {}\n  Groesse: {}\n  Berechtigung: {}",
      core::shown_path(source.path), picture.width, picture.height, ratio, files::mime_for_path(source.path),
      core::format_size(source.file_size), level));
}

}  // namespace tarvo::tools_image
