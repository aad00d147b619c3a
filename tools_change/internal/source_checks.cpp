/*
 * Decides whether a file or folder may be taken away from its place, and opens what the caller
 * needs to do it. check_source judges the path as text first, then finds its folder through
 * place_name and judges the place reached there, so a link in the path cannot hide what lies
 * behind it. The first check that fails ends the run with an answer ready to return.
 */
#include "tools_change/internal/source_checks.h"

#include <fmt/format.h>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "platform/real_path.h"
#include "tools_change/change_steps.h"

namespace tarvo::tools_change::internal {
namespace {

// An item stored as /a/link that leads to /b/data makes /b/data a root only through the loop,
// since the stored path itself does not match. An item whose real location cannot be found is
// skipped.
bool is_root_place(std::string_view real, const std::vector<core::SharedItem>& items) {
  if (core::is_shared_root(real, items)) return true;
  for (const core::SharedItem& item : items) {
    auto item_real = platform::real_location(item.path);
    if (item_real && trimmed_normal(*item_real) == real) return true;
  }
  return false;
}

mcp::ToolOutcome refuse(const char* text) { return mcp::refusal_result(text); }

}  // namespace

std::variant<CheckedSource, mcp::ToolOutcome> check_source(const std::string& path, const core::StateSnapshot& snapshot,
                                                          const SourceTexts& texts) {
  const auto& items = snapshot.items;
  if (!core::is_in_active_item(path, items)) return refuse(texts.outside);
  core::StoredLevel level = core::resolve_permission(path, snapshot);
  if (!allows_move_rename_delete(level))
    return mcp::refusal_result(fmt::format(fmt::runtime(texts.level), level), level);
  if (core::is_backup_file(path, snapshot)) return refuse(texts.backup);
  if (core::is_shared_root(path, items)) return refuse(texts.root);

  auto place = place_name(path);
  if (!place) {
    // kInvalid means the path names no entry at all; other failures to open the folder are
    // answered as a missing source, without the system's text.
    if (place.error_kind() == ErrorKind::kInvalid)
      return mcp::tool_error(mcp::RpcCode::kOperationFailed, place.error());
    return mcp::failure_result(fmt::format(fmt::runtime(texts.missing), core::shown_path(path)));
  }
  auto entry = platform::entry_info_in(place->folder, place->name);
  if (!entry) return mcp::failure_result(fmt::format(fmt::runtime(texts.missing), core::shown_path(path)));

  // The same, where the name really lies.
  const std::string& real = place->real_path;
  if (!core::is_real_path_in_active_item(real, items)) return refuse(texts.outside);
  // The real place can only tighten the result: green as written and red where it lies gives red,
  // and the source is refused.
  level = core::stricter_level(level, core::resolve_permission_at(path, real, snapshot));
  if (!allows_move_rename_delete(level))
    return mcp::refusal_result(fmt::format(fmt::runtime(texts.level), level), level);
  if (core::is_backup_file(real, snapshot)) return refuse(texts.backup);
  if (is_root_place(real, items)) return refuse(texts.root);
  // `real` refers into `place`, so the move has to come after its last use.
  return CheckedSource{std::move(*place), *entry, std::move(level)};
}

}  // namespace tarvo::tools_change::internal
