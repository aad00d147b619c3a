#include "tools_change/delete_decisions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/app_paths.h"
#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "platform/disk_changes.h"
#include "platform/log_line.h"
#include "platform/system_error.h"
#include "platform/files.h"
#include "platform/safe_open.h"
#include "platform/shared_log.h"
#include "platform/utf8.h"
#include "files/file_retry.h"
#include "tools_change/internal/delete_rules.h"
#include "tools_change/internal/local_clock.h"
#include "tools_change/cloud_delete.h"
#include "tools_change/pending_deletes.h"

namespace tarvo::tools_change {
namespace {

constexpr std::string_view kNotFound = "Loesch-Antrag nicht gefunden";
constexpr std::string_view kNoLongerShown =
    "Loeschen verweigert: {} ist nicht mehr der Eintrag, den der Antrag gezeigt hat (inzwischen ersetzt, "
    "veraendert oder anders befuellt). Der Antrag bleibt offen und kann abgelehnt werden.";
constexpr std::string_view kKeptAside = "Der vorgefundene Eintrag liegt jetzt unter einem verborgenen Namen: ";
constexpr std::string_view kUnrecorded =
    "Loeschen verweigert: Der Antrag fuer {} haelt nicht fest, welcher Eintrag gezeigt wurde (gestellt von einer "
    "aelteren Version). Bitte ablehnen; die KI kann ihn neu stellen.";

std::optional<PendingDeleteRequest> find_request(const std::vector<PendingDeleteRequest>& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const PendingDeleteRequest& r) { return r.id == id; });
  if (it == list.end()) return std::nullopt;
  return *it;
}

// Drops the first request with `id`; true when there was one.
Result<void> drop_request(const std::string& id, bool& dropped) {
  return change_pending_deletes([&](std::vector<PendingDeleteRequest>& list) -> Result<bool> {
    auto it = std::find_if(list.begin(), list.end(), [&](const PendingDeleteRequest& r) { return r.id == id; });
    dropped = it != list.end();
    if (dropped) list.erase(it);
    return dropped;
  });
}

// The rules of delete_file, judged now on the path as written and on where its entry
// really lies (`entry_real`: the opened folder's real path and the entry's name).
Result<void> judge_again(const std::string& path, const std::string& entry_real) {
  auto snapshot = core::cached_state_snapshot();
  if (!snapshot) return Error(snapshot.error());
  if (!core::is_in_active_item(path, snapshot->items) || !core::is_real_path_in_active_item(entry_real, snapshot->items))
    return Error(fmt::format("Loeschen verweigert: Datei nicht in aktivem Tarvo-Ordner: {}", path));
  const core::StoredLevel level = core::stricter_level(
      core::resolve_permission(path, *snapshot),
      core::resolve_permission_at(path, entry_real, *snapshot));
  if (!internal::level_allows_delete(level))
    return Error(fmt::format("Loeschen verweigert: {}", internal::level_refusal(level, path)));
  if (core::is_backup_file(path, *snapshot) || core::is_backup_file(entry_real, *snapshot)) return Error(std::string(internal::kBackupRefusal));
  if (core::is_shared_root(path, snapshot->items) || core::is_shared_root(entry_real, snapshot->items))
    return Error(std::string(internal::kRootRefusal));
  if (internal::is_system_file_name(path)) return Error(std::string(internal::kSystemFileRefusal));
  return {};
}

// The entry at the path must still be the one the request showed: an AI that moved a
// file into a filed empty folder, or renamed another file onto a filed name, must not get
// it deleted by the user's confirmation.
Result<void> still_shown(const PendingDeleteRequest& request, const platform::OpenedFile& folder,
                         std::string_view name) {
  if (!request.shown) return Error(fmt::format(kUnrecorded, request.path));
  auto now = platform::entry_fingerprint_in(folder, name);
  if (!now || *now != *request.shown) return Error(fmt::format(kNoLongerShown, request.path));
  return {};
}

// The path a request names on disk: one that is no UTF-8 was filed in the spelling the
// answers show (the list is JSON text) and is read back as its bytes, unless the filed
// text itself stands there. Either way the entry must still be the one the request showed.
std::string filed_path(const std::string& filed) {
  std::string bytes = core::percent_decode_bytes(filed);
  if (platform::is_valid_utf8(bytes) || platform::path_exists(filed)) return filed;
  return bytes;
}

