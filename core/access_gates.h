// The gates that sit on the resolver: judge_local_path, the one check before a local file
// is read by a tool or served as a resource; write_to_target_checked, the single gate and
// writer for files that the image tools create or replace, and check_cloud_access, the
// gate of every tool call on a cloud path. Their refusals are values: an error text for
// the image tools to answer with "⚠ ", an RpcFailure for the dispatcher to answer as a
// JSON-RPC error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/rpc_failure.h"
#include "core/state_records.h"
#include "core/team_policy.h"
#include "platform/result.h"

namespace tarvo::core {

// Writes `content` to `target` after these checks, in this order; the first that fails is
// the result and nothing is written:
//   1. resolve_target_permission L must be "green" or "teal", else
//      "Blockiert: Ziel hat Berechtigung '{L}' (noetig: gruen oder teal). Ziel: {target}";
//   2. is_in_active_item (which also refuses a target that a link leads out of every
//      active item), else "Ziel liegt nicht in einem aktiven Tarvo-Ordner: {target}";
//   3. not a backup copy of `snapshot`, else "Schreiben verweigert: Dies ist eine Backup-Datei. Ziel: {target}";
//   4. check_team_policy(policy, {target}, "create") permits (`policy`: the one in force
//      for the request), else the refusal's message;
//   5. the target's parent folder exists, else "Zielordner existiert nicht: {parent}";
//   6. the target is opened (platform/safe_open.h) before anything changes: an existing
//      file for writing, else its folder; what was opened is judged again with
//      resolve_permission_at on its real path (the new file's: the folder's real path and
//      the name), which must be "green" or "teal" (the step-1 text with that level), and
//      the real path must lie in an active item (the step-2 text). A failed open:
//      "Schreibfehler: {}" with the system's text;
//   7. when the target exists and either level is "teal", backup_before_change of the
//      file opened in step 6 (never the path again); when
//      that fails, "[TARVO BACKUP] Fehler: {}" goes to standard error and the result is
//      "Backup fehlgeschlagen, Datei nicht ersetzt: {error}. Ziel: {target}";
//   8. the write through what was opened (platform/opened_writes.h): an existing file is
//      replaced whole through a scratch file in its real folder, so a failed write leaves
//      it as it was; a new one is created in the opened folder, never through a link of
//      that name (a dangling link, or a file another writer has just made, gives
//      "Schreibfehler: " and platform::name_taken_error's text). "Schreibfehler: {}"
//      with the system's text.
// The refusals of steps 1 to 4 and 6 carry ErrorKind::kRefused, the other errors their own.
// On success the note for the caller's answer: "" for a new file; " [bestehende Datei
// ersetzt]" for a replaced one, followed by " Backup: {copy}" when a copy was made.
// What the check before reading a local file found, in this order: the level is "red";
// the path lies in no shared item whose AI switch is on (is_in_active_item); else allowed.
// Callers word the refusal themselves (the tools as "⚠ " text items, resources/read as
// errors).
enum class LocalPathVerdict { kAllowed, kRed, kOutsideActiveItems };

// `level` is the path's level in `snapshot` when the caller has resolved it already.
LocalPathVerdict judge_local_path(std::string_view path, const StoredLevel& level, const StateSnapshot& snapshot);
// The same, resolving the level (resolve_permission) first.
LocalPathVerdict judge_local_path(std::string_view path, const StateSnapshot& snapshot);

Result<std::string> write_to_target_checked(const std::string& target, std::string_view content,
                                            const StateSnapshot& snapshot, const std::optional<TeamPolicy>& policy);

// A refusal of check_cloud_access. `outside` marks the refusal of a path that its level
// allows but that lies in no shared item whose AI switch is on: each tool words that one
// as it words a local path outside the shares; `failure` is then delete_file's answer.
struct CloudRefusal {
  RpcFailure failure;
  bool outside = false;
};

// The gate for a tool call on a cloud path, judged on the request's snapshot (`snapshot`
// null when the state could not be loaded, `snapshot_error` then the loader's text): the
// path's level (resolve_permission, so protected names, excluded paths and backup copies
// stay "red" on cloud paths too) must allow the access and the path must lie in an active
// shared item (is_in_active_item), as a local path must, each in both of the forms a cloud
// path is judged in (core/cloud_paths.h). Nothing when access is allowed: reading with
// "orange", "teal" or "green", writing with "teal" or "green", inside an active item.
// Otherwise, the first that applies:
//   - before anything is judged: -32602 "Cloud-Pfad mit '.' oder '..' als Pfadteil
//     nicht erlaubt: {path}" for a path with a "." or ".." segment
//     (cloud_path_has_dot_segment), which ends the call refused (CallEnd::kRefused);
//   - -32000 with the loader's text when there is no snapshot;
// then the following, in the widest form and then in the exact form, each with the level
// of that form:
//   - -32003 "Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo
//     hinzufuegen: {path}" for "red", and for a level text that is none of the five;
//   - outside: -32003 "Datei nicht in aktivem Tarvo-Ordner." for a path in no active item
//     (the item's switch is off, or no item holds it any more);
//   - -32003 "Kein Zugriff: Ordner freigegeben, aber keine Berechtigung fuer diesen Pfad:
//     {path}" for "yellow" (inside a shared cloud folder, but nothing granted);
//   - -32003 "Nur-Lesen. Schreiben nicht erlaubt fuer: {path}" when writing with "orange".
// So a spelling that only the widest form takes for a granted name is refused in the
// exact one: "dropbox://Docs/Straße" beside a green "dropbox://Docs/Strasse" in a share
// without a level of its own is "yellow" there.
std::optional<CloudRefusal> check_cloud_access(const std::string& path, bool for_writing, const StateSnapshot* snapshot,
                                               std::string_view snapshot_error);

// True when a child that the listing of a cloud folder found may be named, by its cloud
// path: it is not excluded (is_excluded_path) and lies in an active shared item
// (is_in_active_item), as the local listing names only what the visible-files walk
// visits. A red child is named: a listing shows what is closed as well.
bool is_listed_cloud_entry(std::string_view path, const StateSnapshot& snapshot);

}  // namespace tarvo::core
