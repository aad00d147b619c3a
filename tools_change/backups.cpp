// make_backup_copy, backup_before_change and restore_from_backup.
#include "tools_change/backups.h"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "core/app_paths.h"
#include "core/json.h"
#include "core/path_forms.h"
#include "core/permission_store.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/state_file.h"
#include "core/state_snapshot.h"
#include "core/unicode.h"
#include "platform/disk_changes.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/opened_reads.h"
#include "platform/safe_open.h"
#include "platform/safe_write.h"
#include "tools_change/content_bytes.h"
#include "tools_change/copy_names.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change {
namespace {

constexpr std::string_view kBackupSuffix = "_Backup";
constexpr std::string_view kMarksKey = "backup_marks";

std::vector<std::string> split_components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    parts.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// The folder part of a path as written: "/" for a name right below the root, "." for a
// bare name.
std::string parent_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string leaf_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string join(std::string_view folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  return std::string(folder) + (folder.back() == '/' ? "" : "/") + std::string(name);
}

// Where a backup goes: the text it is known by, and the way to it that is walked on disk
// (the anchor folder is opened following links, the levels below it never).
struct BackupPlace {
  std::string path;
  std::string anchor;
  std::vector<std::string> folders;
  std::string name;
  std::optional<std::string> teal_folder;  // folder mode: the teal ancestor
};

std::optional<BackupPlace> folder_mode_place(std::string_view normal, std::string_view folder) {
  std::optional<std::string> root = backup_root_of(folder);
  if (!root || normal.size() <= folder.size()) return std::nullopt;
  std::string_view rest = normal.substr(folder.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;

  BackupPlace place;
  place.anchor = parent_of(folder);
  place.folders.push_back(leaf_of(*root));
  std::vector<std::string> parts = split_components(rest);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!parts[i].empty()) place.folders.push_back(parts[i] + std::string(kBackupSuffix));
  }
  place.name = backup_file_name(parts.back());
  place.path = *root;
  for (size_t i = 1; i < place.folders.size(); ++i) place.path = join(place.path, place.folders[i]);
  place.path = join(place.path, place.name);
  place.teal_folder = std::string(folder);
  return place;
}

// The teal source of a path: file mode (its own entry), folder mode (the nearest
// ancestor's entry, the root last), or none.
struct TealSource {
  std::string normal;
  std::optional<std::string> folder;  // set: folder mode
};

std::optional<TealSource> find_teal_source(std::string_view path, const core::PermissionMap& permissions) {
  TealSource source{core::normalize_path(path), std::nullopt};
  if (has_own_level(source.normal, core::kLevelTeal, permissions)) return source;
  const std::vector<std::string> parts = split_components(source.normal);
  std::string ancestor;
  for (size_t k = parts.size() - 1; k >= 1; --k) {
    ancestor.clear();
    for (size_t i = 0; i < k; ++i) ancestor += (i ? "/" : "") + parts[i];
    if (ancestor.empty() && !source.normal.empty() && source.normal.front() == '/') ancestor = "/";
    if (!ancestor.empty() && has_own_level(ancestor, core::kLevelTeal, permissions)) {
      source.folder = ancestor;
      return source;
    }
  }
  return std::nullopt;
}

