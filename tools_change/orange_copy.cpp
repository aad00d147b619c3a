// open_orange_copy: an earlier copy judged and opened, or a new one written whole beside
// its name, recorded, and put in place.
#include "tools_change/orange_copy.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "core/app_paths.h"
#include "core/path_forms.h"
#include "core/path_on_disk.h"
#include "core/permission_store.h"
#include "core/shared_file.h"
#include "core/state_file.h"
#include "core/state_snapshot.h"
#include "core/stored_keys.h"
#include "core/unicode.h"
#include "files/file_errors.h"
#include "platform/opened_reads.h"
#include "platform/opened_writes.h"
#include "platform/safe_write.h"
#include "platform/system_error.h"

namespace tarvo::tools_change {
namespace {

CopyRefusal taken(const std::string& copy_path) {
  return CopyRefusal{fmt::format(
      "Kopie nicht erstellt: {} existiert bereits und ist keine Orange-Kopie. Benenne die Datei um oder verschiebe sie, "
      "dann erneut versuchen.",
      copy_path)};
}

CopyFailure failure(const Error& error, const std::string& copy_path) {
  return CopyFailure{files::explain_file_error("Kopie erstellen", error, copy_path), std::nullopt};
}

CopyFailure not_filled(const Error& error, const std::string& copy_path) {
  return CopyFailure{files::explain_file_error("Kopie erstellen", error, copy_path), error};
}

// A free name for a new copy, in its opened folder, judged.
struct FreeName {
  platform::OpenedFile folder;
  std::string name;
};

using Opening = std::variant<platform::OpenedFile, CopyRefusal, CopyFailure>;
using Found = std::variant<platform::OpenedFile, CopyRefusal, CopyFailure, FreeName>;

// An existing copy opened, or the free name a new one would take, judged by `snapshot`.
Found open_or_place(const std::string& copy_path, const core::StateSnapshot& snapshot) {
  // The answer to an existing name that is refused; nothing when the name is free.
  using Refused = std::optional<Found>;
  const auto not_a_copy = [&]() -> Refused { return taken(copy_path); };
  auto existing = core::open_shared_file_or<Refused>(
      copy_path, snapshot, platform::OpenFor::kReadingAndWriting,
      {not_a_copy, not_a_copy, [&](const core::SharedFileDenial& missing) -> Refused {
         // Anything there that cannot be opened for writing (a folder, no access) is no copy.
         if (missing.kind != ErrorKind::kNotFound) return failure(missing.failure(), copy_path);
         return std::nullopt;
       }});
  if (auto* opened = std::get_if<core::OpenedSharedFile>(&existing)) {
    // The copy's level is stored where the copy really lies; one an earlier version
    // stored under the copy's path as written counts too.
    if (opened->file.kind() != platform::OpenedKind::kFile || opened->level != core::Level::kGreen ||
        (!has_own_level(core::stored_key_form(copy_path, snapshot.items), core::Level::kGreen, snapshot.permissions) &&
         !has_own_level(copy_path, core::Level::kGreen, snapshot.permissions)))
      return taken(copy_path);
    return std::move(opened->file);
  }
  if (Refused& refused = std::get<Refused>(existing)) return std::move(*refused);

  const size_t slash = copy_path.rfind('/');
  const std::string folder_path = slash == std::string::npos ? "." : slash == 0 ? "/" : copy_path.substr(0, slash);
  const std::string name = slash == std::string::npos ? copy_path : copy_path.substr(slash + 1);
  auto folder = platform::open_file(folder_path, platform::OpenFor::kReading);
  if (!folder) return failure(folder.failure(), copy_path);
  const std::string real = folder->real_path() == "/" ? "/" + name : folder->real_path() + "/" + name;
  if (!core::is_real_path_in_active_item(real, snapshot.items) ||
      core::resolve_permission_at(copy_path, real, snapshot) == core::Level::kRed)
    return taken(copy_path);
  // A name standing there in another Unicode form is taken too: its NFC would reach that
  // entry rather than the copy.
  if (core::name_taken_in(*folder, name)) return taken(copy_path);
  return FreeName{std::move(*folder), name};
}

// Makes the new copy at `free`: written whole beside its name, its level recorded, then
// put under the name. Nothing when the name was taken meanwhile (the caller looks again).
std::optional<Opening> make_copy(const std::string& copy_path, const FreeName& free, const platform::CopyRights& rights,
                                 const NewCopyContent& content, const std::string& state_path) {
  Result<std::string_view> bytes = content();
  if (!bytes) return not_filled(bytes.failure(), copy_path);
  Result<platform::StagedFile> staged =
      platform::stage_file_in(free.folder, free.name, *bytes, platform::StagedName::kNewOnly, &rights);
  if (!staged) return not_filled(staged.failure(), copy_path);

  // The level stands before the copy takes its name and is taken back when it cannot. A
  // last write that fails leaves the level as first written, beside what it replaced:
  // the copy is recorded either way.
  core::StateEditTexts texts;
  texts.missing = "tarvo-state.json nicht gefunden";
  std::optional<Result<platform::FileIdentity>> placed;
  auto recorded = core::edit_state_around(
      state_path, [&](core::Json& state) { return core::store_path_level(state, copy_path, core::Level::kGreen); },
      [&] {
        placed.emplace(staged->put_in_place());
        return *placed ? core::DiskStep::kDone : core::DiskStep::kUndone;
      },
      texts);
  if (!recorded) {
    return CopyFailure{fmt::format("Kopie nicht eingetragen, nichts geschrieben: {}", recorded.error()), std::nullopt};
  }
  if (!*placed) {
    if (placed->error_kind() == ErrorKind::kExists) return std::nullopt;
    return not_filled(placed->failure(), copy_path);
  }
  auto copy = platform::open_entry_in(free.folder, free.name, platform::OpenFor::kReadingAndWriting);
  if (!copy) return failure(copy.failure(), copy_path);
  auto now = platform::opened_metadata(*copy);
  if (!now) return failure(now.failure(), copy_path);
  // Replaced the moment it was placed: that writer's file is not this call's copy.
  if (now->identity != **placed) return failure(Error(std::string(platform::kMovedWhileWriting)), copy_path);
  return Opening(std::move(*copy));
}

}  // namespace

bool has_own_level(std::string_view path, core::Level level, const core::PermissionMap& permissions) {
  const std::string normal = core::normalize_path(path);
  const std::string backslash = core::to_backslash_path(normal);
  const std::array<std::string, 6> spellings = {std::string(path), normal, backslash, core::to_lower(path),
                                                core::to_lower(normal), core::to_lower(backslash)};
  for (const std::string& key : spellings) {
    auto entry = permissions.find(key);
    if (entry != permissions.end() && entry->second == level) return true;
  }
  return false;
}

platform::CopyRights orange_copy_rights(const std::string& path, const core::StateSnapshot& snapshot) {
  auto opened = core::open_shared_file(path, snapshot, platform::OpenFor::kReading);
  if (auto* original = std::get_if<core::OpenedSharedFile>(&opened))
    return platform::copy_rights_of(original->file, platform::CopyUse::kChanged);
  return platform::CopyRights();
}

std::variant<platform::OpenedFile, CopyRefusal, CopyFailure> open_orange_copy(const std::string& copy_path,
                                                                             const core::StateSnapshot& snapshot,
                                                                             const platform::CopyRights& rights,
                                                                             const NewCopyContent& content,
                                                                             bool* created) {
  if (created) *created = false;
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return CopyFailure{fmt::format("Kopie nicht erstellt: {}", state_path.error()), std::nullopt};
  auto held = core::hold_state_writes(*state_path);
  if (!held) return CopyFailure{fmt::format("Kopie nicht erstellt: {}", held.error()), std::nullopt};

  // The new copy's content, asked at the first copy this call makes and kept for a second
  // try under the same name.
  std::optional<Result<std::string_view>> asked;
  const NewCopyContent content_once = [&]() -> Result<std::string_view> {
    if (!asked) asked.emplace(content());
    return *asked;
  };
  // A copy that another writer is filling (outside the hold, through a scratch file
  // renamed over it) can be missed between its two names and stand at the name when this
  // call places its own; the name is then looked at again, a few times.
  for (int looks = 3; looks > 0; --looks) {
    Found found = open_or_place(copy_path, snapshot);
    if (std::holds_alternative<CopyRefusal>(found)) {
      // Another process may have made the copy and recorded its green a moment ago, under
      // this same hold: judged by the records as they are now, that fresh copy is a copy,
      // not a file of the user's.
      Result<core::StateSnapshot> now = core::cached_state_snapshot();
      if (now) found = open_or_place(copy_path, *now);
    }
    if (auto* refusal = std::get_if<CopyRefusal>(&found)) return std::move(*refusal);
    if (auto* failed = std::get_if<CopyFailure>(&found)) return std::move(*failed);
    if (auto* copy = std::get_if<platform::OpenedFile>(&found)) {
      if (Result<void> stored = core::set_path_permission(copy_path, core::Level::kGreen); !stored) {
        return CopyFailure{fmt::format("Kopie nicht eingetragen, nichts geschrieben: {}", stored.error()), std::nullopt};
      }
      return std::move(*copy);
    }
    std::optional<Opening> made = make_copy(copy_path, std::get<FreeName>(found), rights, content_once, *state_path);
    if (!made) continue;
    if (created && std::holds_alternative<platform::OpenedFile>(*made)) *created = true;
    return std::move(*made);
  }
  return failure(platform::name_taken_error(), copy_path);
}

}  // namespace tarvo::tools_change