// Removes the request's entry; success also when nothing stands there any more.
Result<void> remove_requested(const PendingDeleteRequest& request) {
  const std::string path = filed_path(request.path);
  const internal::PathParts parts = internal::split_last_component(path);
  if (parts.name.empty() || parts.name == "." || parts.name == "..")
    return Error(fmt::format("Pfad kann nicht geloescht werden: {}", path));
  auto folder = platform::open_file(parts.folder, platform::OpenFor::kReading);
  if (!folder) {
    if (folder.error_kind() == ErrorKind::kNotFound || folder.error_kind() == ErrorKind::kNotFolder) return {};
    return Error(fmt::format("Datei loeschen fehlgeschlagen: {}\nPfad: {}", folder.error(), path));
  }
  if (folder->kind() != platform::OpenedKind::kDirectory || !platform::entry_exists_in(*folder, parts.name)) return {};

  std::string entry_real = folder->real_path();
  if (entry_real.back() != '/') entry_real += '/';
  entry_real += parts.name;
  if (auto judged = judge_again(path, entry_real); !judged) return judged;
  if (auto same = still_shown(request, *folder, parts.name); !same) return same;

  const char* word = platform::is_directory(path) ? "Ordner loeschen" : "Datei loeschen";
  // Checked once more in the removal itself, on the entry taken aside: a file renamed
  // onto the path between the check above and the removal is put back, not removed.
  std::optional<std::string> differs;
  auto removed = files::retry_file_operation(word, path, [&]() -> Result<void> {
    platform::DiskStatus failed = platform::remove_entry_in_if_same(*folder, parts.name, *request.shown);
    // Gone meanwhile: what the user wanted has happened.
    if (!failed || failed->code == ENOENT) return {};
    if (failed->code == ESTALE) differs = fmt::format(kNoLongerShown, path);
    if (failed->code == EEXIST) {
      differs = fmt::format("{}\n{}{}", fmt::format(kNoLongerShown, path), kKeptAside, failed->kept_at);
    }
    if (differs) return {};
    return platform::system_error(failed->code);
  });
  if (differs) return Error(*differs);
  return removed;
}

}  // namespace

Result<void> append_delete_log(std::string_view path, std::string_view requester, bool deleted) {
  auto log = core::app_data_file("delete-log.txt");
  if (!log) return Error(fmt::format("Log: {}", log.error()));
  std::string stamp;
  if (auto now = internal::local_now()) {
    stamp = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", now->year, now->month, now->day, now->hour, now->minute,
                        now->second);
  }
  auto written = platform::append_line(
      *log, platform::escape_log_text(fmt::format("[{}] {} | {} | Antrag von: {}", stamp,
                                                  deleted ? "GELOESCHT" : "ABGELEHNT", path, requester)));
  if (!written) return Error(fmt::format("Log: {}", written.error()));
  return {};
}

Result<std::string> confirm_delete(const std::string& id) {
  auto list = load_pending_deletes();
  if (!list) return Error(list.error());
  std::optional<PendingDeleteRequest> request = find_request(*list, id);
  if (!request) return Error(std::string(kNotFound));

  auto removed = core::is_cloud_path(request->path) ? carry_out_cloud_delete(*request) : remove_requested(*request);
  if (!removed) return Error(removed.error());
  // Taken out under the lock only now: a removal may wait, and other processes file
  // requests meanwhile. Another window may have decided it in between; it is gone either way.
  bool dropped = false;
  if (auto saved = drop_request(id, dropped); !saved) return Error(saved.error());
  (void)append_delete_log(request->path, request->requester, true);
  return fmt::format("Datei geloescht: {}", request->path);
}

Result<std::string> reject_delete(const std::string& id) {
  std::optional<PendingDeleteRequest> request;
  auto saved = change_pending_deletes([&](std::vector<PendingDeleteRequest>& list) -> Result<bool> {
    auto it = std::find_if(list.begin(), list.end(), [&](const PendingDeleteRequest& r) { return r.id == id; });
    if (it == list.end()) return Error(std::string(kNotFound));
    request = *it;
    list.erase(it);
    return true;
  });
  if (!saved) return Error(saved.error());
  (void)append_delete_log(request->path, request->requester, false);
  return fmt::format("Loesch-Antrag abgelehnt: {}", request->path);
}

}  // namespace tarvo::tools_change