// The form a copy and its original are recorded in: the normal form without empty
// levels, so that "S//a.txt" and "S/a.txt", which the system opens as one file, are one
// original with one copy, and the copy is known as a copy by its plain spelling too.
std::string recorded_form(std::string_view path) {
  std::string form = core::normalize_path(path);
  std::string out;
  for (char c : form) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

bool names_nothing(const core::SharedFileDenial& denial) {
  return denial.reason == core::SharedFileRefusal::kMissing &&
         (denial.kind == ErrorKind::kNotFound || denial.kind == ErrorKind::kNotFolder);
}

// Whether `copy` (recorded form) is recorded as a copy in "backups", compared exactly: a
// file that only carries a copy's name, or a case variant of one, is the user's own.
bool is_recorded_copy(std::string_view copy, const std::map<std::string, std::string>& backups) {
  for (const auto& [key, value] : backups) {
    if (recorded_form(value) == copy) return true;
  }
  return false;
}

// Whether a recorded copy lies below the folder `root` (recorded form): then that folder
// is a backup folder this system made.
bool holds_recorded_copy(std::string_view root, const std::map<std::string, std::string>& backups) {
  const std::string below = std::string(root) + "/";
  for (const auto& [key, value] : backups) {
    if (recorded_form(value).starts_with(below)) return true;
  }
  return false;
}

// What a copy was when it was written: which file, and the digest of its bytes.
struct CopyMark {
  platform::FileIdentity identity;
  std::string sha256;
};

core::Json mark_json(const CopyMark& mark) {
  return {{"device", mark.identity.device}, {"inode", mark.identity.inode}, {"sha256", mark.sha256}};
}

// The mark of `copy` in a state tree: nothing when "backup_marks" or the member is
// missing (a copy recorded before copies were marked); an error for a malformed one,
// which matches no file.
Result<std::optional<CopyMark>> mark_of(const core::Json& state, const std::string& copy) {
  const core::Json* marks = state.is_object() ? core::json_object(state, std::string(kMarksKey)) : nullptr;
  if (!marks) return std::optional<CopyMark>();
  auto member = marks->find(copy);
  if (member == marks->end()) return std::optional<CopyMark>();
  const core::Json& mark = *member;
  const core::Json* device = mark.is_object() ? core::json_member(mark, "device") : nullptr;
  const core::Json* inode = mark.is_object() ? core::json_member(mark, "inode") : nullptr;
  const std::string* sha256 = mark.is_object() ? core::json_text(mark, "sha256") : nullptr;
  if (!device || !device->is_number_unsigned() || !inode || !inode->is_number_unsigned() || !sha256) {
    return Error("unlesbare Kennung");
  }
  return std::optional<CopyMark>(CopyMark{{device->get<uint64_t>(), inode->get<uint64_t>()}, *sha256});
}

// The mapping original -> copy in "backups", under the original's recorded form as it is
// spelled (on this system "Bericht.txt" and "bericht.txt" are two files), and the copy's
// mark in "backup_marks". A lower-cased key that an earlier version wrote for this very
// copy gives way to the new one. A "backups" of another kind is left alone.
Result<void> record_mapping(const std::string& original, const std::string& copy, const CopyMark& mark) {
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  const std::string key = recorded_form(original);
  const std::string value = recorded_form(copy);
  core::StateEditTexts texts;
  texts.missing = "tarvo-state.json nicht gefunden";
  return core::edit_state_file(
      *state_path,
      [&](core::Json& state) -> Result<void> {
        core::Json& backups = state["backups"];
        if (backups.is_null()) backups = core::Json::object();
        if (!backups.is_object()) return Error("\"backups\" in tarvo-state.json ist kein JSON-Objekt");
        const std::string legacy = core::to_lower(key);
        if (const std::string* old = core::json_text(backups, legacy);
            legacy != key && old && recorded_form(*old) == value) {
          backups.erase(legacy);
        }
        backups[key] = value;
        core::Json& marks = state[std::string(kMarksKey)];
        if (marks.is_null()) marks = core::Json::object();
        if (marks.is_object()) marks[value] = mark_json(mark);
        return {};
      },
      texts);
}

// Paths in the state compared as one folder: normal form, lower case, no trailing "/".
std::string comparable(std::string_view path) {
  std::string form = core::to_lower(core::normalize_path(path));
  while (form.size() > 1 && form.back() == '/') form.pop_back();
  return form;
}

bool holds_path(const core::Json& list, std::string_view wanted) {
  for (const core::Json& entry : list) {
    if (entry.is_string() && comparable(entry.get<std::string>()) == wanted) return true;
  }
  return false;
}

bool has_entry_with_path(const core::Json& list, std::string_view wanted) {
  for (const core::Json& entry : list) {
    const std::string* path = entry.is_object() ? core::json_text(entry, "path") : nullptr;
    if (path && comparable(*path) == wanted) return true;
  }
  return false;
}

// Makes the backup root of the teal folder a shared folder: an item (and a root folder
// where that list exists), a path of every project holding the teal folder, and the level
// "teal" under its one stored spelling. Linux paths keep their "/" separators.
Result<void> register_backup_root(const std::string& root, const std::string& teal_folder) {
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  const std::string root_text = core::normalize_path(root);
  const std::string root_key = comparable(root_text);
  const std::string folder_key = comparable(teal_folder);
  const std::string leaf = leaf_of(root_text);
  const std::string name = leaf.empty() || leaf == "/" ? "Backup" : leaf;

  core::StateEditTexts texts;
  texts.missing = "tarvo-state.json nicht gefunden";
  // A registration that finds everything in place writes nothing.
  Result<core::StateEdit> edited = core::update_state_file(
      *state_path,
      [&](core::Json& state) -> Result<core::StateEdit> {
        bool changed = false;
        const core::Json item = {{"name", name}, {"path", root_text}, {"kiActive", true}, {"type", "folder"}};
        core::Json* items = core::json_array(state, "items");
        bool added = false;
        if (!items) {
          state["items"] = core::Json::array({item});
          added = true;
        } else if (!has_entry_with_path(*items, root_key)) {
          items->push_back(item);
          added = true;
        }
        if (added) {
          changed = true;
          core::Json* roots = core::json_array(state, "root_folders");
          if (roots && !has_entry_with_path(*roots, root_key)) {
            roots->push_back({{"name", name}, {"path", root_text}, {"kiActive", true}});
          }
        }
        for (core::Json& project : state["items"]) {
          if (!project.is_object() || core::json_text_or(project, "type") != "project") continue;
          core::Json* folders = core::json_array(project, "folderPaths");
          if (!folders || !holds_path(*folders, folder_key) || holds_path(*folders, root_key)) continue;
          folders->push_back(root_text);
          platform::write_log_line("[TARVO BACKUP] Backup folder added to project\n");
          changed = true;
        }
        if (core::Json* permissions = core::json_object(state, "permissions")) {
          const std::string key = core::to_nfc(root_text);
          const std::string* level = core::json_text(*permissions, key);
          const std::string backslash = core::to_backslash_path(key);
          const std::string others[] = {core::to_lower(key), backslash, core::to_lower(backslash)};
          // A level the user stored that is stricter than teal stays: the registration
          // never opens a folder further than the user did.
          std::optional<std::string> strictest;
          for (const std::string& spelling : {key, others[0], others[1], others[2]}) {
            if (const std::string* stored = core::json_text(*permissions, spelling)) {
              strictest = strictest ? core::stricter_level(*strictest, *stored) : *stored;
            }
          }
          const bool stricter_stored = strictest && core::stricter_level(*strictest, core::kLevelTeal) != core::kLevelTeal;
          if (!stricter_stored && (!level || *level != core::kLevelTeal)) {
            for (const std::string& other : others) {
              if (other != key) permissions->erase(other);
            }
            (*permissions)[key] = core::kLevelTeal;
            changed = true;
          }
        }
        return changed ? core::StateEdit::kChanged : core::StateEdit::kUnchanged;
      },
      texts);
  if (!edited) return edited.failure();
  if (*edited == core::StateEdit::kUnchanged) {
    platform::write_log_line("[TARVO BACKUP] Backup folder already fully registered, no update needed\n");
    return {};
  }
  platform::write_log_line(fmt::format("[TARVO BACKUP] Backup folder registered: {}\n", root_text));
  return {};
}

// Opens the backup folder `root` (its last component inside the opened `anchor`), never
// through a link: a new one is made here; an existing one only when it already holds a
// recorded copy, so a folder of the user's that merely carries the name (a red one, or
// one never shared) is neither written into nor shared by the registration. A folder
// made here that then gets no copy is removed again, or it would block every later copy.
struct BackupRoot {
  platform::OpenedFile folder;
  bool made = false;  // made by this call: removed again when the copy fails
};
Result<BackupRoot> open_backup_root(const platform::OpenedFile& anchor, const std::string& root,
                                    const std::map<std::string, std::string>& backups) {
  const std::string name = leaf_of(root);
  const auto taken = [&] {
    return Error(fmt::format("Backup-Ordner erstellen: {} existiert bereits und ist kein Backup-Ordner. Benenne den "
                             "Ordner um oder verschiebe ihn, dann erneut versuchen.",
                             root));
  };
  Result<platform::OpenedFile> found = platform::open_entry_in(anchor, name, platform::OpenFor::kReading);
  if (found) {
    if (found->kind() != platform::OpenedKind::kDirectory || !holds_recorded_copy(recorded_form(root), backups)) {
      return taken();
    }
    return BackupRoot{std::move(*found), false};
  }
  if (found.error_kind() != ErrorKind::kNotFound) {
    // A link of that name is somebody else's, whatever it leads to (open_entry_in refuses
    // it as kInvalid; the name itself is always a fit one here).
    if (found.error_kind() == ErrorKind::kInvalid) return taken();
    return Error(fmt::format("Backup-Ordner erstellen: {}", found.error()));
  }
  Result<platform::OpenedFile> made = platform::create_folder_in(anchor, name);
  if (!made && made.error_kind() == ErrorKind::kExists) return taken();
  if (!made) return Error(fmt::format("Backup-Ordner erstellen: {}", made.error()));
  return BackupRoot{std::move(*made), true};
}

// A copy of the snapshot's items with every AI switch on: the restore is the user's own
// act, so any shared item counts as the share, active or not.
std::vector<core::SharedItem> all_items_on(std::vector<core::SharedItem> items) {
  for (core::SharedItem& item : items) item.kiActive = true;
  return items;
}

}  // namespace

