#include "tools_change/orange_copy.h"

#include <fmt/format.h>

#include <array>
#include <optional>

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
#include "platform/disk_changes.h"
#include "platform/opened_reads.h"

namespace tarvo::tools_change {
namespace {

CopyRefusal taken(const std::string& copy_path) {
  return CopyRefusal{fmt::format(
      "Kopie nicht erstellt: {} existiert bereits und ist keine Orange-Kopie. Benenne die Datei um oder verschiebe sie, "
      "dann erneut versuchen.",
      copy_path)};
}

CopyFailure failure(const Error& error, const std::string& copy_path) {
  return CopyFailure{files::explain_file_error("Kopie erstellen", error, copy_path)};
}

// A copy this call made: where, so that it can go again.
struct MadeCopy {
  platform::OpenedFile folder;
  std::string name;
};

using Opening = std::variant<platform::OpenedFile, CopyRefusal, CopyFailure>;

// `looks`: how often a name found free but taken when the file is created is looked at
// again. A copy that another writer is filling (outside the hold, through a scratch file
// renamed over it) can be missed by the open between its two names and be there again
// when this call creates.
Opening open_or_make(const std::string& copy_path, const core::StateSnapshot& snapshot, std::optional<MadeCopy>& made,
                     int looks = 3) {
  // The answer to an existing name that is refused; nothing when the name is free.
  using Refused = std::optional<Opening>;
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
  auto file = platform::create_file_in(*folder, name);
  if (!file && file.error_kind() == ErrorKind::kExists && looks > 1) return open_or_make(copy_path, snapshot, made, looks - 1);
  if (!file) return failure(file.failure(), copy_path);
  made.emplace(MadeCopy{std::move(*folder), name});
  return std::move(*file);
}

// Removes the empty copy this call made, only when the name still holds that very file.
std::optional<std::string> remove_made_copy(const MadeCopy& made, const platform::OpenedFile& copy) {
  auto shown = platform::entry_fingerprint_in(made.folder, made.name);
  if (!shown) return shown.error();
  auto opened = platform::opened_metadata(copy);
  if (!opened) return opened.error();
  if (shown->device != opened->identity.device || shown->inode != opened->identity.inode) {
    return std::string("inzwischen durch eine andere Datei ersetzt");
  }
  if (platform::DiskStatus removed = platform::remove_entry_in_if_same(made.folder, made.name, *shown)) {
    return removed->text;
  }
  return std::nullopt;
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

std::variant<platform::OpenedFile, CopyRefusal, CopyFailure> open_orange_copy(const std::string& copy_path,
                                                                             const core::StateSnapshot& snapshot,
                                                                             bool* created) {
  if (created) *created = false;
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return CopyFailure{fmt::format("Kopie nicht erstellt: {}", state_path.error())};
  auto held = core::hold_state_writes(*state_path);
  if (!held) return CopyFailure{fmt::format("Kopie nicht erstellt: {}", held.error())};

  std::optional<MadeCopy> made;
  Opening opening = open_or_make(copy_path, snapshot, made);
  if (std::holds_alternative<CopyRefusal>(opening)) {
    // Another process may have made the copy and recorded its green a moment ago, under
    // this same hold: judged by the records as they are now, that fresh copy is a copy,
    // not a file of the user's.
    Result<core::StateSnapshot> now = core::cached_state_snapshot();
    if (now) opening = open_or_make(copy_path, *now, made);
  }
  auto* copy = std::get_if<platform::OpenedFile>(&opening);
  if (copy == nullptr) return opening;
  if (Result<void> stored = core::set_path_permission(copy_path, core::Level::kGreen); !stored) {
    std::string text = fmt::format("Kopie nicht eingetragen, nichts geschrieben: {}", stored.error());
    if (made) {
      if (std::optional<std::string> left = remove_made_copy(*made, *copy)) {
        text += fmt::format("\nDie leere Datei blieb stehen: {} ({})", copy_path, *left);
      }
    }
    return CopyFailure{std::move(text)};
  }
  if (created) *created = made.has_value();
  return opening;
}

}  // namespace tarvo::tools_change
