#include "tools_change/rename_file.h"

#include <fmt/format.h>


#include "core/path_on_disk.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "mcp/tool_arguments.h"
#include "platform/disk_changes.h"
#include "platform/system_error.h"
#include "tools_change/backups.h"
#include "tools_change/change_steps.h"
#include "files/file_retry.h"
#include "tools_change/internal/placed_names.h"
#include "tools_change/internal/source_checks.h"
#include "tools_change/level_keys.h"

namespace tarvo::tools_change {
namespace {

constexpr internal::SourceTexts kTexts = {
    "Datei liegt nicht in einem aktiven Tarvo-Ordner.",
    "Blockiert: Berechtigung '{}' (min. gruen).",
    "Umbenennen verweigert: Dies ist eine Backup-Datei. Sie wird automatisch von Tarvo verwaltet.",
    "Root-Ordner duerfen nicht umbenannt werden.",
    "Datei/Ordner nicht gefunden: {}",
};

}  // namespace

mcp::ToolOutcome handle_rename_file(const mcp::CallRecord& call) {
  const mcp::CallTarget* named = call.target("path", "uri");
  if (named == nullptr) return mcp::tool_error(mcp::RpcCode::kInvalidParams, "Parameter 'path' oder 'uri' fehlt");
  const std::string& path = named->path;
  auto new_name = mcp::text_argument(call.arguments, "new_name");
  if (!new_name) return mcp::missing_argument("new_name");
  if (new_name->find_first_of("/\\") != std::string::npos)
    return mcp::failure_result(
        "'new_name' darf keine Pfad-Separatoren enthalten. Nur den neuen Dateinamen angeben (z.B. 'neuer_name.txt').");
  if (new_name->empty() || *new_name == "." || *new_name == "..") return mcp::failure_result("Ungueltiger Dateiname.");
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  auto checked = internal::check_source(path, snapshot, kTexts);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&checked)) return std::move(*answer);
  const internal::CheckedSource& source = std::get<internal::CheckedSource>(checked);

  const std::string normal = internal::trimmed_normal(path);
  // Spelled as the old path was: a folder part ending in "/" (an empty component the
  // normal form keeps) still gets its own "/" before the new name.
  const std::string folder(*core::parent_folder(normal));
  const std::string target = folder == "/" ? "/" + *new_name : folder + "/" + *new_name;
  // A name that stands there in another Unicode form counts as taken: the new name must be
  // reached afterwards by its spelling and by its NFC form alike. Only the item itself may
  // stand there under it (a rename that changes just the form).
  if (platform::entry_exists_in(source.place.folder, *new_name) ||
      core::name_taken_in(source.place.folder, *new_name, source.place.name))
    return mcp::failure_result(
        fmt::format("Eine Datei/Ordner mit dem Namen '{}' existiert bereits in diesem Verzeichnis.",
                    core::shown_path(*new_name)));
  // A new name must not take a place whose level is stricter (a protected name, a path the
  // user closed before it existed): the item would reach it with its own level.
  const std::string target_real = core::join_below(source.place.folder.real_path(), *new_name);
  internal::Judgement judged = internal::judge_target(target, target_real, snapshot);
  if (judged.verdict == internal::Verdict::kOutside) return mcp::refusal_result(kTexts.outside);
  if (judged.verdict == internal::Verdict::kLevel)
    return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. gruen).", judged.level), judged.level);

  // The levels, exclusions and backup records under the new name are written before the
  // rename and those under the old one go only after it: a rename that cannot be recorded
  // does not happen.
  Result<void> renamed;
  auto end = carry_around_move({path, source.place.real_path, target, target_real}, source.level, [&] {
    renamed = files::retry_file_operation("Umbenennen", path, [&]() -> Result<void> {
      if (auto failed = platform::rename_in(source.place.folder, source.place.name, source.place.folder, *new_name))
        return platform::system_error(failed->code);
      return {};
    });
    return renamed ? core::DiskStep::kDone : core::DiskStep::kUndone;
  });
  if (!end) return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Nicht umbenannt: {}", end.error()));
  const std::string old_name(core::last_name(normal));
  mcp::ToolOutcome answer =
      renamed ? mcp::ToolOutcome(mcp::text_result(
                    fmt::format("Umbenannt: '{}' → '{}'", core::shown_path(old_name.empty() ? path : old_name),
                                core::shown_path(*new_name))))
              : mcp::tool_error(mcp::RpcCode::kOperationFailed, renamed.error());
  return with_records_left(std::move(answer), *end, path, target);
}

}  // namespace tarvo::tools_change