std::string backup_file_name(std::string_view name) {
  return orange_copy_path(leaf_of(name), kBackupSuffix);
}

std::string file_mode_backup_path(std::string_view path) { return orange_copy_path(path, kBackupSuffix); }

std::optional<std::string> backup_root_of(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  const std::string name = leaf_of(folder);
  if (folder.empty() || folder == "/" || name.empty() || name == "." || name == "..") return std::nullopt;
  const size_t slash = folder.rfind('/');
  const std::string parent = slash == std::string_view::npos ? "" : slash == 0 ? "/" : std::string(folder.substr(0, slash));
  return join(parent, name + std::string(kBackupSuffix));
}

std::optional<std::string> folder_mode_backup_path(std::string_view normal, std::string_view folder) {
  std::optional<BackupPlace> place = folder_mode_place(normal, folder);
  if (!place) return std::nullopt;
  return place->path;
}

Result<std::optional<std::string>> make_backup_copy(const std::string& path, const core::StateSnapshot& snapshot,
                                                    std::optional<std::string_view> content,
                                                    const platform::OpenedFile* opened) {
  using Copy = std::optional<std::string>;
  if (core::is_backup_file(path, snapshot) || core::is_backup_file(recorded_form(path), snapshot)) return Copy();

  std::optional<TealSource> source = find_teal_source(path, snapshot.permissions);
  // The file the change holds is the one copied; only a caller without one has it opened
  // here, and a path that leads nowhere has no original to keep.
  std::optional<core::OpenedSharedFile> own;
  if (!opened) {
    if (!source && !platform::path_exists(path)) return Copy();
    auto reached = core::open_shared_file(path, snapshot, platform::OpenFor::kReading);
    if (const auto* denial = std::get_if<core::SharedFileDenial>(&reached)) {
      if (!platform::path_exists(path) ||
          names_nothing(*denial)) {
        return Copy();
      }
      if (!source) return Copy();
      auto refused = [&] { return Error(fmt::format("Backup lesen: Zugriff verweigert: {}", path)); };
      return core::answer_denial<Error>(*denial, {refused, refused, [](const core::SharedFileDenial& missing) {
                                                   return Error(fmt::format("Backup lesen: {}", missing.detail));
                                                 }});
    }
    own.emplace(std::move(std::get<core::OpenedSharedFile>(reached)));
    opened = &own->file;
  }
  const platform::OpenedFile& original = *opened;

  // Written where the path as given puts it; a link leading into a teal folder from a
  // place without a level is backed up by where it leads.
  std::string named = path;
  if (!source) {
    source = find_teal_source(original.real_path(), snapshot.permissions);
    if (!source) return Copy();
    named = original.real_path();
  }

  BackupPlace place;
  if (source->folder) {
    std::optional<BackupPlace> folder_place = folder_mode_place(source->normal, *source->folder);
    if (!folder_place) {
      if (!backup_root_of(*source->folder)) {
        return Error("Backup-Ordner erstellen: neben dem Wurzelordner ist kein Platz fuer einen Backup-Ordner");
      }
      return Error(fmt::format("Backup-Ordner erstellen: kein Dateiname unter {}", *source->folder));
    }
    place = std::move(*folder_place);
  } else {
    place.path = file_mode_backup_path(named);
    place.anchor = parent_of(named);
    place.name = leaf_of(place.path);
  }

  Result<platform::OpenedFile> anchor = platform::open_file(place.anchor, platform::OpenFor::kReading);
  if (!anchor) return Error(fmt::format("Backup-Ordner erstellen: {}", anchor.error()));
  // Beside the original means in the folder that really holds it, or (for a link) in the
  // share where the link lies; a shared single file has its copy beside it.
  if (!source->folder && anchor->real_path() != parent_of(original.real_path()) &&
      !core::is_real_path_in_active_item(anchor->real_path(), snapshot.items)) {
    return Error(fmt::format("Backup-Ordner erstellen: Zugriff verweigert: {}", place.anchor));
  }
  std::string bytes;
  if (content) {
    bytes = std::string(*content);
  } else {
    Result<std::string> read = platform::read_opened_file(original);
    if (!read) return Error(fmt::format("Backup lesen: {}", read.error()));
    bytes = std::move(*read);
  }

  std::optional<BackupRoot> root;
  if (place.teal_folder) {
    Result<BackupRoot> opened_root = open_backup_root(*anchor, *backup_root_of(*place.teal_folder), snapshot.backups);
    if (!opened_root) return Error(opened_root.error());
    root.emplace(std::move(*opened_root));
  }
  const auto failed = [&](std::string text) -> Result<Copy> {
    if (root && root->made) (void)platform::remove_entry_in(*anchor, place.folders.front());
    return Error(std::move(text));
  };
  Result<platform::OpenedFile> folder = root ? platform::make_folders_in(root->folder, std::span(place.folders).subspan(1))
                                             : platform::make_folders_in(*anchor, {});
  if (!folder) return failed(fmt::format("Backup-Ordner erstellen: {}", folder.error()));

  // Only a copy this system recorded is overwritten: a file of the user's that merely
  // carries the backup's name, even one with its own teal entry, or a link planted there
  // is left alone.
  Result<platform::OpenedFile> existing = platform::open_entry_in(*folder, place.name, platform::OpenFor::kReading);
  if (existing || existing.error_kind() != ErrorKind::kNotFound) {
    const bool earlier_copy = existing && existing->kind() == platform::OpenedKind::kFile &&
                              is_recorded_copy(recorded_form(place.path), snapshot.backups);
    if (!earlier_copy) {
      return failed(fmt::format("Backup schreiben: {} existiert bereits und ist keine Backup-Kopie. Benenne die Datei "
                                "um oder verschiebe sie, dann erneut versuchen.",
                                place.path));
    }
  }
  Result<platform::FileIdentity> written = platform::replace_file_in(*folder, place.name, bytes);
  if (!written) return failed(fmt::format("Backup schreiben: {}", written.error()));
  platform::write_log_line(fmt::format("[TARVO BACKUP] {} -> {}\n", path, place.path));

  if (Result<void> level = core::set_path_permission(recorded_form(place.path), core::kLevelTeal); !level) {
    platform::write_log_line(fmt::format("[TARVO BACKUP] Warning: could not set permission: {}\n", level.error()));
  }
  if (Result<void> mapped = record_mapping(path, place.path, CopyMark{*written, sha256_hex(bytes)}); !mapped) {
    platform::write_log_line(fmt::format("[TARVO BACKUP] Warning: could not save mapping: {}\n", mapped.error()));
  }
  if (place.teal_folder) {
    if (Result<void> registered = register_backup_root(*backup_root_of(*place.teal_folder), *place.teal_folder);
        !registered) {
      platform::write_log_line(
          fmt::format("[TARVO BACKUP] Warning: could not register folder: {}\n", registered.error()));
    }
  }
  return Copy(place.path);
}

