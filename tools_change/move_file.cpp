#include "tools_change/move_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "mcp/tool_arguments.h"
#include "platform/copy_rights.h"
#include "platform/dir_walk.h"
#include "platform/disk_changes.h"
#include "platform/opened_writes.h"
#include "platform/real_path.h"
#include "platform/safe_open.h"
#include "platform/system_error.h"
#include "tools_change/backups.h"
#include "tools_change/change_steps.h"
#include "files/file_errors.h"
#include "tools_change/folder_copy.h"
#include "tools_change/internal/placed_names.h"
#include "tools_change/internal/source_checks.h"
#include "tools_change/level_keys.h"

namespace tarvo::tools_change {
namespace {

constexpr internal::SourceTexts kTexts = {
    "Quelldatei liegt nicht in einem aktiven Tarvo-Ordner.",
    "Blockiert: Quelle '{}' (min. gruen).",
    "Verschieben verweigert: Dies ist eine Backup-Datei. Sie wird automatisch von Tarvo verwaltet.",
    "Root-Ordner duerfen nicht verschoben werden.",
    "Quelldatei/Ordner nicht gefunden: {}",
};
constexpr const char* kDestinationOutside = "Zielpfad liegt nicht in einem aktiven Tarvo-Ordner.";

mcp::ToolOutcome failed(std::string text) { return mcp::tool_error(mcp::RpcCode::kOperationFailed, std::move(text)); }

mcp::ToolOutcome refuse_target(const internal::Judgement& judged) {
  if (judged.verdict == internal::Verdict::kOutside) return mcp::refusal_result(kDestinationOutside);
  return mcp::refusal_result(fmt::format("Blockiert: Ziel '{}' (min. gruen).", judged.level), judged.level);
}

std::string exists_text(const std::string& to) {
  return fmt::format("Zielpfad existiert bereits: {}", core::shown_path(to));
}

// Why a folder is not copied, and whether that refuses the move or makes it fail.
struct Uncopyable {
  std::string text;
  core::CallEnd end = core::CallEnd::kRefused;
};

// A folder copy follows links. A link inside the moved folder that leads out of the
// active items or to a red place would bring that content in as a plain file (refused),
// and one that leads back up the tree would copy for ever (failed): such a tree is not
// copied. `opened` is the folder as reached through its descriptor, `written` as the
// user names it.
std::optional<Uncopyable> uncopyable_link(const std::string& opened, const std::string& written,
                                          const core::StateSnapshot& snapshot,
                                          std::vector<platform::FileIdentity>& on_path) {
  auto listing = platform::list_directory(opened);
  if (!listing) return std::nullopt;  // the copy itself reports it
  for (const platform::FileIdentity& seen : on_path) {
    if (seen == listing->identity)
      return Uncopyable{fmt::format("Verknuepfung {} fuehrt im Kreis", written), core::CallEnd::kFailed};
  }
  on_path.push_back(listing->identity);
  for (const platform::DirEntry& entry : listing->entries) {
    const std::string inner = opened + "/" + entry.name;
    const std::string named = written + "/" + entry.name;
    if (entry.is_link) {
      auto real = platform::real_location(inner);
      if (!real || !core::is_real_path_in_active_item(*real, snapshot.items))
        return Uncopyable{fmt::format("Verknuepfung {} fuehrt aus den freigegebenen Ordnern", named)};
      if (core::resolve_permission_at(named, *real, snapshot) == core::Level::kRed)
        return Uncopyable{fmt::format("Verknuepfung {} fuehrt zu einem geschuetzten Element (rot)", named)};
    }
    if (entry.kind == platform::EntryKind::kDirectory) {
      if (auto bad = uncopyable_link(inner, named, snapshot, on_path)) return bad;
    }
  }
  on_path.pop_back();
  return std::nullopt;
}

// What a move did on disk, and the answer when it did not end as a move.
struct DiskMove {
  core::DiskStep step = core::DiskStep::kDone;
  std::optional<mcp::ToolOutcome> answer;
};

DiskMove not_moved(mcp::ToolOutcome answer) { return {core::DiskStep::kUndone, std::move(answer)}; }
DiskMove partly_moved(mcp::ToolOutcome answer) { return {core::DiskStep::kPartly, std::move(answer)}; }

// The move by copying, when the rename failed (another file system).
DiskMove move_by_copy(const internal::CheckedSource& source, const std::string& from,
                      const platform::OpenedFile& to_folder, const std::string& to_name, const std::string& to,
                      const core::StateSnapshot& snapshot) {
  auto opened = platform::open_in(source.place.folder, source.place.name, platform::OpenFor::kReading);
  if (!opened) return not_moved(failed(files::explain_file_error("Lesen", opened.failure(), from)));
  // What the name leads to is judged like the name itself.
  if (!core::is_real_path_in_active_item(opened->real_path(), snapshot.items) ||
      !allows_move_rename_delete(core::stricter_level(
          source.level, core::resolve_permission_at(from, opened->real_path(), snapshot))))
    return not_moved(
        mcp::refusal_result(fmt::format("Blockiert: Quelle '{}' (min. gruen).", core::Level::kRed), core::Level::kRed));

  if (opened->kind() == platform::OpenedKind::kDirectory) {
    std::vector<platform::FileIdentity> on_path;
    if (auto bad = uncopyable_link(opened->descriptor_path(), from, snapshot, on_path))
      return not_moved(mcp::tool_error(mcp::RpcCode::kOperationFailed,
                                       fmt::format("Ordner kopieren fehlgeschlagen: {}", bad->text), bad->end));
    bool left = false;
    if (auto copied = copy_folder_recursive(*opened, from, to_folder, to_name, to, snapshot, &left); !copied) {
      // Something appeared at the destination meanwhile: it is never merged into.
      if (copied.error_kind() == ErrorKind::kExists) return not_moved(mcp::failure_result(exists_text(to)));
      const bool refused = copied.error_kind() == ErrorKind::kRefused;
      // What was copied goes again; where some of it stays, the answer says where each
      // part is.
      std::string text = fmt::format("Ordner kopieren fehlgeschlagen: {}", copied.error());
      if (left) {
        text += fmt::format(
            "\nNicht alles bereits Kopierte liess sich wieder entfernen: Teile davon liegen noch unter {}; das "
            "Original liegt vollstaendig unter {}.",
            to, from);
      }
      mcp::ToolOutcome answer = mcp::tool_error(mcp::RpcCode::kOperationFailed, std::move(text),
                                                refused ? core::CallEnd::kRefused : core::CallEnd::kFailed);
      return left ? partly_moved(std::move(answer)) : not_moved(std::move(answer));
    }
    if (auto removed = platform::remove_entry_in(source.place.folder, source.place.name))
      return partly_moved(failed(fmt::format("Quellordner loeschen fehlgeschlagen: {}", removed->text)));
    return {};
  }

  auto bytes = platform::read_opened_file(*opened);
  if (!bytes) return not_moved(failed(files::explain_file_error("Lesen", bytes.failure(), from)));
  // Written whole beside its name first: a failed write leaves nothing at the destination,
  // and a name taken meanwhile is never replaced. The moved file keeps its rights.
  if (auto written = platform::create_file_atomically_in(to_folder, to_name, *bytes,
                                                         platform::copy_rights_of(*opened, platform::CopyUse::kKept));
      !written) {
    if (written.error_kind() == ErrorKind::kExists) return not_moved(mcp::failure_result(exists_text(to)));
    return not_moved(failed(files::explain_file_error("Schreiben", written.failure(), to)));
  }
  if (auto removed = platform::remove_entry_in(source.place.folder, source.place.name))
    return partly_moved(failed(files::explain_file_error("Quelldatei loeschen", platform::system_error(removed->code), from)));
  return {};
}

}  // namespace

mcp::ToolOutcome handle_move_file(const mcp::CallRecord& call) {
  const mcp::CallTarget* named = call.target("path", "uri");
  if (named == nullptr) return mcp::tool_error(mcp::RpcCode::kInvalidParams, "Parameter 'path' oder 'uri' fehlt");
  const std::string& from = named->path;
  const mcp::CallTarget* destination = call.target("destination");
  if (destination == nullptr) return mcp::missing_argument("destination");
  const std::string& to = destination->path;
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  auto checked = internal::check_source(from, snapshot, kTexts);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&checked)) return std::move(*answer);
  const internal::CheckedSource& source = std::get<internal::CheckedSource>(checked);

  if (!core::is_in_active_item(to, snapshot.items)) return mcp::refusal_result(kDestinationOutside);
  const core::StoredLevel to_level = core::resolve_target_permission(to, snapshot);
  if (!allows_move_rename_delete(to_level))
    return mcp::refusal_result(fmt::format("Blockiert: Ziel '{}' (min. gruen).", to_level), to_level);
  const std::string from_normal = internal::trimmed_normal(from);
  const std::string to_normal = internal::trimmed_normal(to);
  const std::string exists = exists_text(to);
  if (to_normal == from_normal) return mcp::failure_result(exists);
  const std::string into_itself =
      fmt::format("Ein Ordner kann nicht in sich selbst verschoben werden: {}", core::shown_path(to));
  if (core::lies_at_or_below(to_normal, from_normal)) return mcp::failure_result(into_itself);
  const std::optional<std::string_view> to_folder_path = core::parent_folder(to_normal);
  const std::string to_name(core::last_name(to_normal));
  if (!to_folder_path || to_name.empty()) return failed("Konnte Elternverzeichnis nicht ermitteln");

  // The destination's folder is found and judged where it really lies; the move then
  // works on the two opened folders.
  if (auto place = internal::place_name(to); place && platform::entry_exists_in(place->folder, place->name))
    return mcp::failure_result(exists);
  auto planned = internal::plan_folder(*to_folder_path, snapshot);
  if (auto* judged = std::get_if<internal::Judgement>(&planned)) return refuse_target(*judged);
  if (auto* error = std::get_if<std::string>(&planned))
    return failed(fmt::format("Zielordner erstellen fehlgeschlagen: {}", *error));
  internal::PlannedFolder& plan = std::get<internal::PlannedFolder>(planned);
  const std::string to_real = core::join_below(plan.real_path, to_name);
  if (internal::Judgement judged = internal::judge_target(to, to_real, snapshot); judged.verdict != internal::Verdict::kAllowed)
    return refuse_target(judged);
  if (core::lies_at_or_below(to_real, source.place.real_path)) return mcp::failure_result(into_itself);
  if (plan.missing.empty() && platform::entry_exists_in(plan.base, to_name)) return mcp::failure_result(exists);

  // The levels, exclusions and backup records of the new place are written before the
  // item arrives there, and the old ones go only once it has left: a move that cannot be
  // recorded does not happen. The destination's missing folders are made only then, and
  // go again when nothing of the item reached them.
  DiskMove done;
  auto end = carry_around_move({from, source.place.real_path, to, to_real}, source.level, [&] {
    auto made = internal::make_planned_folder(std::move(plan));
    if (auto* error = std::get_if<std::string>(&made)) {
      done = not_moved(failed(fmt::format("Zielordner erstellen fehlgeschlagen: {}", *error)));
      return done.step;
    }
    internal::EnsuredFolder& ensured = std::get<internal::EnsuredFolder>(made);
    const platform::OpenedFile& to_folder = ensured.folder;
    if (auto rename_failed = platform::rename_in(source.place.folder, source.place.name, to_folder, to_name)) {
      // Something appeared at the destination meanwhile: it is never replaced or merged into.
      if (rename_failed->code == EEXIST || rename_failed->code == ENOTEMPTY) {
        done = not_moved(mcp::failure_result(exists));
      } else {
        done = move_by_copy(source, from, to_folder, to_name, to, snapshot);
      }
    }
    if (done.step == core::DiskStep::kUndone) internal::remove_made_folders(ensured.made);
    return done.step;
  });
  if (!end) return failed(fmt::format("Nicht verschoben: {}", end.error()));
  mcp::ToolOutcome answer =
      done.answer ? std::move(*done.answer) : mcp::text_result(fmt::format("Verschoben → {}", core::shown_path(to)));
  return with_records_left(std::move(answer), *end, from, to);
}

}  // namespace tarvo::tools_change
