/*
 * Resolves where a name really lies, judges it against the state and makes missing folders.
 * ensure_folder joins two halves: plan_folder finds the nearest existing folder and judges the
 * final path without touching the disk's content, then make_planned_folder creates the missing
 * names one by one. Open folders are passed along as handles, so later steps work relative to
 * them. The list of made folders lets remove_made_folders undo the work.
 */
#include "tools_change/internal/placed_names.h"

#include <vector>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "tools_change/change_steps.h"

namespace tarvo::tools_change::internal {
namespace {

constexpr std::string_view kNoParent = "Konnte Elternverzeichnis nicht ermitteln";

}  // namespace

std::string trimmed_normal(std::string_view path) {
  std::string normal = core::folded_path_here(path);
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

Result<PlacedName> place_name(std::string_view path) {
  const std::string normal = trimmed_normal(path);
  const std::optional<std::string_view> folder_path = core::parent_folder(normal);
  const std::string name(core::last_name(normal));
  // Without a real last component there is no entry to place; this is reported as invalid, unlike
  // the not-found errors below.
  if (!folder_path || name.empty() || name == "." || name == "..") return Error(std::string(kNoParent), ErrorKind::kInvalid);
  auto folder = platform::open_file(std::string(*folder_path), platform::OpenFor::kReading);
  // The name cannot be reached: whatever the reason, it names nothing for the tools.
  if (!folder) return Error(folder.error(), ErrorKind::kNotFound);
  if (folder->kind() != platform::OpenedKind::kDirectory) return Error("Not a directory", ErrorKind::kNotFound);
  std::string real = core::join_below(folder->real_path(), name);
  return PlacedName{std::move(*folder), name, std::move(real)};
}

Judgement judge_target(std::string_view written, std::string_view real, const core::StateSnapshot& snapshot) {
  // Checked first, and the answer then carries an empty level, so callers must look at the verdict
  // before using it.
  if (!core::is_real_path_in_active_item(real, snapshot.items)) return {Verdict::kOutside, {}};
  // The path as written and the place it really leads to can have different levels; the stricter
  // one decides.
  const core::StoredLevel level =
      core::stricter_level(core::resolve_target_permission(written, snapshot),
                           core::resolve_permission_at(written, real, snapshot));
  if (!allows_move_rename_delete(level)) return {Verdict::kLevel, level};
  return {Verdict::kAllowed, level};
}

std::variant<PlannedFolder, Judgement, std::string> plan_folder(std::string_view path,
                                                                const core::StateSnapshot& snapshot) {
  const std::string normal = trimmed_normal(path);
  // Walk up to the nearest folder that exists; the names below it are made afterwards.
  std::vector<std::string> missing;
  std::string candidate = normal;
  std::optional<platform::OpenedFile> base;
  for (;;) {
    auto opened = platform::open_file(candidate, platform::OpenFor::kReading);
    if (opened) {
      // With no names missing yet, the requested path itself is something other than a folder;
      // otherwise an entry above it is.
      if (opened->kind() != platform::OpenedKind::kDirectory)
        return std::string(missing.empty() ? "File exists" : "Not a directory");
      base.emplace(std::move(*opened));
      break;
    }
    // Only a missing entry sends the search one folder up. Any other error, such as denied access,
    // ends it.
    if (opened.error_kind() != ErrorKind::kNotFound) return opened.error();
    std::optional<std::string_view> up = core::parent_folder(candidate);
    if (!up) return opened.error();
    missing.emplace_back(core::last_name(candidate));
    candidate = std::string(*up);
  }

  std::string real = base->real_path();
  // The names were collected from the deepest up, so they are read backwards: for "/a/b/c" with
  // only "/a" there, missing holds c, b and real grows to "/a/b/c". A base of "/" is dropped to
  // avoid a double slash.
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) real = (real == "/" ? "" : real) + "/" + *name;
  // Judged before anything is created, so a refusal leaves no folders behind.
  if (Judgement judged = judge_target(normal, real, snapshot); judged.verdict != Verdict::kAllowed) return judged;
  return PlannedFolder{std::move(*base), std::vector<std::string>(missing.rbegin(), missing.rend()), std::move(real)};
}

std::variant<EnsuredFolder, std::string> make_planned_folder(PlannedFolder plan) {
  // The second field is true when the whole path was there already.
  EnsuredFolder ensured{std::move(plan.base), plan.missing.empty(), {}};
  for (const std::string& name : plan.missing) {
    auto made = platform::create_folder_in(ensured.folder, name);
    if (!made) {
      remove_made_folders(ensured.made);
      return made.error();
    }
    // Taken right after creation, so a later removal can tell this folder from another one put
    // under the same name.
    auto as_made = platform::entry_fingerprint_in(ensured.folder, name);
    if (!as_made) {
      remove_made_folders(ensured.made);
      return as_made.error();
    }
    // The parent's handle moves into the list first, and only then does the new folder take its
    // place as the one to create in.
    ensured.made.push_back(MadeFolder{std::move(ensured.folder), name, *as_made});
    ensured.folder = std::move(*made);
  }
  return ensured;
}

std::variant<EnsuredFolder, Judgement, std::string> ensure_folder(std::string_view path,
                                                                  const core::StateSnapshot& snapshot) {
  auto planned = plan_folder(path, snapshot);
  if (auto* judged = std::get_if<Judgement>(&planned)) return *judged;
  if (auto* error = std::get_if<std::string>(&planned)) return std::move(*error);
  auto made = make_planned_folder(std::move(std::get<PlannedFolder>(planned)));
  if (auto* error = std::get_if<std::string>(&made)) return std::move(*error);
  return std::move(std::get<EnsuredFolder>(made));
}

void remove_made_folders(std::vector<MadeFolder>& made) {
  // Goes from the deepest folder upwards, because a folder can be removed only once it is empty.
  // When the loop ends early, the remaining entries stay in the list.
  while (!made.empty()) {
    const MadeFolder& last = made.back();
    if (platform::remove_entry_in_if_same(last.parent, last.name, last.as_made)) return;
    made.pop_back();
  }
}

}  // namespace tarvo::tools_change::internal