Result<std::optional<std::string>> backup_before_change(const std::string& path, const platform::OpenedFile& opened,
                                                        const core::StateSnapshot& snapshot) {
  return make_backup_copy(path, snapshot, std::nullopt, &opened);
}

namespace {

// Whether `copy` is the backup this very file gets: beside it, or in the backup folder of
// one of its folders. The state keys backups by the lower-cased path, and on this system
// that key also names other spellings of the name ("Bericht.txt" and "bericht.txt").
bool is_backup_of(const std::string& copy, const std::string& path) {
  const std::string normal = recorded_form(path);
  const std::string wanted = recorded_form(copy);
  if (wanted == file_mode_backup_path(normal)) return true;
  for (std::string folder = parent_of(normal); folder.size() > 1; folder = parent_of(folder)) {
    if (std::optional<std::string> in_folder = folder_mode_backup_path(normal, folder); in_folder && *in_folder == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace

Result<std::string> restore_from_backup(const std::string& original) {
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  if (!platform::path_exists(*state_path)) return Error("tarvo-state.json nicht gefunden");
  Result<std::string> text = platform::read_file(*state_path);
  if (!text) return Error(fmt::format("Lesefehler: {}", text.error()));
  Result<core::Json> state = core::parse_json(*text);
  if (!state) return Error(fmt::format("JSON: {}", state.error()));

  std::string slashed = original;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  // The key as the backup writes it; else the lower-cased one of earlier versions.
  const core::Json* backups = state->is_object() ? core::json_object(*state, "backups") : nullptr;
  const std::string* copy = backups ? core::json_text(*backups, recorded_form(slashed)) : nullptr;
  if (!copy && backups) copy = core::json_text(*backups, core::to_lower(slashed));
  if (!copy) return Error(fmt::format("Kein Backup gefunden fuer: {}", original));
  // A copy without a mark was recorded by an earlier version, under a lower-cased key
  // that also names other spellings of the name: it counts only for this very file.
  Result<std::optional<CopyMark>> mark = mark_of(*state, recorded_form(*copy));
  const bool unmarked = mark && !*mark;
  if (!platform::path_exists(*copy)) return Error(fmt::format("Backup-Datei existiert nicht: {}", *copy));
  if (!platform::path_exists(original)) return Error(fmt::format("Original-Datei existiert nicht: {}", original));

  Result<core::StateSnapshot> snapshot = core::cached_state_snapshot();
  if (!snapshot) return Error(snapshot.error());
  core::StateSnapshot share = *snapshot;
  share.items = all_items_on(std::move(share.items));

  // The original: judged on what was opened, and replaced by a rename inside the folder it
  // really lies in, so no link can carry the content out of the share or over a red file.
  auto refused = [&] {
    return Error(fmt::format("Original ueberschreiben: Zugriff verweigert (gesperrt oder ausserhalb der Freigabe): {}",
                             original));
  };
  auto opened = core::open_shared_file_or<Error>(original, share, platform::OpenFor::kReading,
                                                 {refused, refused, [](const core::SharedFileDenial& missing) {
                                                    return Error(fmt::format("Original ueberschreiben: {}", missing.detail));
                                                  }});
  if (auto* answer = std::get_if<Error>(&opened)) return std::move(*answer);
  const platform::OpenedFile& target = std::get<core::OpenedSharedFile>(opened).file;
  if (target.kind() != platform::OpenedKind::kFile) {
    return Error(fmt::format("Original ueberschreiben: Not a regular file"));
  }
  if (unmarked && !is_backup_of(*copy, original) && !is_backup_of(*copy, target.real_path())) {
    return Error(fmt::format("Kein Backup gefunden fuer: {}", original));
  }
  // The copy: the name recorded, never a link put in its place, beside the original or
  // inside the share.
  Result<platform::OpenedFile> copy_folder = platform::open_file(parent_of(*copy), platform::OpenFor::kReading);
  if (!copy_folder) return Error(fmt::format("Backup lesen: {}", copy_folder.error()));
  Result<platform::OpenedFile> backup = platform::open_entry_in(*copy_folder, leaf_of(*copy), platform::OpenFor::kReading);
  if (!backup) return Error(fmt::format("Backup lesen: {}", backup.error()));
  if (parent_of(backup->real_path()) != parent_of(target.real_path()) &&
      !core::is_real_path_in_active_item(backup->real_path(), share.items)) {
    return Error(fmt::format("Backup lesen: Die Backup-Datei liegt in keinem freigegebenen Ordner: {}", *copy));
  }
  Result<std::string> bytes = platform::read_opened_file(*backup);
  if (!bytes) return Error(fmt::format("Backup lesen: {}", bytes.error()));
  // A marked copy must still be the file written then, with the bytes written then: a
  // copy replaced or rewritten meanwhile (by anyone but the backup) is never put back.
  if (!unmarked) {
    Result<platform::OpenedMetadata> now = platform::opened_metadata(*backup);
    if (!now) return Error(fmt::format("Backup lesen: {}", now.error()));
    if (!mark || now->identity != (*mark)->identity || sha256_hex(*bytes) != (*mark)->sha256) {
      return Error(fmt::format(
          "Backup lesen: Die Backup-Datei wurde nach dem Backup veraendert oder ersetzt und wird nicht "
          "zurueckgeschrieben: {}",
          *copy));
    }
  }

  const std::string real_folder = parent_of(target.real_path());
  Result<platform::OpenedFile> folder = platform::open_file(real_folder, platform::OpenFor::kReading);
  if (!folder) return Error(fmt::format("Original ueberschreiben: {}", folder.error()));
  if (folder->real_path() != real_folder) {
    return Error(fmt::format("Original ueberschreiben: Der Ordner wurde waehrend der Wiederherstellung veraendert: {}",
                             original));
  }
  if (auto written = platform::replace_file_in(*folder, leaf_of(target.real_path()), *bytes); !written) {
    return Error(fmt::format("Original ueberschreiben: {}", written.error()));
  }
  std::fputs(
      platform::log_line_text(fmt::format("[TARVO BACKUP] Wiederhergestellt: {} <- {}\n", original, *copy)).c_str(),
      stdout);
  std::fflush(stdout);
  return fmt::format("Original wiederhergestellt aus Backup:\n{} <- {}", original, *copy);
}

namespace {

// `text` moved from `from` to `to` (recorded forms, compared exactly as this system's
// paths are): itself or what lies below it; nothing for anything else.
std::optional<std::string> moved_form(std::string_view text, std::string_view from, std::string_view to) {
  if (text == from) return std::string(to);
  if (text.size() > from.size() && text.starts_with(from) && text[from.size()] == '/') {
    return std::string(to) + std::string(text.substr(from.size()));
  }
  return std::nullopt;
}

std::string trimmed_record(std::string_view path) {
  std::string form = recorded_form(path);
  while (form.size() > 1 && form.back() == '/') form.pop_back();
  return form;
}

}  // namespace

Result<void> carry_backups(std::string_view from, std::string_view to, std::string_view real_from,
                           std::string_view real_to) {
  auto state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  std::vector<std::pair<std::string, std::string>> moves = {{trimmed_record(from), trimmed_record(to)}};
  if (trimmed_record(real_from) != moves[0].first) moves.emplace_back(trimmed_record(real_from), trimmed_record(real_to));
  const auto moved = [&](std::string_view text) -> std::optional<std::string> {
    for (const auto& [old_form, new_form] : moves) {
      if (auto now = moved_form(text, old_form, new_form)) return now;
    }
    return std::nullopt;
  };
  // Rewrites the member names (and, with `values`, the text values) of one object; the
  // moved members are set after every old name is gone, so a moved one wins.
  const auto carry = [&](core::Json& object, bool values) {
    bool changed = false;
    std::vector<std::string> old_names;
    std::vector<std::pair<std::string, core::Json>> renamed;
    for (auto member = object.begin(); member != object.end(); ++member) {
      std::optional<std::string> name = moved(member.key());
      core::Json value = member.value();
      std::optional<std::string> text = values && value.is_string() ? moved(recorded_form(value.get<std::string>()))
                                                                   : std::nullopt;
      if (!name && !text) continue;
      if (text) value = *text;
      old_names.push_back(member.key());
      renamed.emplace_back(name.value_or(member.key()), std::move(value));
      changed = true;
    }
    for (const std::string& name : old_names) object.erase(name);
    for (auto& [name, value] : renamed) object[name] = std::move(value);
    return changed;
  };
  core::StateEditTexts texts;
  texts.missing = "State lesen: tarvo-state.json nicht gefunden";
  texts.read = "State lesen: {}";
  texts.parse = "JSON: {}";
  texts.write = "State speichern: {}";
  // A carry that finds nothing to move writes nothing.
  Result<core::StateEdit> edited = core::update_state_file(
      *state_path,
      [&](core::Json& state) -> Result<core::StateEdit> {
        bool changed = false;
        if (core::Json* backups = core::json_object(state, "backups")) changed |= carry(*backups, true);
        if (core::Json* marks = core::json_object(state, kMarksKey)) changed |= carry(*marks, false);
        return changed ? core::StateEdit::kChanged : core::StateEdit::kUnchanged;
      },
      texts);
  if (!edited) return edited.failure();
  return {};
}

}  // namespace tarvo::tools_change
