#include "tools_change/copy_and_create.h"

#include <fmt/format.h>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "mcp/tool_arguments.h"
#include "platform/copy_rights.h"
#include "platform/opened_writes.h"
#include "tools_change/change_steps.h"
#include "tools_change/copy_names.h"
#include "files/file_errors.h"
#include "tools_change/internal/placed_names.h"
#include "tools_change/internal/source_checks.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change {
namespace {

mcp::ToolOutcome failed(std::string text) { return mcp::tool_error(mcp::RpcCode::kOperationFailed, std::move(text)); }


mcp::ToolOutcome copy_blocked(const core::StoredLevel& level) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange).", level), level);
}

}  // namespace

mcp::ToolOutcome handle_copy_file(const mcp::CallRecord& call) {
  const mcp::CallTarget* named = call.target("uri", "path");
  if (named == nullptr) return mcp::tool_error(mcp::RpcCode::kInvalidParams, "Parameter 'uri' oder 'path' fehlt");
  const std::string& path = named->path;
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  const core::StoredLevel written_level = core::resolve_permission(path, snapshot);
  if (core::is_red_or_yellow(written_level)) return copy_blocked(written_level);
  auto opened = core::open_shared_file_or<mcp::ToolOutcome>(
      path, snapshot, platform::OpenFor::kReading,
      {[] { return copy_blocked(core::Level::kRed); },
       [] { return mcp::refusal_result("Quelldatei liegt nicht in einem aktiven Tarvo-Ordner."); },
       [&](const core::SharedFileDenial&) {
         return mcp::failure_result(fmt::format("Quelldatei nicht gefunden: {}", core::shown_path(path)));
       }});
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  const core::OpenedSharedFile& source = std::get<core::OpenedSharedFile>(opened);
  if (core::is_red_or_yellow(source.level)) return copy_blocked(source.level);

  auto bytes = platform::read_opened_file(source.file);
  if (!bytes) return failed(files::explain_file_error("Lesen", bytes.failure(), path));
  const std::string copy_path = orange_copy_path(path);
  const platform::CopyRights rights = platform::copy_rights_of(source.file, platform::CopyUse::kChanged);
  bool created = false;
  auto target = open_orange_copy(
      copy_path, snapshot, rights, [&]() -> Result<std::string_view> { return std::string_view(*bytes); }, &created);
  if (auto* refusal = std::get_if<CopyRefusal>(&target)) return mcp::refusal_result(refusal->text);
  if (auto* failure = std::get_if<CopyFailure>(&target)) {
    return failed(failure->filling ? files::explain_file_error("Schreiben", *failure->filling, copy_path) : failure->text);
  }
  if (created) return mcp::text_result(fmt::format("Kopie: {}", core::shown_path(copy_path)));
  // An earlier copy is replaced whole or not at all, and takes the original's rights again.
  if (auto written = platform::replace_opened_file_atomically(std::get<platform::OpenedFile>(target), *bytes, &rights);
      !written)
    return failed(files::explain_file_error("Schreiben", written.failure(), copy_path));
  return mcp::text_result(fmt::format("Kopie: {}", core::shown_path(copy_path)));
}

mcp::ToolOutcome handle_create_directory(const mcp::CallRecord& call) {
  const mcp::CallTarget* target = call.target("path");
  if (target == nullptr) return mcp::missing_argument("path");
  const std::string& path = target->path;
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  if (!core::is_in_active_item(path, snapshot.items)) return mcp::outside_target_refusal(path);
  const core::StoredLevel level = core::resolve_target_permission(path, snapshot);
  if (!allows_move_rename_delete(level))
    return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. gruen). Pfad: {}", level, core::shown_path(path)), level);

  auto ensured = internal::ensure_folder(path, snapshot);
  if (auto* judged = std::get_if<internal::Judgement>(&ensured)) {
    if (judged->verdict == internal::Verdict::kOutside) return mcp::outside_target_refusal(path);
    return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. gruen). Pfad: {}", judged->level, core::shown_path(path)),
                               judged->level);
  }
  if (auto* error = std::get_if<std::string>(&ensured))
    return failed(fmt::format("Ordner konnte nicht erstellt werden: {}", *error));
  if (std::get<internal::EnsuredFolder>(ensured).existed)
    return mcp::text_result(fmt::format("📁 Ordner existiert bereits: {}", core::shown_path(path)));
  return mcp::text_result(fmt::format("✅ Ordner erstellt: {}", core::shown_path(path)));
}

}  // namespace tarvo::tools_change
