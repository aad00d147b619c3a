// judge_local_path, write_to_target_checked and check_cloud_access.
#include "core/access_gates.h"

#include <fmt/format.h>

#include "core/backup_hook.h"
#include "core/cloud_paths.h"
#include "core/internal/resolver_forms.h"
#include "core/level_verdict.h"
#include "core/path_text.h"
#include "core/policy_checks.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"

namespace tarvo::core {
namespace {

constexpr int64_t kStateNotLoadable = code_value(RpcCode::kStateUnavailable);
constexpr int64_t kBlocked = code_value(RpcCode::kBlocked);

// A refusal of the checks below, told apart from a failed write by its kind.
Error refused(std::string text) { return Error(std::move(text), ErrorKind::kRefused); }

// The last component, closing "/"s passed over: what is created inside the parent folder.
std::string_view leaf_of(std::string_view path) { return last_name(without_trailing_slashes(path)); }

}  // namespace

LocalPathVerdict judge_local_path(std::string_view path, const StoredLevel& level, const StateSnapshot& snapshot) {
  if (level == Level::kRed) return LocalPathVerdict::kRed;
  if (!is_in_active_item(path, snapshot.items)) return LocalPathVerdict::kOutsideActiveItems;
  return LocalPathVerdict::kAllowed;
}

LocalPathVerdict judge_local_path(std::string_view path, const StateSnapshot& snapshot) {
  return judge_local_path(path, resolve_permission(path, snapshot), snapshot);
}

Result<std::string> write_to_target_checked(const std::string& target, std::string_view content,
                                            const StateSnapshot& snapshot, const std::optional<TeamPolicy>& policy) {
  const StoredLevel level = resolve_target_permission(target, snapshot);
  const std::string shown = shown_path(target);
  if (!allows_change(level)) {
    return refused(
        fmt::format("Blockiert: Ziel hat Berechtigung '{}' (noetig: gruen oder teal). Ziel: {}", level.text(), shown));
  }
  if (!is_in_active_item(target, snapshot.items)) {
    return refused(fmt::format("Ziel liegt nicht in einem aktiven Tarvo-Ordner: {}", shown));
  }
  if (is_backup_file(target, snapshot)) {
    return refused(fmt::format("Schreiben verweigert: Dies ist eine Backup-Datei. Ziel: {}", shown));
  }
  if (std::optional<RpcFailure> refusal = check_team_policy(policy, {target}, "create")) {
    return refused(refusal->message);
  }
  // A bare name's folder (the working folder) and the root are not checked here.
  if (std::optional<std::string_view> parent = parent_folder(without_trailing_slashes(target));
      parent && !platform::path_exists(std::string(*parent))) {
    return Error(fmt::format("Zielordner existiert nicht: {}", *parent));
  }

  // Opened before anything changes, and judged again on what was opened: a link swapped
  // after the checks above cannot lead the write anywhere else.
  // Should the target appear or vanish meanwhile, the create or the open below fails.
  std::optional<platform::OpenedFile> existing;
  std::optional<platform::OpenedFile> folder;
  std::string real;
  if (platform::path_exists(target)) {
    Result<platform::OpenedFile> opened = platform::open_file(target, platform::OpenFor::kReadingAndWriting);
    if (!opened) return Error(fmt::format("Schreibfehler: {}", opened.error()));
    existing.emplace(std::move(opened).value());
    real = existing->real_path();
  } else {
    // A new file: the folder is judged, and the file is created in it without following
    // any link of that name (a dangling link is refused, not followed).
    Result<platform::OpenedFile> opened = platform::open_file(std::string(parent_folder(without_trailing_slashes(target)).value_or(".")),
                                                            platform::OpenFor::kReading);
    if (!opened) return Error(fmt::format("Schreibfehler: {}", opened.error()));
    folder.emplace(std::move(opened).value());
    real = join_below(folder->real_path(), leaf_of(target));
  }
  const StoredLevel opened_level = resolve_permission_at(target, real, snapshot);
  if (!allows_change(opened_level)) {
    return refused(fmt::format("Blockiert: Ziel hat Berechtigung '{}' (noetig: gruen oder teal). Ziel: {}",
                               opened_level.text(), shown));
  }
  if (!is_real_path_in_active_item(real, snapshot.items)) {
    return refused(fmt::format("Ziel liegt nicht in einem aktiven Tarvo-Ordner: {}", shown));
  }

  std::string note;
  if (existing) {
    note = " [bestehende Datei ersetzt]";
    if (level == Level::kTeal || opened_level == Level::kTeal) {
      // Without the copy the user's only version would be gone: no backup, no write.
      Result<std::optional<std::string>> copy = backup_before_change(target, *existing, snapshot);
      if (!copy) {
        platform::write_log_line(fmt::format("[TARVO BACKUP] Fehler: {}\n", copy.error()));
        return Error(fmt::format("Backup fehlgeschlagen, Datei nicht ersetzt: {}. Ziel: {}", copy.error(), target));
      }
      if (*copy) note += fmt::format(" Backup: {}", **copy);
    }
    if (Result<void> written = platform::replace_opened_file_atomically(*existing, content); !written) {
      return Error(fmt::format("Schreibfehler: {}", written.error()));
    }
    return note;
  }

  if (Result<void> written = platform::create_file_atomically_in(*folder, leaf_of(target), content); !written) {
    return Error(fmt::format("Schreibfehler: {}", written.error()));
  }
  return note;
}

std::optional<CloudRefusal> check_cloud_access(const std::string& path, bool for_writing, const StateSnapshot* snapshot,
                                               std::string_view snapshot_error) {
  auto refused = [](RpcFailure failure) { return CloudRefusal{std::move(failure)}; };
  // The level below would be judged on the dotted text, the request sent for the folded one.
  if (cloud_path_has_dot_segment(path)) {
    return refused({code_value(RpcCode::kInvalidParams), cloud_dot_segment_refusal(path), CallEnd::kRefused});
  }
  if (snapshot == nullptr) return refused({kStateNotLoadable, std::string(snapshot_error)});

  // Judged in the widest form first, so every path that form refuses keeps its answer,
  // then in the exact one: a grant must hold in both, the first refusal counts.
  const bool forced_red =
      internal::forced_red_rule(path, internal::path_forms(path), *snapshot) != RedReason::kNone;
  const internal::CloudFormLevels levels = forced_red ? internal::CloudFormLevels{Level::kRed, Level::kRed}
                                                      : internal::cloud_form_levels(path, *snapshot);
  for (const internal::CloudForm form : internal::kCloudForms) {
    const StoredLevel& level = levels.in(form);
    if (!allows_copy(level) && level != Level::kYellow) {
      return refused({kBlocked, fmt::format("Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in "
                                            "Tarvo hinzufuegen: {}",
                                            path)});
    }
    // A level stays stored when the user switches the share off, and a key may outlive its
    // item: neither opens a path that no active share holds, as for a local one.
    if (!internal::in_active_cloud_item(path, snapshot->items, form)) {
      return CloudRefusal{{kBlocked, "Datei nicht in aktivem Tarvo-Ordner."}, true};
    }
    if (level == Level::kYellow) {
      return refused({kBlocked, fmt::format("Kein Zugriff: Ordner freigegeben, aber keine Berechtigung fuer diesen "
                                            "Pfad: {}",
                                            path)});
    }
    if (for_writing && level == Level::kOrange) {
      return refused({kBlocked, fmt::format("Nur-Lesen. Schreiben nicht erlaubt fuer: {}", path)});
    }
  }
  return std::nullopt;
}

bool is_listed_cloud_entry(std::string_view path, const StateSnapshot& snapshot) {
  return !is_excluded_path(path, snapshot) && is_in_active_item(path, snapshot.items);
}

}  // namespace tarvo::core
