/*
 * Keeps the backup entries of the JSON state and answers questions about them. Two lookups scan
 * the recorded copies, and mark_of reads back the identity and digest stored for one. On the
 * writing side record_copy runs its steps inside one edit callback: the copy's level, then
 * map_copy, then register_root when a backup root is given. The steps share the state tree, and
 * the first error ends them. Paths that serve as keys use recorded_form, while folder lists are
 * matched through comparable, which ignores case.
 */
#include "tools_change/internal/backup_records.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_paths.h"
#include "core/path_forms.h"
#include "core/permission_store.h"
#include "core/resolver.h"
#include "core/state_file.h"
#include "core/state_records.h"
#include "core/stored_keys.h"
#include "core/unicode.h"
#include "platform/log_line.h"
#include "tools_change/backups.h"
#include "tools_change/internal/backup_paths.h"

namespace tarvo::tools_change::internal {
namespace {

constexpr std::string_view kMarksKey = "backup_marks";

// The shape mark_of reads back: device and inode must stay unsigned numbers and sha256 a string,
// or the mark counts as unreadable.
core::Json mark_json(const CopyMark& mark) {
  return {{"device", mark.identity.device}, {"inode", mark.identity.inode}, {"sha256", mark.sha256}};
}

// Paths in the state compared as one folder: normal form (a local path's "\" a character
// of a name, as on disk), lower case, no trailing "/".
std::string comparable(std::string_view path) {
  // For example "/Data/Backup/" and "/data/backup" compare equal. The result is only for
  // comparing; what gets stored keeps its case.
  std::string form = core::to_lower(core::normalize_path_here(path));
  while (form.size() > 1 && form.back() == '/') form.pop_back();
  // The size check in the loop keeps a lone "/" from becoming an empty string.
  return form;
}

// `wanted` must already have gone through comparable, since only the list's side is converted
// here. Entries that are not strings are passed over.
bool holds_path(const core::Json& list, std::string_view wanted) {
  for (const core::Json& entry : list) {
    if (entry.is_string() && comparable(entry.get<std::string>()) == wanted) return true;
  }
  return false;
}

// The same test for lists of objects such as "items"; an entry without a text "path" never
// matches, and `wanted` must again be in comparable form.
bool has_entry_with_path(const core::Json& list, std::string_view wanted) {
  for (const core::Json& entry : list) {
    const std::string* path = entry.is_object() ? core::json_text(entry, "path") : nullptr;
    if (path && comparable(*path) == wanted) return true;
  }
  return false;
}

}  // namespace

bool is_recorded_copy(std::string_view copy, const std::map<std::string, std::string>& backups) {
  // The map is keyed by the original, so finding a copy means going through the values. Only the
  // stored value is converted; `copy` is compared as passed.
  for (const auto& [key, value] : backups) {
    if (recorded_form(value) == copy) return true;
  }
  return false;
}

bool holds_recorded_copy(std::string_view root, const std::map<std::string, std::string>& backups) {
  // The added "/" keeps neighbours out: for the root "/d/Backup" the copy "/d/Backup/a.txt"
  // matches, "/d/Backup2/a.txt" does not.
  const std::string below = std::string(root) + "/";
  for (const auto& [key, value] : backups) {
    if (recorded_form(value).starts_with(below)) return true;
  }
  return false;
}

Result<std::optional<CopyMark>> mark_of(const core::Json& state, const std::string& copy) {
  const core::Json* marks = state.is_object() ? core::json_object(state, std::string(kMarksKey)) : nullptr;
  if (!marks) return std::optional<CopyMark>();
  // Looked up exactly as passed, so `copy` must be in recorded form, the key map_copy stores the
  // mark under.
  auto member = marks->find(copy);
  if (member == marks->end()) return std::optional<CopyMark>();
  const core::Json& mark = *member;
  const core::Json* device = mark.is_object() ? core::json_member(mark, "device") : nullptr;
  const core::Json* inode = mark.is_object() ? core::json_member(mark, "inode") : nullptr;
  const std::string* sha256 = mark.is_object() ? core::json_text(mark, "sha256") : nullptr;
  // A member that exists but lacks a field, or holds a negative or fractional number, is an error
  // and not an empty answer, so callers can tell a damaged mark from none.
  if (!device || !device->is_number_unsigned() || !inode || !inode->is_number_unsigned() || !sha256) {
    return Error("unlesbare Kennung");
  }
  return std::optional<CopyMark>(CopyMark{{device->get<uint64_t>(), inode->get<uint64_t>()}, *sha256});
}

namespace {

// "backups"[original] = copy and "backup_marks"[copy] = mark, in recorded form; a
// lower-cased key an earlier version wrote for this very copy gives way.
Result<void> map_copy(core::Json& state, const std::string& original, const std::string& copy, const CopyMark& mark) {
  const std::string key = recorded_form(original);
  const std::string value = recorded_form(copy);
  // Indexing inserts null for a missing member, which the next line turns into an object. A value
  // of another kind is refused before anything in it is touched.
  core::Json& backups = state["backups"];
  if (backups.is_null()) backups = core::Json::object();
  if (!backups.is_object()) return Error("\"backups\" in tarvo-state.json ist kein JSON-Objekt");
  const std::string legacy = core::to_lower(key);
  // For the key "/d/Bericht.txt" the entry "/d/bericht.txt" goes only if it names this same copy;
  // with another copy it belongs to a different file and stays. When the key is lower case
  // already, both are one entry and nothing is erased.
  if (const std::string* old = core::json_text(backups, legacy); legacy != key && old && recorded_form(*old) == value) {
    backups.erase(legacy);
  }
  backups[key] = value;
  core::Json& marks = state[std::string(kMarksKey)];
  if (marks.is_null()) marks = core::Json::object();
  // Marks of another kind are left untouched, and the mapping is still stored without an error.
  if (marks.is_object()) marks[value] = mark_json(mark);
  return {};
}

// The backup root made a shared folder in the tree; how many projects gained it, and
// whether anything changed at all.
struct Registration {
  // Set by a new item, a project that gained the path or a rewritten level, so it can be true
  // while projects is 0.
  bool changed = false;
  int projects = 0;
};
// Each step first checks whether its entry is there, so a second run on the same state adds
// nothing and reports changed as false.
Registration register_root(core::Json& state, const std::string& root, const std::string& teal_folder) {
  const std::string root_text = core::normalize_path_here(root);
  const std::string root_key = comparable(root_text);
  const std::string folder_key = comparable(teal_folder);
  const std::string leaf = leaf_of(root_text);
  // A root without a usable last component, such as "/", still needs a display name.
  const std::string name = leaf.empty() || leaf == "/" ? "Backup" : leaf;
  Registration done;
  const core::Json item = {{"name", name}, {"path", root_text}, {"kiActive", true}, {"type", "folder"}};
  core::Json* items = core::json_array(state, "items");
  bool added = false;
  // Without an array here a new one is put in place, which also gives the project loop below
  // something to walk.
  if (!items) {
    state["items"] = core::Json::array({item});
    added = true;
  } else if (!has_entry_with_path(*items, root_key)) {
    items->push_back(item);
    added = true;
  }
  if (added) {
    done.changed = true;
    // "root_folders" is looked at only when the item was new, and the list is never created here.
    core::Json* roots = core::json_array(state, "root_folders");
    if (roots && !has_entry_with_path(*roots, root_key)) {
      roots->push_back({{"name", name}, {"path", root_text}, {"kiActive", true}});
    }
  }
  for (core::Json& project : state["items"]) {
    if (!project.is_object() || core::json_text_or(project, "type") != "project") continue;
    core::Json* folders = core::json_array(project, "folderPaths");
    // A project gains the root only if it already lists the teal folder and does not yet list the
    // root. With "/Data/Teal" in its folderPaths and "/data/teal" as the teal folder it matches,
    // because both sides are compared in lower case.
    if (!folders || !holds_path(*folders, folder_key) || holds_path(*folders, root_key)) continue;
    folders->push_back(root_text);
    ++done.projects;
    done.changed = true;
  }
  // Without a "permissions" object no level is set here and none is created.
  if (core::Json* permissions = core::json_object(state, "permissions")) {
    const std::string key = core::to_nfc(root_text);
    const std::string* level = core::json_text(*permissions, key);
    const std::string backslash = core::to_backslash_path(key);
    // The same path may be stored under up to four spellings: as it is, in lower case, with
    // backslashes, and both. Some can coincide, which does no harm to the search below.
    const std::string others[] = {core::to_lower(key), backslash, core::to_lower(backslash)};
    // A level the user stored that is stricter than teal stays: the registration
    // never opens a folder further than the user did.
    std::optional<core::StoredLevel> strictest;
    // All spellings count, not just the exact key: teal under the key and red under the
    // lower-cased one give red, and then nothing is changed.
    for (const std::string& spelling : {key, others[0], others[1], others[2]}) {
      if (const std::string* stored = core::json_text(*permissions, spelling)) {
        const core::StoredLevel level_there = core::StoredLevel::from_text(*stored);
        strictest = strictest ? core::stricter_level(*strictest, level_there) : level_there;
      }
    }
    // The stricter of the stored level and teal is teal itself unless the stored one is stricter,
    // so any other answer means the user's level must stay.
    const bool stricter_stored = strictest && core::stricter_level(*strictest, core::Level::kTeal) != core::Level::kTeal;
    if (!stricter_stored && (!level || core::StoredLevel::from_text(*level) != core::Level::kTeal)) {
      // Clearing the other spellings leaves one entry for the root, so no differing level remains
      // under another one.
      for (const std::string& other : others) {
        if (other != key) permissions->erase(other);
      }
      (*permissions)[key] = std::string(core::level_text(core::Level::kTeal));
      done.changed = true;
    }
  }
  return done;
}

}  // namespace

Result<void> record_copy(const CopyRecord& record) {
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  // Declared outside the callback because the log lines are written only after the edit has
  // succeeded.
  std::optional<Registration> registered;
  core::StateEditTexts texts;
  texts.missing = "tarvo-state.json nicht gefunden";
  Result<void> written = core::edit_state_file(
      *state_path,
      [&](core::Json& state) -> Result<void> {
        // Cleared at the start of each run, so what gets logged comes from the last run alone.
        registered.reset();
        if (auto level = core::store_path_level(state, recorded_form(record.copy), core::Level::kTeal); !level) {
          return level;
        }
        if (auto mapped = map_copy(state, record.original, record.copy, record.mark); !mapped) return mapped;
        if (record.backup_root) registered = register_root(state, *record.backup_root, record.teal_folder);
        return {};
      },
      texts);
  if (!written) return written;
  // Empty outside folder mode, and then nothing is logged. With two projects gained, two project
  // lines come before the line naming the root.
  if (registered) {
    for (int i = 0; i < registered->projects; ++i) {
      platform::write_log_line("[TARVO BACKUP] Backup folder added to project\n");
    }
    if (registered->changed) {
      platform::write_log_line(
          fmt::format("[TARVO BACKUP] Backup folder registered: {}\n", core::normalize_path_here(*record.backup_root)));
    } else {
      platform::write_log_line("[TARVO BACKUP] Backup folder already fully registered, no update needed\n");
    }
  }
  return {};
}

}  // namespace tarvo::tools_change::internal
